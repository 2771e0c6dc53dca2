// The search over the in-memory copy of the song table against the same search run as SQL:
// SQLite's LIKE on its own, then whole searches over a generated library, with the copy kept
// up to date through changes and given up where it cannot mirror the table.

#include "velmora/library/search/search_index.h"

#include "tests/support/songs.h"
#include "velmora/db/connection.h"
#include "velmora/library/fits.h"
#include "velmora/base/fold.h"
#include "velmora/library/nicknames.h"
#include "velmora/library/search/search.h"
#include "velmora/library/search/like_pattern.h"
#include "velmora/library/song_writes.h"

#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <random>
#include <thread>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::library;
using velmora::text::normalize_text;

namespace {

// Characters of one, two, three and four UTF-8 bytes, and both wildcards.
const char* const LIKE_PIECES[] = {"a", "b", "ab", "é", "字", "😀", "%", "_", "B"};
const char* const TEXT_PIECES[] = {"a", "b", "ab", " ", "é", "字", "😀", "ba"};

std::string random_string(std::mt19937& rng, const char* const* pieces, size_t count, int most) {
    std::string out;
    for (int n = std::uniform_int_distribution<int>(0, most)(rng); n > 0; --n)
        out += pieces[std::uniform_int_distribution<size_t>(0, count - 1)(rng)];
    return out;
}

bool sqlite_like(SQLite::Database& con, const std::string& text, const std::string& pattern) {
    SQLite::Statement st(con, "SELECT ? LIKE ?");
    st.bind(1, text);
    st.bind(2, pattern);
    st.executeStep();
    return st.getColumn(0).getInt() != 0;
}

}  // namespace

TEST(LikePattern, AgreesWithSqlite) {
    SQLite::Database con(":memory:");
    struct {
        const char *text, *pattern;
    } fixed[] = {
        {"black river", "%bla_k%"}, {"black river", "%b%l%k%"}, {"black river", "%_black%"},
        {"black river", "%river_%"}, {"black river", "black%"},  {"black river", "%river"},
        {"black river", "black river"}, {"black river", "BLACK%"}, {"", "%"}, {"", ""}, {"a", ""},
        {"é", "_"}, {"é", "__"}, {"😀x", "_x"}, {"x😀", "%_"}, {"t pain", "%t_pain%"}, {"abab", "%ab%ab%"},
        {"aab", "%a_b"}, {"ab", "a%b%"}, {"ab", "%a%%b%"},
        // bytes in order, as the shorthand prefilter asks
        {"black river", "%k%l%b%"}, {"black river", "%b%r%r%"}, {"", "%a%"}, {"aa", "%a%a%a%"}, {"ba", "%B%A%"},
    };
    for (const auto& c : fixed)
        EXPECT_EQ(LikePattern(c.pattern).matches(c.text), sqlite_like(con, c.text, c.pattern))
            << c.text << " LIKE " << c.pattern;
    std::mt19937 rng(7);
    for (int i = 0; i < 20000; ++i) {
        const std::string text = random_string(rng, TEXT_PIECES, std::size(TEXT_PIECES), 8);
        const std::string pattern = random_string(rng, LIKE_PIECES, std::size(LIKE_PIECES), 6);
        ASSERT_TRUE(like_plain_text(text));
        ASSERT_EQ(LikePattern(pattern).matches(text), sqlite_like(con, text, pattern)) << text << " LIKE " << pattern;
    }
}

TEST(LikePattern, PlainTextIsWhatLikeReadsByteForByte) {
    struct {
        std::string text;
        bool plain;
    } cases[] = {
        {"black river 1999", true}, {"mowe brucke é 字 😀", true}, {"", true},
        {"Black", false},                     // LIKE folds ASCII capitals
        {std::string("a\0b", 3), false},      // LIKE stops at NUL
        {"\xC3", false}, {"\xC3\x28", false}, {"\xE0\x80\xAF", false},  // cut short, bad, overlong
        {"\xED\xA0\x80", false},                                        // a surrogate
        {"\xEF\xBF\xBF", false}, {"\xEF\xBF\xBD", true},                // U+FFFF reads as U+FFFD
        {"\xF4\x90\x80\x80", false},                                    // past U+10FFFF
    };
    for (const auto& c : cases) EXPECT_EQ(like_plain_text(c.text), c.plain) << c.text;
}

