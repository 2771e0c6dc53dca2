/*
 * Checks the store of songs that singers asked for but the library lacks, and the guess that
 * splits a typed request into artist and title. The store tests work on a fresh song database,
 * call add_wanted and read the table back with plain SQL, so they check what is stored as well as
 * what is returned. Requests with the same normalised key share one row, whose counter, names and
 * dates change with each new request. The steps of a store test build on each other, so their
 * order matters.
 */
#include "tests/support/songs.h"
#include "velmora/db/sql.h"
#include "velmora/songbook/wanted.h"

#include <QDateTime>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using songbook::add_wanted;

namespace {

struct WantedRow {
    QString artist, title, norm;
    qint64 asked = 0;
    QString singers, first_at, last_at;
    qint64 done = 0;
};

// Ordering by id gives the rows in the order they were first asked for, which the tests rely on
// when they index the result. The braces fill WantedRow by position, so the SELECT list and the
// struct's fields have to keep the same order.
std::vector<WantedRow> rows(SQLite::Database& con) {
    std::vector<WantedRow> out;
    SQLite::Statement q(con, "SELECT artist, title, norm, asked, singers, first_at, last_at, done FROM wanted ORDER BY id");
    while (q.executeStep())
        out.push_back({db::text(q.getColumn(0)), db::text(q.getColumn(1)), db::text(q.getColumn(2)),
                       q.getColumn(3).getInt64(), db::text(q.getColumn(4)), db::text(q.getColumn(5)),
                       db::text(q.getColumn(6)), q.getColumn(7).getInt64()});
    return out;
}

// Asks SQLite's own catalogue, because rows() throws when the table doesn't exist and so can't
// tell a missing table from an empty one.
bool has_table(SQLite::Database& con) {
    SQLite::Statement q(con, "SELECT 1 FROM sqlite_master WHERE type='table' AND name='wanted'");
    return q.executeStep();
}

}  // namespace

TEST(WantedStore, TableAsDefined) {
    auto con = test::make_song_db();
    songbook::ensure_wanted_table(*con);
    songbook::ensure_wanted_table(*con);  // a second call finds it there
    struct Col { std::string name, type; int notnull; std::string dflt; int pk; };
    const std::vector<Col> want{
        {"id", "INTEGER", 0, "", 1},           {"artist", "TEXT", 0, "''", 0},  {"title", "TEXT", 0, "''", 0},
        {"norm", "TEXT", 1, "", 0},            {"asked", "INTEGER", 1, "1", 0}, {"singers", "TEXT", 0, "''", 0},
        {"first_at", "TEXT", 0, "", 0},        {"last_at", "TEXT", 0, "", 0},   {"done", "INTEGER", 1, "0", 0},
    };
    SQLite::Statement q(*con, "PRAGMA table_info(wanted)");
    std::vector<Col> got;
    while (q.executeStep())
        got.push_back({q.getColumn(1).getString(), q.getColumn(2).getString(), q.getColumn(3).getInt(),
                       q.getColumn(4).isNull() ? std::string() : q.getColumn(4).getString(), q.getColumn(5).getInt()});
    // Has to stop the test on a mismatch, since the loop below indexes both lists by the same
    // number.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].name, want[i].name);
        EXPECT_EQ(got[i].type, want[i].type) << want[i].name;
        EXPECT_EQ(got[i].notnull, want[i].notnull) << want[i].name;
        EXPECT_EQ(got[i].dflt, want[i].dflt) << want[i].name;
        EXPECT_EQ(got[i].pk, want[i].pk) << want[i].name;
    }
    // Only the unique key's own index.
    SQLite::Statement idx(*con, "SELECT count(*) FROM sqlite_master WHERE type='index' AND tbl_name='wanted' AND sql IS NOT NULL");
    ASSERT_TRUE(idx.executeStep());
    // SQLite stores no SQL text for the indexes it makes for unique constraints, so the query
    // counts only those made with CREATE INDEX.
    EXPECT_EQ(idx.getColumn(0).getInt(), 0);
}

TEST(WantedStore, RequestsMergeByTheForgivingKey) {
    auto con = test::make_song_db();
    // The count is what add_wanted should return: how often this key has been asked for so far, or
    // 0 when the request was not stored.
    struct Step { QString artist, title, singer; int count; };
    // The key joins artist and title, lowercases them, turns punctuation into spaces and folds
    // runs of spaces, so the first four steps all give "ac dc back in black". "&" matches "and",
    // and é matches e. The last two steps leave nothing for a key and are refused, so eight stored
    // requests end up in three rows.
    const Step steps[] = {
        {QStringLiteral("  AC/DC "), QStringLiteral(" Back in Black "), QStringLiteral("Ann"), 1},
        {QStringLiteral("ac dc"), QStringLiteral("BACK  IN  BLACK!"), QStringLiteral("Bob"), 2},
        {QString(), QStringLiteral("AC-DC back in black"), QString(), 3},  // no artist: the same key
        {QStringLiteral("AC/DC"), QStringLiteral("Back in Black"), QStringLiteral("Ann"), 4},  // known name stays put
        {QStringLiteral("Simon & Garfunkel"), QStringLiteral("The Boxer"), QString(), 1},
        {QStringLiteral("Simon and Garfunkel"), QStringLiteral("The  Boxer"), QString(), 2},
        {QStringLiteral("Beyonc\u00e9"), QStringLiteral("Halo"), QStringLiteral("Cy"), 1},
        {QStringLiteral("Beyonce"), QStringLiteral("halo"), QStringLiteral("cy"), 2},  // capitals count in names
        {QString(), QString(), QStringLiteral("Dee"), 0},
        {QStringLiteral("?!"), QStringLiteral("..."), QString(), 0},
    };
    for (const Step& s : steps)
        EXPECT_EQ(add_wanted(*con, s.artist, s.title, s.singer), s.count) << s.artist.toStdString() << " / " << s.title.toStdString();

    const auto got = rows(*con);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].artist, QStringLiteral("AC/DC"));  // the first form, trimmed
    EXPECT_EQ(got[0].title, QStringLiteral("Back in Black"));
    EXPECT_EQ(got[0].norm, QStringLiteral("ac dc back in black"));
    EXPECT_EQ(got[0].asked, 4);
    // Ann asked first and again last, yet keeps her place before Bob and isn't listed twice. The
    // request without a singer raised the count but added no name.
    EXPECT_EQ(got[0].singers, QStringLiteral("Ann, Bob"));
    EXPECT_EQ(got[1].singers, QString());
    EXPECT_EQ(got[2].singers, QStringLiteral("Cy, cy"));
    // The times come from the clock, so only their form can be checked: date, hour and minute,
    // without seconds.
    const QRegularExpression minute(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d$"));
    EXPECT_TRUE(minute.match(got[0].first_at).hasMatch()) << got[0].first_at.toStdString();
    EXPECT_TRUE(minute.match(got[0].last_at).hasMatch());
    EXPECT_EQ(got[0].done, 0);
}

