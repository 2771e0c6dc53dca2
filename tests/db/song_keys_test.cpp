/*
 * Checks the two text keys that match songs to each other. song_key folds artist and title into
 * one exact key, or takes the path when both are blank. _loose_key keeps just the artist's words
 * and a cleaned title, so it survives renamed files, and loose_key_of_song_key gets that loose
 * form back from a stored exact key.
 */
#include "velmora/db/song_keys.h"

#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora::db;

namespace {
QString u(const char* s) { return QString::fromUtf8(s); }
}  // namespace

TEST(SongKey, ArtistAndTitleElseThePath) {
    struct Case {
        QString artist, title, path, key;
    };
    // A no-break space counts as blank, so that row falls back to its path. The last row needs
    // Unicode lower-casing by position: a closing capital sigma becomes U+03C2.
    const Case cases[] = {
        {" The Band ", "My SONG ", "D:/x.cdg", "the band|my song"},
        {"", "Song", "", "|song"},
        {"Band", QString(), "", "band|"},
        {" \t", "\u00a0", "D:\\Songs\\A.CDG", "d:\\songs\\a.cdg"},
        {QString(), QString(), " D:/A.zip", " d:/a.zip"},  // the path is not trimmed
        {QString(), QString(), QString(), ""},
        {u("\u00c9MILE"), u("\u039f\u0394\u039f\u03a3"), "", u("\u00e9mile|\u03bf\u03b4\u03bf\u03c2")},
    };
    for (const auto& c : cases) {
        QString key = song_key(c.artist, c.title, c.path);
        EXPECT_EQ(key, c.key) << c.artist.toStdString() << "/" << c.title.toStdString();
        // QString compares null and empty as equal, so the check above cannot tell them apart.
        EXPECT_FALSE(key.isNull());
    }
}

TEST(LooseKey, SurvivesRenamedFiles) {
    auto key = [](const char* a, const char* t) { return _loose_key(u(a), u(t)); };
    auto same = key("The Band & Friends", "My Song (Karaoke Version)");
    ASSERT_TRUE(same);
    EXPECT_EQ(*same, (LooseKey{{"band", "friends"}, "my song"}));
    EXPECT_EQ(key("Friends, Band", "my song"), same);
    // u(nullptr) is a null QString, so a missing artist must match an empty one.
    EXPECT_EQ(key("", "Rock & Roll"), key(nullptr, "Rock and Roll"));
    EXPECT_NE(key("", "My Song"), key("", "Song My"));  // title word order counts
    EXPECT_NE(key("Band", "My Song"), key("Bands", "My Song"));
    EXPECT_EQ(key("", "Song (Conversion)"), (LooseKey{{}, "song"}));
    EXPECT_EQ(key("", "Song (Live)"), (LooseKey{{}, "song live"}));
    EXPECT_EQ(key("", "Song (Live) [MP3]"), (LooseKey{{}, "song live"}));
    EXPECT_EQ(key("", "Don\u00b4t Go [cdg]"), (LooseKey{{}, "dont go"}));
    // A title with nothing left gives no key, whatever the artist.
    for (const char* empty : {"[Karaoke]", "", "  (Instrumental) ", "?!"}) EXPECT_FALSE(key("Band", empty)) << empty;
    EXPECT_FALSE(_loose_key(u("Band"), QString()));
}

TEST(LooseKey, OfAStoredSongKey) {
    EXPECT_EQ(loose_key_of_song_key(song_key("The Band", "My Song (Karaoke)", "")), _loose_key("band", "my song"));
    EXPECT_EQ(loose_key_of_song_key("a|b|c"), _loose_key("a", "b|c"));  // split at the first bar
    EXPECT_FALSE(loose_key_of_song_key("d:/songs/a.cdg"));             // a path key never matches
    EXPECT_FALSE(loose_key_of_song_key("band|"));
}
}  // namespace VELMORA_UNITY_ID