namespace {

const char* const ARTISTS[] = {
    "Stone Temple Pilots", "Guns N' Roses", "Foo Fighters", "T-Pain", "Red Hot Chili Peppers", "Twenty One Pilots",
    "Wu-Tang Clan", "AB/CD", "ab/cd", "Ab/Cd", "Möwe Brücke", "möwe brücke", "Élan", "élan", "Black Morning",
    "Riverside", "Sun & Rain", "The Kickers", "Juno", "Кино", "Zoë", "zoe", "_Under_Score", "100% Proof", "",
};
const char* const WORDS[] = {
    "black", "river", "morning", "rain", "blue", "road", "night", "the", "long", "back", "in", "love", "fire",
    "thunder", "thunderstorms", "chocolate", "1999", "1998", "hello", "go", "a", "ab", "Group", "группа", "крови",
    "café", "naïve", "Ōtani", "don't", "R&B", "sunday", "paris", "velvet", "plush", "early", "good", "time",
};
const char* const CATEGORIES[] = {"", "Rock", "rock", "Pop", "Country", "R&B"};
const char* const EXTS[] = {".mp3", ".MP3", ".cdg", ".zip", ".mp4"};

template <size_t N>
QString pick(const char* const (&list)[N], std::mt19937& rng) {
    return QString::fromUtf8(list[std::uniform_int_distribution<size_t>(0, N - 1)(rng)]);
}

int roll(std::mt19937& rng, int most) { return std::uniform_int_distribution<int>(0, most)(rng); }

QList<test::Song> generated_library(int count) {
    std::mt19937 rng(20261216);
    QList<test::Song> out;
    for (int i = 0; i < count; ++i) {
        test::Song s;
        s.artist = pick(ARTISTS, rng);
        QStringList title;
        for (int n = 1 + roll(rng, 3); n > 0; --n) title << pick(WORDS, rng);
        s.title = title.join(' ');
        if (roll(rng, 3) == 0) s.title = s.title.toUpper();
        s.discid = roll(rng, 2) == 0 ? QString() : QStringLiteral("ZK%1-%2").arg(1000 + roll(rng, 40)).arg(roll(rng, 15));
        s.category = pick(CATEGORIES, rng);
        s.path = QStringLiteral("/k/%1 - %2 [%3]%4").arg(s.artist, s.title).arg(i).arg(pick(EXTS, rng));
        // Durations repeat so that ties on the sort column are common.
        if (roll(rng, 9) != 0) s.duration = 100.0 + roll(rng, 40) * 2.5;
        out << s;
    }
    return out;
}

// What a host might type, made from the library's own texts: words whole, in pieces, with a
// typo, shortened, as initials, as band nicknames, or nothing that matches.
QString random_query(std::mt19937& rng, const QList<test::Song>& songs, const QStringList& nicknames) {
    const test::Song& song = songs[roll(rng, int(songs.size()) - 1)];
    const QStringList words = normalize_text(song.artist + ' ' + song.title).split(' ', Qt::SkipEmptyParts);
    QStringList query;
    for (int n = 1 + roll(rng, 2); n > 0; --n) {
        QString w = words.isEmpty() ? QStringLiteral("x") : words[roll(rng, int(words.size()) - 1)];
        switch (roll(rng, 8)) {
        case 0: break;
        case 1: {  // a piece of it
            const int from = roll(rng, std::max(0, int(w.size()) - 2));
            w = w.mid(from, 2 + roll(rng, 4));
            break;
        }
        case 2: {  // one edit
            const int at = roll(rng, int(w.size()) - 1);
            switch (roll(rng, 3)) {
            case 0: w[at] = QLatin1Char('q'); break;
            case 1: w.remove(at, 1); break;
            case 2: w.insert(at, QLatin1Char('e')); break;
            default:
                if (at + 1 < w.size()) std::swap(w[at], w[at + 1]);
            }
            break;
        }
        case 3: {  // letters left out
            QString s = w.left(1);
            for (int k = 1; k < w.size(); ++k)
                if (roll(rng, 2) != 0) s += w[k];
            w = s;
            break;
        }
        case 4: w = _initials(roll(rng, 1) ? song.artist : song.title); break;
        case 5: w = nicknames[roll(rng, int(nicknames.size()) - 1)]; break;
        case 6: w = w.toUpper() + QStringLiteral("!"); break;
        case 7: {  // first letters of a run of words
            const int from = roll(rng, std::max(0, int(words.size()) - 2));
            w.clear();
            for (int k = from; k < std::min(int(words.size()), from + 2 + roll(rng, 3)); ++k) w += words[k].left(1);
            break;
        }
        default: w = QStringLiteral("zqxj");
        }
        query << w;
    }
    return query.join(' ');
}

void expect_same(SQLite::Database& con, const QString& text, int sort_col, bool desc, int limit, bool fuzzy) {
    const SearchResult fast = search_songs(con, text, sort_col, desc, limit, fuzzy);
    const SearchResult sql = search_songs_sql(con, text, sort_col, desc, limit, fuzzy);
    const auto where = [&] {
        return QStringLiteral("\"%1\" sort %2 desc %3 limit %4 fuzzy %5").arg(text).arg(sort_col).arg(desc).arg(limit).arg(fuzzy);
    };
    ASSERT_EQ(fast.total, sql.total) << qPrintable(where());
    ASSERT_EQ(fast.fuzzy, sql.fuzzy) << qPrintable(where());
    ASSERT_EQ(fast.rows.size(), sql.rows.size()) << qPrintable(where());
    for (qsizetype i = 0; i < fast.rows.size(); ++i)
        ASSERT_TRUE(fast.rows[i] == sql.rows[i]) << qPrintable(where()) << " row " << i << ": id " << fast.rows[i].id
                                                  << " where SQL gives id " << sql.rows[i].id;
}

class SearchIndexLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        con = test::make_song_db();
        keep_search_copy(*con);
        songs = generated_library(3000);
        test::insert_songs(*con, songs);
        // Columns with no value, as older rows and other writers leave them.
        con->exec("UPDATE songs SET category = NULL WHERE id % 17 = 0");
        con->exec("UPDATE songs SET artist = NULL WHERE id % 53 = 0");
        con->exec("UPDATE songs SET title = NULL WHERE id % 61 = 0");
        con->exec("UPDATE songs SET discid = NULL WHERE id % 7 = 0");
        con->exec("UPDATE songs SET ext = NULL WHERE id % 89 = 0");
        con->exec("UPDATE songs SET search = NULL WHERE id % 97 = 0");
        // Search texts other writers might leave: blanks beyond ASCII, tabs, blanks at the ends.
        con->exec("UPDATE songs SET search = replace(search, ' ', char(160)) WHERE id % 13 = 0");
        con->exec("UPDATE songs SET search = replace(search, ' ', char(12288)) WHERE id % 29 = 0");
        con->exec("UPDATE songs SET search = char(9) || replace(search, ' r', ' ' || char(9) || 'r') || ' ' WHERE id % 31 = 0");
        for (const QString& k : NICKNAMES().keys()) nicknames << k;
        nicknames.sort();
    }
    std::unique_ptr<SQLite::Database> con;
    QList<test::Song> songs;
    QStringList nicknames;
};

}  // namespace