// Spaces and dashes leave an empty key, so the request is refused and Ann's name is not kept, but
// the table has to exist afterwards so that later reads work.
TEST(WantedStore, EmptyKeyStillMakesTheTable) {
    auto con = test::make_song_db();
    EXPECT_EQ(add_wanted(*con, QStringLiteral("  "), QStringLiteral("--"), QStringLiteral("Ann")), 0);
    EXPECT_TRUE(has_table(*con));
    EXPECT_TRUE(rows(*con).empty());
}

TEST(WantedStore, NamesKeepTheLatestEightAndADoneSongComesBack) {
    auto con = test::make_song_db();
    // A stored list with empty pieces and a name holding ", ".
    ASSERT_EQ(add_wanted(*con, QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("Lee, Jr")), 1);
    // A name containing ", " is stored as it is, but that is also the separator, so the next
    // request reads it back as two names.
    EXPECT_EQ(rows(*con)[0].singers, QStringLiteral("Lee, Jr"));
    // Plants an untidy list, an old first date and the done mark, to see what the next requests do
    // with each of them.
    con->exec("UPDATE wanted SET singers='Lee, , Jr, ', first_at='2020-01-01 10:00', done=1");
    for (int i = 1; i <= 8; ++i) add_wanted(*con, QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("S%1").arg(i));
    const auto got = rows(*con);
    ASSERT_EQ(got.size(), 1u);
    // One request before the update and eight after it. The new requests also clear the done mark,
    // while the planted first date has to survive.
    EXPECT_EQ(got[0].asked, 9);
    EXPECT_EQ(got[0].done, 0);
    EXPECT_EQ(got[0].first_at, QStringLiteral("2020-01-01 10:00"));
    // Lee, Jr and S1..S8 make ten names; the eight newest stay.
    EXPECT_EQ(got[0].singers, QStringLiteral("S1, S2, S3, S4, S5, S6, S7, S8"));
}

TEST(WantedStore, GuessArtistAndTitle) {
    struct Case { QString text, artist, title; };
    // Whitespace is folded first, so a tab or a no-break space around the hyphen works like a
    // plain space. Then a spaced hyphen is tried, then " by ", then a spaced en dash: "X by Y – Z"
    // splits at "by", but with " - Live" at the end the hyphen wins. The first hyphen splits, so
    // "A - B - C" gives "A" and "B - C". Capital "BY", an unspaced hyphen and an em dash don't
    // split, and the whole text becomes the title.
    const Case cases[] = {
        {QStringLiteral("Song One by The Band"), QStringLiteral("The Band"), QStringLiteral("Song One")},
        {QStringLiteral("The Band - Song One"), QStringLiteral("The Band"), QStringLiteral("Song One")},
        {QStringLiteral("A - B - C"), QStringLiteral("A"), QStringLiteral("B - C")},
        {QStringLiteral("Song One by The Band - Live"), QStringLiteral("Song One by The Band"), QStringLiteral("Live")},
        {QStringLiteral("The Band \u2013 Song One"), QStringLiteral("The Band"), QStringLiteral("Song One")},
        {QStringLiteral("X by Y \u2013 Z"), QStringLiteral("Y \u2013 Z"), QStringLiteral("X")},
        {QStringLiteral("\n  The   Band\t-\u00a0Song\r\nOne  "), QStringLiteral("The Band"), QStringLiteral("Song One")},
        {QStringLiteral("  Just a   title "), QString(), QStringLiteral("Just a title")},
        {QString(), QString(), QString()},
        {QStringLiteral("Song One BY The Band"), QString(), QStringLiteral("Song One BY The Band")},
        {QStringLiteral("The Band-Song One"), QString(), QStringLiteral("The Band-Song One")},
        {QStringLiteral("The Band \u2014 Song One"), QString(), QStringLiteral("The Band \u2014 Song One")},
    };
    for (const Case& c : cases) {
        // The artist comes first in the result even when the text names the title first, as in
        // "Song One by The Band".
        const auto [artist, title] = songbook::guess_artist_title(c.text);
        EXPECT_EQ(artist, c.artist) << c.text.toStdString();
        EXPECT_EQ(title, c.title) << c.text.toStdString();
    }
}
}  // namespace VELMORA_UNITY_ID
