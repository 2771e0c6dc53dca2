/*
 * Checks how artist and title are cleaned for display, in two ways. Tables of fixed inputs pin the
 * results of clean_song, which takes artist, title and path and returns the cleaned pair, and of
 * _tidy, which works on a single text. Two larger tests have no results written down: they build
 * thousands of names and require clean_song to agree with clean_song_every_pattern, so they catch
 * a shortcut that changes an answer but not a mistake both share. Another test runs clean_song on
 * several threads at once.
 */
#include "velmora/recap/names.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace VELMORA_UNITY_ID {
using velmora::recap::_tidy;
using velmora::recap::clean_song;

namespace {

// The three inputs in the order clean_song takes them, then the two results. An empty path leaves
// the file-name step nothing to work with.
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
    // Some rows work as pairs that mark a limit. "Brandt, Otto Karl Jr" is turned round with three
    // words after the comma, but with four it stays. "Copper Finch - Rain On Tin" is split when
    // the artist is a disc id, but not when the artist is empty. The three-letter title "Trk" lets
    // the file name replace both fields, while the four-letter "Rain" is kept.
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
        // EXPECT lets the remaining rows run, so the inputs are printed to tell which row failed.
        EXPECT_EQ(a, u(c.artist_out)) << c.artist << " | " << c.title << " | " << c.path;
        EXPECT_EQ(t, u(c.title_out)) << c.artist << " | " << c.title << " | " << c.path;
    }
}

TEST(CleanSong, TidyTable) {
    // The last two rows guard against removing too much: a four-digit number stays, though the
    // table above drops a seven-digit one, and "(Live)" stays although "(lyrics)" goes.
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
    // One counter for each thread, so no two threads write to the same element and no lock is
    // needed.
    std::vector<int> wrong(4, 0);
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([i, &wrong] {
            // Many rounds, so that the threads' calls are likely to overlap.
            for (int k = 0; k < 500; ++k) {
                const auto r = clean_song(QStringLiteral("Pell, Dana"), QStringLiteral("Harbour Kites [Karaoke Version]"));
                if (r.first != QStringLiteral("Dana Pell") || r.second != QStringLiteral("Harbour Kites")) ++wrong[size_t(i)];
            }
        });
    // The counters may be read only after all threads have ended, and destroying a thread that was
    // not joined would end the program.
    for (auto& t : threads) t.join();
    for (int w : wrong) EXPECT_EQ(w, 0);
}

