#include "velmora/recap/names.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace VELMORA_UNITY_ID {
using velmora::recap::_tidy;
using velmora::recap::clean_song;

namespace {

struct Case {
    const char* artist;
    const char* title;
    const char* path;
    const char* artist_out;
    const char* title_out;
};

QString u(const char* s) { return QString::fromUtf8(s); }

}  // namespace

TEST(CleanSong, Table) {
    const Case cases[] = {
        // catalogue inversions and bracketed tags
        {"Lanterns, The", "Moonlit Ferry (MP3+CDG Karaoke)", "", "The Lanterns", "Moonlit Ferry"},
        {"Pell, Dana", "Harbour Kites [Karaoke Version]", "", "Dana Pell", "Harbour Kites"},
        {"Marlo, Jun & Tessa", "Paper Orchard", "", "Marlo, Jun & Tessa", "Paper Orchard"},
        {"Orrin, The Night Shift", "Late Train", "", "Orrin, The Night Shift", "Late Train"},
        {"Brandt, Otto Karl Jr", "Song", "", "Otto Karl Jr Brandt", "Song"},
        {"Brandt, Otto Karl Jr Sr", "Song", "", "Brandt, Otto Karl Jr Sr", "Song"},
        {"", "Road Home, The (720p HD)", "", "", "The Road Home"},
        {"Night Owls", "Harbour, an", "", "Night Owls", "an Harbour"},
        // disc ids
        {"ZK1234-05", "Copper Finch - Rain On Tin", "", "Copper Finch", "Rain On Tin"},
        {"Copper Finch", "ZK1234-05 - Rain On Tin", "", "Copper Finch", "Rain On Tin"},
        {"ZK 1234", "Blue Door", "", "", "Blue Door"},
        {"", "Copper Finch - Rain On Tin", "", "", "Copper Finch - Rain On Tin"},
        // noise
        {"Vell", "", "", "", "Vell"},
        {"Ada Quill", "Blue_Door_-_", "", "Ada Quill", "Blue Door"},
        {"Ada Quill", "Blue Door 1234567", "", "Ada Quill", "Blue Door"},
        {"Ada Quill", "Blue Door - karaoke", "", "Ada Quill", "Blue Door"},
        {"Ada Quill", "Blue Door from Sing Along karaoke", "", "Ada Quill", "Blue Door"},
        {"Ada Quill", "Blue Door (Official Audio)", "", "Ada Quill", "Blue Door"},
        {"  Ada   Quill ", "  Blue    Door  ", "", "Ada Quill", "Blue Door"},
        {"", "", "", "", ""},
        // the earliest match wins; a bracket emptied by a later branch keeps its brackets
        {"Ada Quill", "Harbour Kites - Karaoke Version", "", "Ada Quill", "Harbour Kites Version"},
        {"Ada Quill", "Blue Door (Lower Key)", "", "Ada Quill", "Blue Door ( )"},
        {"Ada Quill", "Blue Door (No Backing Vocals)", "", "Ada Quill", "Blue Door ( )"},
        // a site name in front, Unicode words and digits
        {"singalong.com - Ada Quill", "kara-site.net Blue Door", "", "Ada Quill", "Blue Door"},
        {"Ada Quill", "Blue Door v1080p KARAOKE", "", "Ada Quill", "Blue Door"},
        {"Zoë Brandt", "Café Noël (Karaoke)", "", "Zoë Brandt", "Café Noël"},
        // the file-name step: only for unusable tags and never for addresses
        {"Various-", "Trk", "C:\\Karaoke\\Copper Finch - Rain On Tin.cdg", "Copper Finch", "Rain On Tin"},
        {"Copper Finch", "Rain", "/songs/ZK1234 - Copper Finch - Rain On Tin.zip", "Copper Finch", "Rain"},
        {"Ada", "Trk", "HTTP://host/Copper Finch - Rain On Tin.mp4", "Ada", "Trk"},
        {"Ada", "Trk", "/songs/Copper Finch - Rain On Tin.mp3", "Copper Finch", "Rain On Tin"},
        // title length counts characters: four accented letters are not a short title
        {"Ada", "Éçàü", "/songs/Copper Finch - Rain On Tin.mp3", "Ada", "Éçàü"},
    };
    for (const Case& c : cases) {
        const auto [a, t] = clean_song(u(c.artist), u(c.title), u(c.path));
        EXPECT_EQ(a, u(c.artist_out)) << c.artist << " | " << c.title << " | " << c.path;
        EXPECT_EQ(t, u(c.title_out)) << c.artist << " | " << c.title << " | " << c.path;
    }
}

TEST(CleanSong, TidyTable) {
    const std::pair<const char*, const char*> cases[] = {
        {"Blue Door [HQ]", "Blue Door"},
        {"Blue Door (lyrics)", "Blue Door"},
        {"Blue Door - Instrumental", "Blue Door"},
        {"Blue Door karaoke\n", "Blue Door"},
        {"Blue Door, - -", "Blue Door"},
        {"- Blue Door -", "Blue Door"},
        {"Karafun Blue Door With Lyrics", "Blue Door"},
        {"Blue Door 1234", "Blue Door 1234"},
        {"Blue Door (Live)", "Blue Door (Live)"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(_tidy(u(in)), u(out)) << in;
}

// The shared patterns are only read: cleaning on several threads at once gives the same answers.
TEST(CleanSong, SameAnswerOnSeveralThreads) {
    std::vector<std::thread> threads;
    std::vector<int> wrong(4, 0);
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([i, &wrong] {
            for (int k = 0; k < 500; ++k) {
                const auto r = clean_song(QStringLiteral("Pell, Dana"), QStringLiteral("Harbour Kites [Karaoke Version]"));
                if (r.first != QStringLiteral("Dana Pell") || r.second != QStringLiteral("Harbour Kites")) ++wrong[size_t(i)];
            }
        });
    for (auto& t : threads) t.join();
    for (int w : wrong) EXPECT_EQ(w, 0);
}
}  // namespace VELMORA_UNITY_ID
