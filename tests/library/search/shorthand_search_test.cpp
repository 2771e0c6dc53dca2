#include "velmora/library/search/shorthand_search.h"

#include "tests/support/songs.h"

#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::library;

namespace {

QStringList titles(const SearchResult& r) {
    QStringList t;
    for (const SongRow& row : r.rows) t << row.title;
    return t;
}

const QString BY_TITLE = QStringLiteral("title COLLATE NOCASE ASC");

}  // namespace

TEST(ShorthandSearch, ManyHitsComeBackInOrderAcrossIdChunks) {
    auto con = test::make_song_db();
    QList<test::Song> songs;
    for (int i = 0; i < 1000; ++i) {
        // Stored in a scrambled order so the result order comes from the statement's sort.
        const int n = (i * 7919) % 1000;
        const QString title = QStringLiteral("Tune %1").arg(n, 4, 10, QLatin1Char('0'));
        songs << test::Song{"Player", title, "", "", "/k/Player - " + title + ".mp3", 100.0 + n};
    }
    test::insert_songs(*con, songs);

    // "tne" is a shorthand of "tune" in every song.
    SearchResult r = shorthand_search(*con, {"tne"}, QStringLiteral("title COLLATE NOCASE DESC"), 950, false);
    EXPECT_EQ(r.total, 1000);
    EXPECT_TRUE(r.fuzzy);
    ASSERT_EQ(r.rows.size(), 950);
    for (int i = 0; i < 950; ++i)
        ASSERT_EQ(r.rows[i].title, QStringLiteral("Tune %1").arg(999 - i, 4, 10, QLatin1Char('0')));
    EXPECT_EQ(r.rows[0].duration, 1099.0);

    r = shorthand_search(*con, {"tne"}, QStringLiteral("duration ASC"), 3000, false);
    ASSERT_EQ(r.rows.size(), 1000);
    EXPECT_EQ(r.rows.front().title, "Tune 0000");
    EXPECT_EQ(r.rows.back().title, "Tune 0999");

    r = shorthand_search(*con, {"tne"}, BY_TITLE, 0, false);
    EXPECT_EQ(r.total, 1000);
    EXPECT_TRUE(r.rows.isEmpty());
    EXPECT_TRUE(r.fuzzy);
}

TEST(ShorthandSearch, TyposWidenThePrefilterAndTheTest) {
    auto con = test::make_song_db();
    test::insert_songs(*con, {{"Juno", "Black Cat", "", "", "/k/Juno - Black Cat.mp3", 1},
                              {"Riverside", "The Long Road", "", "", "/k/Riverside - The Long Road.mp3", 1},
                              {"Кино", "Группа крови", "", "", "/k/Кино - Группа крови.mp3", 1}});
    struct {
        QStringList tokens;
        bool typos;
        QStringList titles;
    } cases[] = {
        {{"bleck"}, false, {}},  // "b%l%e%c%k" is nowhere: only a typo form lets it through
        {{"bleck"}, true, {"Black Cat"}},
        {{"blk", "ct"}, false, {"Black Cat"}},
        {{"tlr"}, false, {"The Long Road"}},  // the title's initials
        {{"jn", "tlr"}, false, {}},           // every token must fit the same song
        {{"bkc"}, true, {}},                  // through the prefilter, but three characters allow no typo
        {{"qqqq"}, true, {}},
        {{"грпп", "крв"}, false, {"Группа крови"}},  // shorthand beyond ASCII
        {{"грпупа"}, true, {"Группа крови"}},
    };
    for (const auto& c : cases) {
        const SearchResult r = shorthand_search(*con, c.tokens, BY_TITLE, 3000, c.typos);
        EXPECT_EQ(titles(r), c.titles) << qPrintable(c.tokens.join(' ')) << " " << c.typos;
        EXPECT_EQ(r.total, c.titles.size());
        EXPECT_EQ(r.fuzzy, !c.titles.isEmpty());
    }
}
}  // namespace VELMORA_UNITY_ID