TEST_F(SearchIndexLibrary, TableQueriesGiveTheSqlResults) {
    ASSERT_TRUE(SearchIndex::of(*con));
    const char* const queries[] = {
        "", "?!", "black", "Black River", "ab cd", "abcd", "stp", "stp plush", "rhcp", "gnr", "foos", "tpain",
        "wutang", "blk mrnng", "balck", "balck rian", "blk rian", "tlr", "thnuder", "chocolaet", "1998", "la da",
        "zzzz qqqq", "группа", "грпп крв", "cafe", "mowe", "r", "a", "e", "1",
    };
    for (const char* q : queries) {
        const QString text = QString::fromUtf8(q);
        for (int sort_col : {0, 1, 2, 3, 4, 5, 9})
            for (bool desc : {false, true}) expect_same(*con, text, sort_col, desc, 3000, true);
        for (int limit : {7, 0, -1}) expect_same(*con, text, 3, true, limit, true);
        expect_same(*con, text, 1, false, 3000, false);
        if (HasFatalFailure()) return;
    }
}

TEST_F(SearchIndexLibrary, RandomQueriesGiveTheSqlResults) {
    ASSERT_TRUE(SearchIndex::of(*con));
    std::mt19937 rng(99);
    const int limits[] = {3000, 1, 25, 0, -1};
    for (int i = 0; i < 700; ++i) {
        const QString q = random_query(rng, songs, nicknames);
        expect_same(*con, q, roll(rng, 6) == 6 ? 9 : roll(rng, 5), roll(rng, 1) != 0, limits[roll(rng, 4)], roll(rng, 4) != 0);
        if (HasFatalFailure()) return;
    }
}

