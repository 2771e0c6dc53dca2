/*
 * Tests the tables that hold sign-up requests and the links between phones and singers. It covers
 * bringing older request tables up to date, listing what still waits, linking and unlinking
 * phones, and finding the singer behind a request. The last test deletes a singer through ShowDB
 * and checks that a newcomer given the same id inherits nothing. Most checks read the tables
 * directly with SQL, so they see stored state and not only return values.
 */
#include "velmora/requests/tables.h"

#include "tests/support/profile.h"
#include "tests/support/show_db.h"
#include "velmora/db/connection.h"
#include "velmora/db/showdb.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using requests::RequestRow;

namespace {

// Lists the names in table order, so comparing the result also checks the order of the columns. A
// table that doesn't exist gives an empty list.
QStringList columns(SQLite::Database& con, const char* table) {
    QStringList out;
    SQLite::Statement st(con, std::string("PRAGMA table_info(") + table + ")");
    while (st.executeStep()) out << QString::fromStdString(st.getColumn(1).getString());
    return out;
}

QStringList tables(SQLite::Database& con) {
    QStringList out;
    SQLite::Statement st(con, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name");
    while (st.executeStep()) out << QString::fromStdString(st.getColumn(0).getString());
    return out;
}

// One text value of a query, "NULL" for no value, "-" for no row.
QString one(SQLite::Database& con, const std::string& sql) {
    SQLite::Statement st(con, sql);
    // "-" and "NULL" must stay apart: group_concat over an empty table still returns one row,
    // holding no value, and so reads as "NULL".
    if (!st.executeStep()) return QStringLiteral("-");
    return st.getColumn(0).isNull() ? QStringLiteral("NULL") : QString::fromStdString(st.getColumn(0).getString());
}

const QStringList ALL_COLUMNS = {"id", "ts", "raw", "name", "query", "note", "status", "got_at", "phone", "phone_sid"};
const QStringList PHONE_TABLES = {"phone_history_sent", "phone_links", "phone_unlinks"};

class Tables : public ::testing::Test {
protected:
    // The fixture is built anew for each test, so every test works in its own temporary directory.
    QString path = test::make_temp_dir(QStringLiteral("tables")) + QStringLiteral("/velmorahost.db");
};

}  // namespace

TEST_F(Tables, OlderFormsOfTheRequestTableAreBroughtUpToDate) {
    struct Case {
        const char* what;
        const char* create;         // empty: no table at all
        QStringList expected;       // form_requests columns afterwards
    };
    const Case cases[] = {
        {"no table (through pending)", "", ALL_COLUMNS},
        {"eight columns with a row",
         "CREATE TABLE form_requests (id INTEGER PRIMARY KEY, ts TEXT, raw TEXT, name TEXT DEFAULT '', "
         "query TEXT DEFAULT '', note TEXT DEFAULT '', status TEXT NOT NULL DEFAULT 'new', got_at REAL, UNIQUE(ts, raw))",
         ALL_COLUMNS},
        {"phone without phone_sid",
         "CREATE TABLE form_requests (id INTEGER PRIMARY KEY, ts TEXT, raw TEXT, name TEXT DEFAULT '', "
         "query TEXT DEFAULT '', note TEXT DEFAULT '', status TEXT NOT NULL DEFAULT 'new', got_at REAL, "
         "phone TEXT DEFAULT '', UNIQUE(ts, raw))",
         {"id", "ts", "raw", "name", "query", "note", "status", "got_at", "phone"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The counter gives each case a database file of its own, ending in .db1, .db2 and so on,
        // so no table carries over.
        auto con = db::connect(path + QString::number(++n));
        if (*c.create) {
            con->exec(c.create);
            // Names only columns that both older forms have; status is left to its default, "new".
            con->exec("INSERT INTO form_requests(ts, raw, name, query, got_at) VALUES ('1/2/2025 20:00:00', 'r', 'Ada', 'q', 1.5)");
        }
        // Runs before ensure_table on purpose: pending has to create or upgrade the table by
        // itself, or the case without a table would fail.
        const QList<RequestRow> rows = requests::pending(*con);
        requests::ensure_table(*con);  // a second call changes nothing
        // A table that already has phone but no phone_sid keeps its nine columns, so the code
        // reading it must cope with phone_sid being absent.
        EXPECT_EQ(columns(*con, "form_requests"), c.expected);
        for (const QString& t : PHONE_TABLES) EXPECT_TRUE(tables(*con).contains(t)) << t.toStdString();
        if (!*c.create) {
            EXPECT_TRUE(rows.isEmpty());
            continue;
        }
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].name, "Ada");
        EXPECT_EQ(rows[0].status, "new");
        EXPECT_EQ(rows[0].got_at, 1.5);
        // The stored row predates or never filled the phone column and so shows the default, empty
        // text; a missing singer id reads as no value instead.
        EXPECT_EQ(rows[0].phone, QString(""));
        EXPECT_EQ(rows[0].phone_sid, std::nullopt);
    }
}

TEST_F(Tables, PendingListsWaitingRequestsInOrderAndStoresEachOnce) {
    auto con = db::connect(path);
    requests::ensure_table(*con);
    for (const char* raw : {"a", "b", "c"}) {
        // All three rows share the time 't' and differ only in raw, so it is the pair of both that
        // makes a request unique.
        SQLite::Statement st(*con, "INSERT OR IGNORE INTO form_requests(ts, raw) VALUES ('t', ?)");
        st.bind(1, raw);
        st.exec();
    }
    // In a fresh table the rows get the ids 1 to 3, so id 2 is "b".
    requests::set_status(*con, 2, QStringLiteral("dismissed"));
    requests::set_status(*con, 99, QStringLiteral("added"));  // unknown id: nothing happens
    SQLite::Statement again(*con, "INSERT OR IGNORE INTO form_requests(ts, raw) VALUES ('t', 'b')");
    // exec returns the number of changed rows. Zero shows that the dismissed row stays in the
    // table and blocks the same request from coming back.
    EXPECT_EQ(again.exec(), 0);  // dealt with once, never stored again
    QStringList raws;
    for (const RequestRow& r : requests::pending(*con)) raws << r.raw;
    EXPECT_EQ(raws, QStringList({"a", "c"}));
}

TEST_F(Tables, PhoneLinksFollowTheHostsChoices) {
    auto con = test::open_show_db(path);
    requests::ensure_table(*con);
    const qint64 ada = test::add_singer(*con, "Ada"), bo = test::add_singer(*con, "Bo");
    // The only request row, so the phone_sid query further down needs no filter. It points to Bo
    // while several cases link the phone to Ada, which shows whether linking touches it.
    con->exec("INSERT INTO form_requests(ts, raw, phone, phone_sid) VALUES ('t', 'x', 'P1', " + std::to_string(bo) + ")");
    // Packs a link into one text: "P1:1:0" is phone P1, singer 1, not yet pushed.
    const auto links = [&] { return one(*con, "SELECT group_concat(phone || ':' || singer_id || ':' || pushed) FROM phone_links"); };
    // The inner query sorts because group_concat on its own promises no order, and the expected
    // text has Ada's id before Bo's.
    const auto sent = [&] { return one(*con, "SELECT group_concat(singer_id) FROM (SELECT singer_id FROM phone_history_sent ORDER BY singer_id)"); };
    const auto unlinks = [&] { return one(*con, "SELECT group_concat(phone) FROM phone_unlinks"); };
    const std::string a = std::to_string(ada), b = std::to_string(bo);
    // Puts back the common start of every case: no links or unlinks, a sent mark for both singers,
    // and the request pointing to Bo.
    const auto reset = [&] {
        con->exec("DELETE FROM phone_links; DELETE FROM phone_unlinks; DELETE FROM phone_history_sent;"
                  "INSERT INTO phone_history_sent VALUES (" + a + ", 's'), (" + b + ", 's');"
                  "UPDATE form_requests SET phone_sid=" + b);
    };

    struct Case {
        const char* what;
        std::function<void()> act;
        // The state expected after act, written as the lambdas above return it.
        QString links, sent, unlinks, phone_sid;
    };
    const QString A = QString::number(ada), B = QString::number(bo);
    // A new link starts with pushed 0 and removes the sent mark of the singer it goes to, leaving
    // the request's phone_sid alone. Linking Ada therefore leaves only Bo's mark. Unlinking
    // records the phone in phone_unlinks and clears phone_sid, even if there was no link.
    const Case cases[] = {
        {"link", [&] { requests::link_phone(*con, "P1", ada); }, "P1:" + A + ":0", B, "NULL", B},
        {"same singer keeps pushed",
         [&] {
             // Linking the same pair again must change nothing: pushed stays 1 and both sent marks
             // remain.
             con->exec("INSERT INTO phone_links VALUES ('P1', " + a + ", 1.0, 1)");
             requests::link_phone(*con, "P1", ada);
         },
         "P1:" + A + ":1", A + "," + B, "NULL", B},
        {"moving a phone",
         [&] {
             // Starts with a link to Ada and an old unlink note. Moving the phone to Bo replaces
             // the link, resets pushed to 0, drops Bo's sent mark and removes the note.
             con->exec("INSERT INTO phone_links VALUES ('P1', " + a + ", 1.0, 1); INSERT INTO phone_unlinks VALUES ('P1', 1.0)");
             requests::link_phone(*con, "P1", bo);
         },
         "P1:" + B + ":0", A, "NULL", B},
        {"empty phone",
         [&] {
             requests::link_phone(*con, "", ada);
             requests::unlink_phone(*con, "");
         },
         "NULL", A + "," + B, "NULL", B},
        {"unlink without link", [&] { requests::unlink_phone(*con, "P1"); }, "NULL", A + "," + B, "P1", "NULL"},
        {"double unlink",
         [&] {
             requests::link_phone(*con, "P1", ada);
             requests::unlink_phone(*con, "P1");
             // The second unlink must neither fail nor add a second note. Only Bo's sent mark is
             // left, because linking Ada removed hers.
             requests::unlink_phone(*con, "P1");
         },
         "NULL", B, "P1", "NULL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Has to come before act, since some cases insert rows that would clash with those of the
        // case before.
        reset();
        c.act();
        EXPECT_EQ(links(), c.links);
        EXPECT_EQ(sent(), c.sent);
        EXPECT_EQ(unlinks(), c.unlinks);
        EXPECT_EQ(one(*con, "SELECT phone_sid FROM form_requests"), c.phone_sid);
    }
}

TEST_F(Tables, LinkedSingerPrefersTheLinkAndNeedsALivingSinger) {
    auto con = test::open_show_db(path);
    requests::ensure_table(*con);
    const qint64 ada = test::add_singer(*con, "Ada"), gone = test::add_singer(*con, "Gone");
    requests::link_phone(*con, "P-ada", ada);
    requests::link_phone(*con, "P-gone", gone);
    con->exec("DELETE FROM singers WHERE id=" + std::to_string(gone));  // a link left by a raw delete
    // Builds a request in memory with just the two fields the look-up is tested on; it is never
    // stored.
    const auto rec = [](std::optional<QString> phone, std::optional<qint64> sid) {
        RequestRow r;
        r.phone = std::move(phone);
        r.phone_sid = sid;
        return r;
    };
    struct Case {
        const char* what;
        RequestRow r;
        std::optional<qint64> expected;
    };
    // An existing link decides alone: if its singer is gone the answer is none, even when
    // phone_sid names a living one. phone_sid counts only for a phone without a link, and a
    // request with no phone value ignores it altogether.
    const Case cases[] = {
        {"sheet request", rec(QString(""), std::nullopt), std::nullopt},
        {"no phone field", rec(std::nullopt, ada), std::nullopt},
        {"linked phone", rec(QString("P-ada"), std::nullopt), ada},
        {"link to a deleted singer wins over phone_sid", rec(QString("P-gone"), ada), std::nullopt},
        {"no link, phone_sid of a living singer", rec(QString("P-new"), ada), ada},
        {"no link, phone_sid of a deleted singer", rec(QString("P-new"), gone), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(requests::linked_singer(*con, c.r), c.expected) << c.what;
}

TEST_F(Tables, AReusedSingerIdInheritsNothingOfTheDeletedSinger) {
    auto seed = test::open_show_db(path);
    const qint64 old_id = test::add_singer(*seed, "Old Timer");
    // Closes this connection before ShowDB opens the same file.
    seed.reset();
    {
        db::ShowDB show(path);
        requests::ensure_table(show.con());
        // From here the singer gathers every kind of trace that could outlive it: an alias, a
        // phone link, a sent mark and a request's phone_sid.
        show.remember_alias(QStringLiteral("Oldie"), old_id);
        requests::link_phone(show.con(), "P-old", old_id);
        show.con().exec("INSERT INTO phone_history_sent VALUES (" + std::to_string(old_id) + ", 'sig');"
                        "INSERT INTO form_requests(ts, raw, phone, phone_sid) VALUES ('t', 'r', 'P-old', " +
                        std::to_string(old_id) + ")");
        show.delete_singer(old_id);
        const qint64 fresh = test::add_singer(show.con(), "Newcomer");
        // The whole test rests on this. With a different id the checks below would pass even if
        // the old rows had stayed. SQLite reuses the id because the deleted singer held the
        // highest one.
        ASSERT_EQ(fresh, old_id);  // SQLite gives the last id out again
        RequestRow r;
        r.phone = QStringLiteral("P-old");
        // Left empty so that only a surviving phone link could still lead to a singer.
        r.phone_sid = std::nullopt;
        EXPECT_EQ(requests::linked_singer(show.con(), r), std::nullopt);
        EXPECT_EQ(show.alias_for(QStringLiteral("Oldie")), std::nullopt);
        EXPECT_EQ(one(show.con(), "SELECT phone_sid FROM form_requests"), "NULL");
        EXPECT_EQ(one(show.con(), "SELECT count(*) FROM phone_history_sent"), "0");
        EXPECT_EQ(one(show.con(), "SELECT phone FROM phone_unlinks"), "P-old");  // the web service forgets it
    }
    // A database without the request tables deletes as before.
    const QString bare = path + QStringLiteral(".bare");
    auto con = test::open_show_db(bare);
    const qint64 id = test::add_singer(*con, "Solo");
    con.reset();
    db::ShowDB show(bare);
    // ensure_table was not called for this file, so the delete has to work without the request
    // tables it would otherwise tidy up.
    show.delete_singer(id);
    EXPECT_EQ(one(show.con(), "SELECT count(*) FROM singers"), "0");
}
}  // namespace VELMORA_UNITY_ID