// Skipping the patterns that cannot match changes nothing: every name made from these pieces
// (catalogue tails, brackets, disc ids, site prefixes, commas, odd blanks, and text where case
// folding or Unicode digits and blanks widen the patterns) cleans the same as with every
// pattern tried.
TEST(CleanSong, SkippedPatternsGiveTheSame) {
    // U+212A (Kelvin sign) folds to "k" and U+017F (long s) to "s", so a pattern that ignores case
    // can match them where a quick search for plain letters finds nothing. The full-width K folds
    // only to its own small form. U+0661 and its neighbours are digits in Unicode but not in
    // ASCII.
    const char* pieces[] = {
        "", "Moonlit Ferry", "Road Home, The", "Pell, Dana", "The Lanterns, Grey & Blue", "Kites feat. Ola Berg",
        " (Karaoke Version)", " [MP3+CDG Karaoke]", " (mp3 + cdg)", "(Lyrics)", " [HD]", " (hq audio)", " (1080p)",
        " (Official)", " (Live)", " [Remix", " Karaoke Version", " karafun", " with Lyrics", " - Karaoke", " karaoke",
        " KARAOKE instrumental", " Instrumental", " lower higher", " Original Key", " higher key", " from Big Sing karaoke",
        " without backing vocals", "sing.com - ", "a-b.io", " 720p", " v1080P", " 12345", " 123", "4567 ",
        "ZK1234-05 - ", "ZK 1234", "ab123 - ", "__under_scored__", " -- ", "  two  blanks\t", "\u00a0nbsp\u00a0",
        "Caf\u00e9 Se\u00f1or", "\u212aaraoke", " (lyric\u017f)", " \u0661\u0662\u0663\u0664\u0665", "\u2003-\u2003",
        "Ｋaraoke", "\u212aZ\u0661\u0662\u0663\u0664", "ZK\u00a01234 - ", ",", "-", "P", "The", "  ",
    };
    const int n = int(std::size(pieces));
    auto text = [&](int i) { return QString::fromUtf8(pieces[i % n]); };
    QStringList names;
    // Every ordered pair of the 55 pieces gives a name, 3025 in all, with a third piece picked by
    // the formula. For i = 2 and j = 1 that is piece 17: "Road Home, The" + "Moonlit Ferry" + "
    // karafun".
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) names << text(i) + text(j) + text((i * 7 + j * 3) % n);
    int checked = 0;
    for (int k = 0; k < int(names.size()); ++k) {
        // 31 has no factor in common with 3025, so each entry of the list serves once as artist,
        // paired with a title from elsewhere: title 0 goes with artist 5, title 100 with artist
        // 80.
        const QString& artist = names[(k * 31 + 5) % names.size()];
        const QString& title = names[k];
        // Every fifth pair gets a path, so the file-name step is compared as well.
        const QString path = k % 5 ? QString() : QStringLiteral("/songs/ZK1234-05 - Dana Pell - Harbour Kites.mp4");
        ASSERT_EQ(clean_song(artist, title, path), velmora::recap::detail::clean_song_every_pattern(artist, title, path))
            << artist.toStdString() << " / " << title.toStdString();
        ++checked;
    }
    // Without this the test would pass with little or nothing compared if the list shrank.
    EXPECT_GT(checked, 2000);
}
// The same again over names put together at random from the shapes the hand-written scanners
// decide alone: disc ids of every length and separator, nested and unbalanced brackets, number
// and resolution tails, words cut by brackets, and text with accents, apostrophes, tabs and
// other characters that send a name to the patterns.
TEST(CleanSong, GeneratedNamesGiveTheSame) {
    // A fixed seed makes the sequence repeat, so a failure at some i can be reproduced.
    quint32 seed = 20261218;
    auto next = [&](quint32 n) {
        seed = seed * 1664525u + 1013904223u;
        // Gives 0 to n - 1; n must not be 0. The multiplication wraps at 32 bits, and the lowest
        // bit of such a sequence merely alternates between 0 and 1, so the low eight bits are
        // dropped.
        return (seed >> 8) % n;
    };
    auto pick = [&](std::initializer_list<const char*> from) { return QString::fromUtf8(from.begin()[next(quint32(from.size()))]); };
    auto repeat = [](const char* piece, quint32 n) { return QString::fromUtf8(piece).repeated(qsizetype(n)); };
    // Each part has a random length, down to none, so ids come out too short and too long as well
    // as valid. Two letters, no separator, four digits, "-" and two digits give "ZK1234-05".
    auto disc = [&] {
        QString d = repeat(" ", next(3)) + QStringLiteral("ZKabcdef").left(qsizetype(next(8)));
        d += pick({"", " ", "  ", "\t", "-"}) + QStringLiteral("1234567").left(qsizetype(next(8)));
        if (next(2)) d += pick({"-", "_", " ", " - ", "--", "_-_", "\t"}) + QStringLiteral("0567").left(qsizetype(next(5)));
        return d + pick({"", " ", " - ", " -", "- ", "  -  ", " -\t", " – "});
    };
    auto piece = [&]() -> QString {
        // next(9) yields 0 to 8, and 8 goes to the default, so plain words are as likely as any
        // other kind.
        switch (next(9)) {
        case 0: return disc();
        case 1: return pick({"(", "[", ")", "]", "((", "(x [", "] )"});
        case 2:
            // The opening and closing ends are drawn separately, so "(" may meet "]" or nothing at
            // all.
            return pick({"(", "["}) + pick({"", "Karaoke", "mp3+cdg", "MP3 +  CDG", "hd", "xhd", "HQ", "720p", "Live", "(lyric", "audio]"}) +
                   pick({")", "]", "", " ) )"});
        // Near misses stand beside real tails: " 1234" is a digit shorter than " 12345", and
        // "1080px" has a letter after the resolution.
        case 3: return pick({" 12345", " 1234", "720p", " v1080p", "1080px", " 99999x", "123456", " 720P ", " 12345p", "v12p"});
        case 4:
            // " kara" and "oke" form the whole word only when drawn one after the other, so it can
            // also appear across a join.
            return pick({" Karaoke", " kara", "oke", " lower higher", " with lyrics", " higher  key", " instrumental", " backing",
                         " No Backing Vocals", " - karaoke", " karafun"});
        case 5: return pick({"site.com - ", "a_b.net", ".", "..", " sing.io"});
        case 6: return pick({"Caf\u00e9", "Don't", "Rock 'n' Roll", "\u00c5ngel", "\u212aey", "\u0661\u0662\u0663", "x\u00a0y", "\t"});
        case 7: return pick({",", ", The", " - ", "-", "_", "__", " ", "   "});
        default: return pick({"Moonlit", "Ferry", "Dana Pell", "Road Home", "A", "an"});
        }
    };
    auto name = [&] {
        QString s;
        // The count is drawn once, at the start of the loop: 0 to 5 pieces, so empty names are
        // tried too.
        for (quint32 k = next(6); k > 0; --k) s += piece();
        return s;
    };
    for (int i = 0; i < 20000; ++i) {
        // Both names are held in variables because the two functions must get the same text;
        // calling name() again would draw a new one.
        const QString artist = name(), title = name();
        const QString path = i % 7 ? QString() : QStringLiteral("/songs/ZK1234-05 - Dana Pell - Harbour Kites.mp4");
        ASSERT_EQ(clean_song(artist, title, path), velmora::recap::detail::clean_song_every_pattern(artist, title, path))
            << i << ": " << artist.toStdString() << " / " << title.toStdString();
    }
}
}  // namespace VELMORA_UNITY_ID