TEST_F(SearchIndexLibrary, RanksSortLikeTheValues) {
    // Large results are sorted by ranks, small ones value by value until the ranks exist; the
    // library here is small, so both ways are asked for directly: a copy of its own that never
    // sorts by ranks, and the connection's.
    SearchIndex* index = SearchIndex::of(*con).get();
    const std::unique_ptr<SearchIndex> unranked = SearchIndex::read(*con);
    ASSERT_TRUE(index && unranked);
    const std::vector<uint32_t> all = index->select({});
    for (library::LibraryColumn column : library::LIBRARY_COLUMNS)
        for (bool desc : {false, true}) {
            std::vector<uint32_t> by_values = all, by_ranks = all;
            unranked->sort(by_values, {column, desc}, -1, all.size());
            index->sort(by_ranks, {column, desc}, -1, 0);
            EXPECT_EQ(by_values, by_ranks) << library::column_name(column) << " " << desc;
            std::vector<uint32_t> first = all;
            index->sort(first, {column, desc}, 40, 0);
            EXPECT_TRUE(std::equal(first.begin(), first.begin() + 40, by_values.begin())) << library::column_name(column) << " " << desc;
        }
}

// The cap of the shorthand pass: of the rows asked about, those among the first `count` rows in
// the order that meet the condition, whether the count is reached early (walked in the order)
// or late (one pass over the copy).
TEST_F(SearchIndexLibrary, KeepsOnlyTheRowsAmongTheFirstThatMeetACondition) {
    SearchIndex* index = SearchIndex::of(*con).get();
    ASSERT_NE(index, nullptr);
    std::mt19937 rng(11);
    for (const char* pattern : {"%a%", "%r%e%", "%b%l%k%", "%z%", "%t%l%r%"}) {
        const LikeGroups where{{LikePattern(pattern)}};
        const std::vector<uint32_t> meeting = index->select(where);
        for (const SongOrder order : {SongOrder{LibraryColumn::ARTIST, false}, SongOrder{LibraryColumn::TITLE, true}})
            for (const size_t count : {size_t(1), size_t(7), size_t(60), size_t(900), size_t(5000)}) {
                std::vector<uint32_t> sorted = meeting;
                index->sort(sorted, order, -1, sorted.size());
                std::vector<uint32_t> asked, expected;
                for (size_t i = 0; i < sorted.size(); ++i)
                    if (roll(rng, 3) == 0) {
                        asked.push_back(sorted[i]);
                        if (i < count) expected.push_back(sorted[i]);
                    }
                std::shuffle(asked.begin(), asked.end(), rng);
                index->keep_among_first_meeting(asked, where, order, count);
                EXPECT_EQ(asked, expected) << pattern << " count " << count;
            }
    }
}

