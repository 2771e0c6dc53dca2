/*
 * Checks how a song is found from an artist and a title, from the small text helpers up to the
 * full search. _hay turns path and tags into plain words, clean_title and _tok_in decide what is
 * compared, score makes a number of it, and find ranks the entries with it. Only the find test
 * needs the fixture and real files.
 */
#include "tests/music_index/fixture.h"


namespace velmora::test::VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::music_index;

namespace {

// Builds `h` with the real _hay, so score sees the text in the form it would have in the index.
Entry make(const QString& path, const QString& artist = {}, const QString& title = {}) {
    Entry e;
    e.s = 1;
    e.a = artist;
    e.t = title;
    e.h = _hay(path, artist, title);
    return e;
}

}  // namespace

TEST(MusicIndexSearch, HayAndCleanTitle) {
    // Only the last two folders and the file name go in, so "data" and "Music" are left out here.
    EXPECT_EQ(_hay("/data/Music/Various/Summer Mix/Track 07.mp3", "The Night Owls", "Summer Rain"),
              "various summer mix track 07 mp3 the night owls summer rain thenightowls summerrain");
    EXPECT_EQ(_hay("D:\\Music\\x\\SummerRain.mp3", "", ""), "music x summerrain mp3");
    EXPECT_EQ(_hay("a.mp3", "", ""), "a mp3");

    // A bracket runs to the first closing one of whatever kind and becomes a blank: "(b (c)" goes
    // and " d) e" stays. An unclosed bracket is kept, and a title that would end up empty is
    // returned as it was.
    const std::pair<QString, QString> cases[] = {
        {"Shape of My Heart (Radio Edit) [feat. X]", "Shape of My Heart"},
        {"Summer Rain ft. Night Owls", "Summer Rain"},
        {"Song (Live]", "Song"},
        {"A (b (c) d) e", "A   d) e"},
        {"Remix {2020 edit", "Remix {2020 edit"},
        {"(Intro)", "(Intro)"},
        {" (Intro) ", " (Intro) "},
        {"Walking with Ghosts", "Walking"},
        {"Song FEAT. Someone", "Song"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(clean_title(in), out) << in.toStdString();
}

TEST(MusicIndexSearch, WordTest) {
    // A word also matches when one begins with the other, within limits: "love" finds "loved", but
    // "loves" doesn't find "lovesick", which is three letters longer. Three letters such as "lov"
    // are too few.
    const QSet<QString> hay{"light", "loved", "lovers", "lovesick"};
    EXPECT_TRUE(_tok_in("love", hay));
    EXPECT_TRUE(_tok_in("lights", hay));
    EXPECT_FALSE(_tok_in("loves", hay));
    EXPECT_FALSE(_tok_in("lov", hay));
    EXPECT_TRUE(_tok_in("lovers", hay));
    // Lengths count code points: four letters beyond U+FFFF are a four-letter word.
    const QString wide = QString::fromUcs4(U"\U0001D400\U0001D401\U0001D402\U0001D403");
    // Two letters longer, which is allowed; counted in UTF-16 units it would be four and be
    // refused.
    EXPECT_TRUE(_tok_in(wide, {wide + QString::fromUcs4(U"\U0001D404\U0001D405")}));
}

TEST(MusicIndexSearch, ScoreTable) {
    struct Case {
        const char* what;
        QString path, tag_artist, tag_title, artist, title;
        double want;
    };
    const QString owls = "/data/Music/Night Owls/Summer Rain (Live).mp3";
    // A full title gives 0.75. With 4 of 5 words it is 0.75 * 0.8 = 0.6, but 3 of 4 words give 0
    // and not a smaller share. An artist that is found adds 0.15, a missing one takes off 0.3, and
    // a video loses 0.05.
    const Case cases[] = {
        {"worked example", owls, "Night Owls", "Summer Rain (Live)", "The Night Owls feat. Someone", "Summer Rain [Radio Edit]", 0.95},
        {"run-together title", "/data/Music/x/SummerRain.mp3", "", "", "", "Summer Rain", 0.75},
        {"4 of 5 words", "/m/one two three four five.mp3", "", "", "", "one two three four six", 0.6},
        {"3 of 4 words", "/m/one two three four five.mp3", "", "", "", "one two three six", 0.0},
        {"artist missing: exactly 0.45", "/m/x/Blue Moon.mp3", "", "", "Someone Else", "Blue Moon", 0.45},
        {"artist missing, video: 0.4", "/m/x/Blue Moon.mp4", "", "", "Someone Else", "Blue Moon", 0.4},
        {"cap", "/m/Ann/Blue Moon.mp3", "Ann Lee", "Blue Moon", "Ann Lee", "Blue Moon", 1.0},
        {"cap, video", "/m/Ann/Blue Moon.mkv", "Ann Lee", "Blue Moon", "Ann Lee", "Blue Moon", 1.0},
        {"one-letter words dropped", "/m/x/Day.mp3", "", "", "", "A Day", 0.75},
        {"one-letter title falls back", "/m/x/x.mp3", "", "", "", "X", 0.75},
        {"empty title", owls, "", "", "", "", 0.0},
        {"artist 'with' tail", "/m/Simon/Song.mp3", "", "", "Simon with the Band", "Song", 0.9},
        {"no search text", "", "", "", "", "Song", 0.0},
    };
    for (const Case& c : cases) {
        Entry e = make(c.path, c.tag_artist, c.tag_title);
        // Makes sure the text is really empty, whatever _hay returns for an empty path.
        if (c.path.isEmpty()) e.h.clear();
        EXPECT_DOUBLE_EQ(score(e, c.path, c.artist, c.title), c.want) << c.what;
    }
}

TEST_F(MusicIndexTest, FindByRootsExistenceOrderAndLimit) {
    const QString base = make_temp_dir("find");
    const QStringList paths{
        base + "/Music/bb/Blue Moon.mp3",      // 0.75
        base + "/Music/aa/Blue Moon.mp3",      // 0.75, same length as the first: index order
        base + "/Music/Blue Moon.mp3",         // 0.75, shorter
        base + "/Music/Ann Lee/Blue Moon.mp3", // 0.75 + artist 0.15
        base + "/Music Videos/Blue Moon.mp3",  // another folder
        base + "/Music/gone/Blue Moon.mp3",    // deleted after indexing
        base + "/Music/Other Song.mp3",
    };
    {
        std::lock_guard lock(_lock);
        _load();
        for (const QString& p : paths) {
            // The "gone" song is in the index but not on disk, and find must leave it out.
            if (!p.contains("/gone/")) touch(p);
            auto e = std::make_shared<Entry>(make(p));
            _files.put(p, e);
        }
    }
    auto got = find({base + "/Music/", "", base + "/Nowhere"}, "Ann Lee", "Blue Moon", 10);
    // Best score first, then the shorter path, then index order, so "bb" stays ahead of "aa". A
    // score of 0.45 is still enough to be listed.
    std::vector<std::pair<double, QString>> want{
        {0.9, paths[3]}, {0.45, paths[2]}, {0.45, paths[0]}, {0.45, paths[1]}};
    // Without the artist found the others sit at 0.75 - 0.3.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_DOUBLE_EQ(got[i].first, want[i].first) << i;
        EXPECT_EQ(got[i].second, want[i].second) << i;
    }
    // Without an artist nothing is taken off, and the same four songs remain: the others are in
    // another folder, deleted or named differently.
    EXPECT_EQ(find({base + "/Music"}, "", "Blue Moon").size(), 4u);  // default limit
    EXPECT_EQ(find({base + "/Music"}, "", "Blue Moon", 2).size(), 2u);
    EXPECT_TRUE(find({base + "/Music"}, "", "Blue Moon", 0).empty());
    EXPECT_TRUE(find({}, "", "Blue Moon").empty());
    EXPECT_TRUE(find({base + "/music"}, "", "Blue Moon").empty());  // paths compare case-sensitively here
    EXPECT_TRUE(find({base + "/Music"}, "Ann Lee", "").empty());
    QDir(base).removeRecursively();
}

}  // namespace velmora::test::VELMORA_UNITY_ID
