/*
 * Tests the song search from the text stored for a song up to the rows a query returns. The first
 * tests call the folding functions and the nickname table directly and hold the rules that the
 * LIKE patterns rest on, so a failure there can explain failures further down. The SearchSongs
 * tests then run search_songs on nine known songs. They pin the order in which matches are tried
 * (nickname, plain words, shorthand, shorthand with typos) and that fuzzy is set when rows came
 * from anything but plain words. The expected titles depend on FIXTURE, so changing one of its
 * songs can shift results in several tests.
 */
#include "velmora/library/search/search.h"

#include "tests/support/songs.h"
#include "velmora/db/connection.h"
#include "velmora/base/errors.h"
#include "velmora/base/fold.h"
#include "velmora/library/nicknames.h"

#include <QSet>
#include <gtest/gtest.h>

#include <thread>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::library;
using velmora::text::normalize_text;

// Pins the exact stored text. The compact names at the end let a query without blanks match:
// "AB/CD" folds to "ab cd" and, with the blank removed, also gives "abcd". With no artist and no
// title the compact part is empty but its separating blank stays, hence "track 01 " with a
// trailing blank.
TEST(SearchText, FoldedWholeThenCompactNames) {
    struct {
        const char *artist, *title, *discid, *category, *stem, *search;
    } cases[] = {
        {"AB/CD", "Back in Blue", "ZK1234-05", "Rock", "ZK1234-05 - AB-CD - Back In Blue",
         "ab cd back in blue zk1234 05 rock zk1234 05 ab cd back in blue abcd backinblue"},
        {"Möwe Brücke", "Dr. Goodtime", "", "Rock", "Mowe Brucke - Dr. Goodtime",
         "mowe brucke dr goodtime rock mowe brucke dr goodtime mowebrucke drgoodtime"},
        {"", "Lullaby", "", "", "Lullaby", "lullaby lullaby lullaby"},
        {"", "", "", "", "Track 01", "track 01 "},
        {"Rock N' Roll", "", "", "", "x", "rock n roll x rocknroll"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(build_search_text(QString::fromUtf8(c.artist), QString::fromUtf8(c.title), QString::fromUtf8(c.discid),
                                    QString::fromUtf8(c.category), QString::fromUtf8(c.stem)),
                  QString::fromUtf8(c.search));
}

// The stored text made part by part (ASCII) or from the joined parts (any other text) matches
// the definition: the joined parts folded, then each non-empty artist and title folded alone.
TEST(SearchText, EveryPathMatchesTheFoldOfTheJoinedParts) {
    // Reference version of the stored text, written for clarity. It reads p[0] and p[1], so the
    // list must start with artist and title.
    const auto defined = [](const QStringList& p) {
        QStringList compact;
        for (const QString& name : {p[0], p[1]}) {
            // Emptiness is tested before folding. A name such as "-" therefore still adds an
            // entry, though an empty one, and two such names leave an extra blank at the end of
            // the text.
            if (!name.isEmpty()) compact << normalize_text(name).remove(QLatin1Char(' '));
        }
        return normalize_text(p.join(QLatin1Char(' '))) + QLatin1Char(' ') + compact.join(QLatin1Char(' '));
    };
    // Columns are artist, title, discid, category and stem. The rows mix what can make
    // part-by-part folding differ from folding the join: outer and repeated blanks, parts that are
    // only punctuation, empty parts, combining accents, and a Greek sigma at the end of a word. A
    // single non-ASCII character in any one part, as in the last row, is enough to need the joined
    // path.
    const char* cases[][5] = {
        {"AB/CD", "Back in Blue", "ZK1234-05", "Rock", "ZK1234-05 - AB-CD - Back In Blue"},
        {"  Rock & Roll  ", "+Plus+", "", "", "__x__"},
        {"'''", "\"\"", "``", "", "''"},
        {"", "", "", "", ""},
        {"-", "", "", "-", "Track 01"},
        {"Guns N' Roses", "Sweet   Child", "", "Hard Rock", "Guns N' Roses - Sweet Child"},
        {"Möwe", "Brücke", "", "", "Mowe - Brucke"},
        {"Avery", "e\u0301t\u00e9", "", "", "x"},
        {"ΟΔΟΣ", "Σ", "", "", "ΟΔΟΣ - Σ"},
        {"Lane", "Sky", "", "Pop", "Lane \u00b4 Sky"},
    };
    for (const auto& c : cases) {
        QStringList parts;
        for (const char* p : c) parts << QString::fromUtf8(p);
        EXPECT_EQ(build_search_text(parts[0], parts[1], parts[2], parts[3], parts[4]), defined(parts))
            << qPrintable(parts.join(QLatin1Char('|')));
    }
}

// In LIKE, "%" matches any run of characters and "_" any single one, so a folded word that kept
// either would match more songs than the user typed. The full-width forms are included because a
// compatibility fold can turn them into the ASCII ones.
TEST(SearchText, FoldedWordsHoldNoLikeWildcard) {
    // The LIKE patterns of every search pass are built from folded words without escaping.
    const char* nasty[] = {"100%",       "a_b",           "C:\\Karaoke\\x", "%_\\",       "50% off_the\\wall",
                           "＿％＼",     "under__score",  "back\\slash%",   "\\%_%\\",    "Ünïcödé_%"};
    for (const char* s : nasty) {
        const QString f = normalize_text(QString::fromUtf8(s));
        EXPECT_FALSE(f.contains('%') || f.contains('_') || f.contains('\\')) << s << " -> " << qPrintable(f);
    }
    // Keys have to equal their own fold so that they can be compared with folded query words as
    // they stand.
    for (const QString& key : NICKNAMES().keys()) EXPECT_EQ(normalize_text(key), key);
}

TEST(Nicknames, TableOfShorthands) {
    const QHash<QString, QString>& n = NICKNAMES();
    // Adding or removing a nickname means changing this count too.
    EXPECT_EQ(n.size(), 111);
    EXPECT_EQ(n.value("stp"), "stone temple pilots");
    EXPECT_EQ(n.value("gunsnroses"), "guns roses");
    EXPECT_EQ(n.value("qotsa"), "queens stone age");
    EXPECT_EQ(n.value("5fdp"), "finger death punch");
    EXPECT_EQ(n.value("dc3"), "destiny child");
    EXPECT_EQ(n.value("wutang"), "wu tang");
    EXPECT_EQ(n.value("ewf"), "earth wind fire");
    EXPECT_EQ(n.value("top21"), "twenty one pilots");
    int joined = 0;
    for (auto it = n.begin(); it != n.end(); ++it) {
        // Values are folded words; "_" only ties a one-letter word to the next.
        const QString plain = QString(it.value()).replace('_', ' ');
        EXPECT_EQ(normalize_text(plain), plain) << qPrintable(it.key());
        // A value is a list of words split at blanks. For a word shaped like "t_pain" the "_" must
        // sit at index 1, right after the single letter; as a LIKE wildcard it then matches the
        // blank in "t pain".
        for (const QString& w : it.value().split(' '))
            if (w.contains('_')) {
                ++joined;
                EXPECT_EQ(w.indexOf('_'), 1) << qPrintable(it.key());
            }
    }
    EXPECT_EQ(joined, 2);
}

namespace {

// Nine songs, listed here in the default order (artist, ignoring case).
const QList<test::Song> FIXTURE{
    {"AB/CD", "Back in Blue", "ZK1234-05", "Rock", "/k/ZK1234-05 - AB-CD - Back In Blue.cdg", 200},
    {"Black Morning", "Early Rain", "", "Pop", "/k/Black Morning - Early Rain.mp3", 180},
    {"Foo Fighters", "Everlong", "", "Rock", "/k/Foo Fighters - Everlong.mp3", 240},
    {"Juno", "Sunday To Paris", "", "Pop", "/k/Juno - Sunday To Paris.mp3", 190},
    {"Möwe Brücke", "Dr. Goodtime", "", "Rock", "/k/Mowe Brucke - Dr. Goodtime.mp3", std::nullopt},
    {"Riverside", "The Long Road", "", "Country", "/k/Riverside - The Long Road.mp3", 250},
    {"Stone Temple Pilots", "Plush Velvet", "", "Rock", "/k/Stone Temple Pilots - Plush Velvet.mp3", 300},
    {"Sun & Rain", "Blue Bayou Nights", "", "Pop", "/k/Sun And Rain - Blue Bayou Nights.mp3", 210},
    {"The Kickers", "Foosball Anthem", "", "Pop", "/k/The Kickers - Foosball Anthem.mp3", 150},
};

class SearchSongs : public ::testing::Test {
protected:
    // Runs before each test, so tests are free to insert, delete or sort without regard to one
    // another.
    void SetUp() override {
        con = test::make_song_db();
        // Stored out of order, so that the order of the rows comes from the sort.
        QList<test::Song> shuffled = FIXTURE;
        std::reverse(shuffled.begin(), shuffled.end());
        // Reversing and then rotating by four stores the songs as 5, 4, 3, 2, 1, 9, 8, 7, 6 of
        // FIXTURE, which is neither ascending nor descending by artist. A missing ORDER BY would
        // then show up in the expected titles.
        std::rotate(shuffled.begin(), shuffled.begin() + 4, shuffled.end());
        test::insert_songs(*con, shuffled);
    }
    // The titles of the rows found, in order.
    static QStringList titles(const SearchResult& r) {
        QStringList t;
        for (const SongRow& row : r.rows) t << row.title;
        return t;
    }
    std::unique_ptr<SQLite::Database> con;
};

}  // namespace

TEST_F(SearchSongs, QueriesFindTheirRowsInOrder) {
    struct {
        const char* query;
        QStringList titles;
        // True when the rows came from a nickname or shorthand. It stays false when nothing is
        // found, even though the fuzzy passes were tried.
        bool fuzzy;
    } cases[] = {
        // plain words anywhere, folded like the stored text
        {"Back in Blue!", {"Back in Blue"}, false},
        {"abcd", {"Back in Blue"}, false},
        {"ab cd", {"Back in Blue"}, false},
        {"zk1234", {"Back in Blue"}, false},
        {"blue", {"Back in Blue", "Blue Bayou Nights"}, false},
        {"RAIN", {"Early Rain", "Blue Bayou Nights"}, false},
        {"Möwe", {"Dr. Goodtime"}, false},
        {"mowe", {"Dr. Goodtime"}, false},
        {"Sun & Rain", {"Blue Bayou Nights"}, false},
        {"foosball", {"Foosball Anthem"}, false},
        // a band nickname, before the plain words and beside other words
        {"stp", {"Plush Velvet"}, true},
        {"stp plush", {"Plush Velvet"}, true},
        {"foos", {"Everlong"}, true},
        // shorthand and initials
        {"blk mrnng", {"Early Rain"}, true},
        {"tlr", {"The Long Road"}, true},
        {"stp paris", {"Sunday To Paris"}, true},
        // a typo (first shorthand pass finds nothing): "back" and "black" are one edit from "balck"
        {"balck", {"Back in Blue", "Early Rain"}, true},
        {"balck rian", {"Early Rain"}, true},
        // a three-letter word has no typo forms: only the last shorthand pass finds this
        {"blk rian", {"Early Rain"}, true},
        // nothing anywhere
        {"la da", {}, false},
        {"zzzz qqqq", {}, false},
    };
    // "foos" shows the precedence: the nickname finds Foo Fighters and the plain match on
    // "foosball" is not added. "stp paris" shows the fallback: no Stone Temple Pilots song has
    // "paris", so "stp" is matched as the initials of "Sunday To Paris".
    for (const auto& c : cases) {
        const SearchResult r = search_songs(*con, QString::fromUtf8(c.query));
        EXPECT_EQ(titles(r), c.titles) << c.query;
        EXPECT_EQ(r.total, c.titles.size()) << c.query;
        EXPECT_EQ(r.fuzzy, c.fuzzy) << c.query;
    }
}

TEST_F(SearchSongs, RowsCarryEveryColumn) {
    const SearchResult r = search_songs(*con, QStringLiteral("goodtime"));
    // Stops the test here if the count is wrong, since rows[0] must not be read from an empty
    // list.
    ASSERT_EQ(r.rows.size(), 1);
    const SongRow& row = r.rows[0];
    EXPECT_GT(row.id, 0);
    EXPECT_EQ(row.path, "/k/Mowe Brucke - Dr. Goodtime.mp3");
    EXPECT_EQ(row.artist, "Möwe Brücke");
    EXPECT_EQ(row.discid, "");
    // Qt compares a null QString equal to "", so the line above would pass for either; this one
    // requires an empty but non-null string.
    EXPECT_FALSE(row.discid.isNull());
    EXPECT_EQ(row.category, "Rock");
    // A song stored without a duration has to come back with no value, not as zero.
    EXPECT_EQ(row.duration, std::nullopt);
    EXPECT_EQ(row.ext, ".mp3");
}

TEST_F(SearchSongs, NoWordsListsTheLibraryInTheChosenOrder) {
    const QStringList by_artist{"Back in Blue",  "Early Rain",   "Everlong",          "Sunday To Paris", "Dr. Goodtime",
                                "The Long Road", "Plush Velvet", "Blue Bayou Nights", "Foosball Anthem"};
    struct {
        const char* text;
        // Column numbers as the cases use them: 0 artist, 1 title, 3 category, 4 duration.
        int sort_col;
        bool desc;
        QStringList titles;
    } cases[] = {
        {"", 0, false, by_artist},
        {"?!", 9, false, by_artist},  // punctuation folds to no words; an unknown column sorts by artist
        {"", 1, false,
         {"Back in Blue", "Blue Bayou Nights", "Dr. Goodtime", "Early Rain", "Everlong", "Foosball Anthem",
          "Plush Velvet", "Sunday To Paris", "The Long Road"}},
        // duration as a number, no value first; descending turns only the chosen column
        {"", 4, false,
         {"Dr. Goodtime", "Foosball Anthem", "Early Rain", "Sunday To Paris", "Back in Blue", "Blue Bayou Nights",
          "Everlong", "The Long Road", "Plush Velvet"}},
        {"", 4, true,
         {"Plush Velvet", "The Long Road", "Everlong", "Blue Bayou Nights", "Back in Blue", "Sunday To Paris",
          "Early Rain", "Foosball Anthem", "Dr. Goodtime"}},
        // ties on the chosen column go by artist ascending in both directions
        {"", 3, true,
         {"Back in Blue", "Everlong", "Dr. Goodtime", "Plush Velvet", "Early Rain", "Sunday To Paris",
          "Blue Bayou Nights", "Foosball Anthem", "The Long Road"}},
        {"", 3, false,
         {"The Long Road", "Early Rain", "Sunday To Paris", "Blue Bayou Nights", "Foosball Anthem", "Back in Blue",
          "Everlong", "Dr. Goodtime", "Plush Velvet"}},
    };
    for (const auto& c : cases) {
        const SearchResult r = search_songs(*con, QString::fromUtf8(c.text), c.sort_col, c.desc);
        EXPECT_EQ(titles(r), c.titles) << c.sort_col << " " << c.desc;
        EXPECT_EQ(r.total, 9);
        EXPECT_FALSE(r.fuzzy);
    }
    // A null query with the default arguments lists everything, just like an empty one.
    EXPECT_EQ(search_songs(*con, QString()).total, 9);
}

TEST_F(SearchSongs, LimitCapsRowsButNotTotal) {
    SearchResult r = search_songs(*con, QString(), 0, false, 1);
    EXPECT_EQ(r.total, 9);
    EXPECT_EQ(titles(r), QStringList{"Back in Blue"});
    // A limit of 0 returns no rows, yet total and fuzzy still describe the match, so callers can't
    // infer "nothing found" from empty rows.
    r = search_songs(*con, QStringLiteral("blk mrnng"), 0, false, 0);  // the shorthand pass
    EXPECT_EQ(r.total, 1);
    EXPECT_TRUE(r.rows.isEmpty());
    EXPECT_TRUE(r.fuzzy);
}

TEST_F(SearchSongs, WithoutFuzzyOnlyThePlainWordsCount) {
    for (const char* q : {"balck", "stp", "blk mrnng", "tlr"}) {
        const SearchResult r = search_songs(*con, QString::fromUtf8(q), 0, false, 3000, false);
        EXPECT_EQ(r.total, 0) << q;
        EXPECT_TRUE(r.rows.isEmpty()) << q;
        EXPECT_FALSE(r.fuzzy) << q;
    }
    // With fuzzy off the nickname is skipped as well, so "foos" now gives the plain match in
    // "foosball" instead of Foo Fighters.
    const SearchResult r = search_songs(*con, QStringLiteral("foos"), 0, false, 3000, false);
    EXPECT_EQ(titles(r), QStringList{"Foosball Anthem"});
    EXPECT_FALSE(r.fuzzy);
}

// "T-Pain" folds to "t pain", which the nickname matches through its wildcard. "Tpainter" has no
// character between "t" and "pain", so it stays out, although the plain word "tpain" would have
// matched it.
TEST_F(SearchSongs, NicknameWithAOneLetterWordMatchesTheBlank) {
    test::insert_songs(*con, {{"T-Pain", "Buy U A Drank", "", "", "/k/T-Pain - Buy U A Drank.mp3", 200},
                              {"Tpainter", "Colours", "", "", "/k/Tpainter - Colours.mp3", 200}});
    const SearchResult r = search_songs(*con, QStringLiteral("tpain"));
    EXPECT_EQ(titles(r), QStringList{"Buy U A Drank"});
    EXPECT_TRUE(r.fuzzy);
}

TEST_F(SearchSongs, NicknameThatFindsNothingFallsBackToShorthand) {
    con->exec("DELETE FROM songs WHERE artist = 'Stone Temple Pilots'");
    const SearchResult r = search_songs(*con, QStringLiteral("stp"));
    EXPECT_EQ(titles(r), QStringList{"Sunday To Paris"});  // by the title's initials
    EXPECT_TRUE(r.fuzzy);
}

TEST_F(SearchSongs, WorksOnAWorkerThreadWithItsOwnConnection) {
    const std::string file = con->getFilename();
    SearchResult r;
    std::thread worker([&] {
        auto own = db::connect(QString::fromStdString(file));
        r = search_songs(*own, QStringLiteral("blk rian"));
    });
    // The worker writes r by reference, so it must be joined before r is read and before the
    // locals it captured go away.
    worker.join();
    EXPECT_EQ(titles(r), QStringList{"Early Rain"});
}

// A failing statement must surface as DatabaseError rather than look like a search without hits.
// The suite has its own name because GoogleTest does not let TEST and TEST_F share one.
TEST(SearchSongsErrors, DatabaseFailureReachesTheCaller) {
    auto con = test::make_song_db();
    con->exec("DROP TABLE songs");
    EXPECT_THROW(search_songs(*con, QStringLiteral("anything")), DatabaseError);
}
}  // namespace VELMORA_UNITY_ID