TEST_F(SearchIndexLibrary, CopyIsKeptOnlyWhereAskedAndGoesWithItsConnection) {
    const QString file = QString::fromStdString(con->getFilename());
    for (int i = 0; i < 3; ++i) {
        auto plain = db::connect(file);
        EXPECT_FALSE(SearchIndex::of(*plain));  // also when it reuses a closed one's place
        keep_search_copy(*plain);
        EXPECT_TRUE(SearchIndex::of(*plain));
    }
    // A search thread with its own connection, as the library panel has.
    SearchResult fast, sql;
    std::thread worker([&] {
        auto own = db::connect(file);
        keep_search_copy(*own);
        fast = search_songs(*own, QStringLiteral("blk rian"));
        sql = search_songs_sql(*own, QStringLiteral("blk rian"));
    });
    worker.join();
    EXPECT_EQ(fast.total, sql.total);
    EXPECT_EQ(fast.rows, sql.rows);
}

TEST_F(SearchIndexLibrary, FollowsChangesFromThisAndOtherConnections) {
    const QString lonely = QStringLiteral("xylophone");
    EXPECT_EQ(search_songs(*con, lonely).total, 0);

    auto other = db::connect(QString::fromStdString(con->getFilename()));
    test::insert_songs(*other, {{"Zed", "Xylophone Nights", "", "Pop", "/k/Zed - Xylophone Nights.mp3", 200}});
    EXPECT_EQ(search_songs(*con, lonely).total, 1);

    con->exec("UPDATE songs SET title = 'Marimba Nights', search = 'zed marimba nights' WHERE artist = 'Zed'");
    EXPECT_EQ(search_songs(*con, lonely).total, 0);
    EXPECT_EQ(search_songs(*con, QStringLiteral("marimba")).total, 1);

    // Inside the caller's transaction the search reads the table itself, and what a rollback
    // takes back is not kept.
    con->exec("BEGIN");
    con->exec("DELETE FROM songs WHERE artist = 'Zed'");
    EXPECT_EQ(search_songs(*con, QStringLiteral("marimba")).total, 0);
    con->exec("ROLLBACK");
    EXPECT_EQ(search_songs(*con, QStringLiteral("marimba")).total, 1);
    other->exec("DELETE FROM songs WHERE artist = 'Zed'");
    expect_same(*con, QStringLiteral("marimba"), 0, false, 3000, true);
    EXPECT_EQ(search_songs(*con, QStringLiteral("marimba")).total, 0);
}

TEST_F(SearchIndexLibrary, ValuesTheCopyCannotMirrorLeaveTheSearchToSql) {
    const char* const odd[] = {
        "UPDATE songs SET search = 'Black River' WHERE id = 5",       // a capital: LIKE would fold it
        "UPDATE songs SET duration = 'long' WHERE id = 5",            // text sorts after numbers
        "UPDATE songs SET artist = x'41424344' WHERE id = 5",          // a blob sorts after text
        "UPDATE songs SET search = CAST(x'626c61636bff' AS TEXT) WHERE id = 5",  // not UTF-8
    };
    for (const char* change : odd) {
        auto own = test::make_song_db();
        keep_search_copy(*own);
        test::insert_songs(*own, songs.mid(0, 50));
        ASSERT_TRUE(SearchIndex::of(*own));
        own->exec(change);
        EXPECT_FALSE(SearchIndex::of(*own)) << change;
        for (const char* q : {"black", "", "blk", "balck river"})
            for (int sort_col : {0, 4}) expect_same(*own, QString::fromUtf8(q), sort_col, false, 3000, true);
    }
}

TEST_F(SearchIndexLibrary, WritesOfThisProgramUpdateOnlyTheirRowsAndOthersReadTheTableAgain) {
    const QString file = QString::fromStdString(con->getFilename());
    auto writer = db::connect(file);
    SearchIndex* index = SearchIndex::of(*con).get();
    ASSERT_NE(index, nullptr);
    const int reads = SearchIndex::full_loads();
    // Sort ranks made before the writes must take the new rows in.
    for (library::LibraryColumn column : library::LIBRARY_COLUMNS) {
        std::vector<uint32_t> all = index->select({});
        index->sort(all, {column, false}, -1, 0);
    }

    // Writes that leave the songs alone, as the show makes them all evening.
    writer->exec("INSERT OR REPLACE INTO state (k, v) VALUES ('queue', 'changed')");
    writer->exec("INSERT INTO singers (name) VALUES ('Avery')");
    EXPECT_EQ(search_songs(*con, QStringLiteral("xylophone")).total, 0);
    EXPECT_EQ(SearchIndex::full_loads(), reads);

    // Songs added, renamed and removed through the program's one place for it, on another
    // connection and on the searching one, with searches in between: only those rows change.
    std::mt19937 rng(5);
    const char* const writes[] = {
        "INSERT INTO songs (path, root, artist, title, search, ext, duration) VALUES "
        "('/k/new ' || ?, '/k', 'Zed', 'Xylophone Nights', 'zed xylophone nights ' || ?, '.mp3', 200)",
        "UPDATE songs SET title = 'Marimba ' || ?, search = 'marimba tlr ' || ? WHERE id = (SELECT max(id) FROM songs)",
        "DELETE FROM songs WHERE id = (SELECT min(id) FROM songs WHERE artist = 'Juno') AND ? = ?",
        "UPDATE songs SET duration = duration + 1, category = NULL WHERE id % 101 = ? % 7 AND ? > 0",
        "UPDATE songs SET search = NULL WHERE id = ? AND ? > 0",
    };
    for (int i = 0; i < 60; ++i) {
        SQLite::Database& on = roll(rng, 1) ? *writer : *con;
        const int which = roll(rng, int(std::size(writes)) - 1);
        song_exec(on, writes[which], i, i);
        if (roll(rng, 2) == 0) {  // several writes may come between two keystrokes
            for (const char* q : {"xylophone", "marimba", "tlr", "juno", "blk rian", "nights", "xn", "zxn"})
                expect_same(*con, QString::fromUtf8(q), roll(rng, 4), roll(rng, 1) != 0, 50, true);
            if (HasFatalFailure()) return;
        }
    }
    EXPECT_GT(search_songs(*con, QStringLiteral("xylophone")).total, 0);
    EXPECT_EQ(SearchIndex::full_loads(), reads);
    const std::unique_ptr<SearchIndex> unranked = SearchIndex::read(*con);
    ASSERT_NE(unranked, nullptr);
    auto ids = [](const QList<SongRow>& rows) {
        std::vector<qint64> out;
        for (const SongRow& r : rows) out.push_back(r.id);
        return out;
    };
    for (library::LibraryColumn column : library::LIBRARY_COLUMNS)
        for (bool desc : {false, true}) {
            std::vector<uint32_t> by_ranks = index->select({}), by_values = unranked->select({});
            index->sort(by_ranks, {column, desc}, -1, 0);
            unranked->sort(by_values, {column, desc}, -1, by_values.size());
            EXPECT_EQ(ids(index->song_rows(by_ranks, -1)), ids(unranked->song_rows(by_values, -1))) << library::column_name(column) << " " << desc;
        }

    // A change of the songs the program did not note (another process, a plain statement), or
    // one whose rows SQLite does not all name (a row pushed out by INSERT OR REPLACE): the table
    // is read again, and the answers stay those of the table.
    writer->exec("UPDATE songs SET search = 'glockenspiel' WHERE id = (SELECT max(id) FROM songs)");
    expect_same(*con, QStringLiteral("glockenspiel"), 0, false, 3000, true);
    EXPECT_EQ(search_songs(*con, QStringLiteral("glockenspiel")).total, 1);
    EXPECT_EQ(SearchIndex::full_loads(), reads + 2);  // with the copy of its own above
    song_exec(*writer, "INSERT OR REPLACE INTO songs (path, root, artist, title, search) SELECT path, root, "
                       "'Replaced', 'Row', 'replaced row' FROM songs WHERE id = (SELECT max(id) FROM songs)");
    EXPECT_EQ(search_songs(*con, QStringLiteral("glockenspiel")).total, 0);
    expect_same(*con, QStringLiteral("replaced"), 0, false, 3000, true);
    EXPECT_EQ(SearchIndex::full_loads(), reads + 3);
}

TEST_F(SearchIndexLibrary, ACopyPreparedAheadIsTakenOverAndBroughtUpToDate) {
    const QString file = QString::fromStdString(con->getFilename());
    con.reset();  // the fixture's copy goes with it
    auto worker = db::connect(file);
    const int loads = SearchIndex::full_loads();
    SearchIndex::prepare(*worker);
    song_exec(*worker, "DELETE FROM songs WHERE id % 50 = 0");
    song_exec(*worker, "UPDATE songs SET search = 'harp ' || search WHERE id % 70 = 1");

    auto searching = db::connect(file);
    keep_search_copy(*searching);
    ASSERT_TRUE(SearchIndex::of(*searching));
    for (const char* q : {"harp", "black", "tlr", ""}) expect_same(*searching, QString::fromUtf8(q), 0, false, 3000, true);

    // One copy for every connection of the database.
    auto next = db::connect(file);
    keep_search_copy(*next);
    EXPECT_EQ(SearchIndex::of(*next).get(), SearchIndex::of(*searching).get());
    EXPECT_EQ(SearchIndex::full_loads(), loads + 1);
}

// At start the library's worker makes the copy while the panel's search thread asks for it:
// whichever comes first makes it, the other takes it; it is read once.
TEST_F(SearchIndexLibrary, TheCopyIsReadOnceWhoeverAsksFirst) {
    const QString file = QString::fromStdString(con->getFilename());
    con.reset();
    for (int round = 0; round < 6; ++round) {
        const int loads = SearchIndex::full_loads();
        SearchResult found;
        std::thread worker([&] {
            auto own = db::connect(file);
            if (round % 3 == 1) std::this_thread::yield();
            prepare_search_copy(*own);
        });
        std::thread searcher([&] {
            auto own = db::connect(file);
            keep_search_copy(*own);
            if (round % 3 == 2) std::this_thread::yield();
            found = search_songs(*own, QStringLiteral("blk rian"));
        });
        worker.join();
        searcher.join();
        EXPECT_GT(found.total, 0);
        EXPECT_EQ(SearchIndex::full_loads(), loads + 1) << "round " << round;
        // Both connections closed: the copy went with them, the next one is read anew.
        auto last = db::connect(file);
        keep_search_copy(*last);
        ASSERT_TRUE(SearchIndex::of(*last));
        EXPECT_EQ(SearchIndex::full_loads(), loads + 2) << "round " << round;
    }
}

// A change the copy cannot follow on a large library: the copy in use answers at once while a
// new one is read beside it, which the next search after takes over. A large change of the
// program's own is followed in place.
TEST_F(SearchIndexLibrary, ACopyReadAgainIsReadBesideTheOneInUse) {
    const size_t was = SearchIndex::read_beside_from.exchange(0);  // "large" from the first row
    const QString file = QString::fromStdString(con->getFilename());
    ASSERT_TRUE(SearchIndex::of(*con));
    auto other = db::connect(file);
    const int loads = SearchIndex::full_loads();

    test::insert_songs(*other, {{"Zed", "Xylophone Nights", "", "Pop", "/k/Zed - Xylophone Nights.mp3", 200}});
    EXPECT_EQ(search_songs(*con, QStringLiteral("xylophone")).total, 0);  // the copy in use
    SearchIndex::settle(*con);
    EXPECT_EQ(search_songs(*con, QStringLiteral("xylophone")).total, 1);
    EXPECT_EQ(SearchIndex::full_loads(), loads + 1);

    // Every song renamed through the program's writes: taken over row by row, the worn copy
    // then read again beside it.
    song_exec(*other, "UPDATE songs SET search = 'harp ' || search");
    expect_same(*con, QStringLiteral("harp xylophone"), 0, false, 3000, true);
    SearchIndex::settle(*con);
    for (const char* q : {"harp", "blk rian", "tlr"}) expect_same(*con, QString::fromUtf8(q), 0, false, 3000, true);
    EXPECT_EQ(SearchIndex::full_loads(), loads + 2);
    SearchIndex::read_beside_from = was;
}
}  // namespace VELMORA_UNITY_ID

namespace VELMORA_UNITY_ID {

// The songs the program writes itself (a song the library's worker just found, a batch of a
// scan) are in the very next keystroke's results on a copy large enough to be read beside,
// also while a change it cannot follow has that copy read again beside the one in use.
TEST_F(SearchIndexLibrary, TheProgramsOwnSongWritesAreInTheNextKeystroke) {
    const size_t was = SearchIndex::read_beside_from.exchange(0);  // "large" from the first row
    const QString file = QString::fromStdString(con->getFilename());
    ASSERT_TRUE(SearchIndex::of(*con));
    auto worker = db::connect(file);  // the library's worker: it made the copy ahead
    prepare_search_copy(*worker);
    auto elsewhere = db::connect(file);
    const int loads = SearchIndex::full_loads();
    const char* const upsert =
        "INSERT INTO songs (path, root, artist, title, search, ext, duration) VALUES (?, '/k', 'Zed', ?, ?, '.mp3', 200) "
        "ON CONFLICT(path) DO UPDATE SET title = excluded.title, search = excluded.search";
    const auto write_one = [&](int n) {
        const QString title = QStringLiteral("Xylophone %1").arg(n);
        song_exec(*worker, upsert, QStringLiteral("/k/zed %1.mp3").arg(n), title, normalize_text("Zed " + title));
    };
    const auto found = [&](int n) {
        return search_songs(*con, QStringLiteral("xylophone %1").arg(n), 0, false, 3000, true, RowPaths::ON_DEMAND).total;
    };
    for (int n = 1; n <= 3; ++n) {
        write_one(n);
        EXPECT_EQ(found(n), 1) << n;
    }
    // A batch of rows in one transaction, as a bulk writer commits them.
    {
        SongWrite batch(*worker);
        for (int n = 100; n < 400; ++n)
            db::exec(*worker, upsert, QStringLiteral("/k/zed %1.mp3").arg(n), QStringLiteral("Xylophone %1").arg(n),
                     normalize_text(QStringLiteral("zed xylophone %1").arg(n)));
        batch.commit();
    }
    for (int n : {100, 250, 399}) EXPECT_EQ(found(n), 1) << n;
    EXPECT_EQ(SearchIndex::full_loads(), loads);

    // A change the program did not note: the copy is read again beside; meanwhile the copy in
    // use still takes the program's own songs.
    elsewhere->exec("UPDATE songs SET search = 'harp ' || search WHERE id % 3 = 0");
    for (int n = 500; n < 504; ++n) {
        write_one(n);
        EXPECT_EQ(found(n), 1) << n;
    }
    SearchIndex::settle(*con);
    for (const char* q : {"harp", "xylophone", "xylophone 501", "blk rian"})
        expect_same(*con, QString::fromUtf8(q), 0, false, 3000, true);
    SearchIndex::read_beside_from = was;
}

}  // namespace VELMORA_UNITY_ID
