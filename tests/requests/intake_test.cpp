/*
 * Checks how sign-up sheet rows become stored song requests, in the order the program takes them:
 * prepare_new picks the rows that are new and recent enough and splits each into name, query and
 * note, store_new writes those not stored yet, and import_new runs both while keeping the count of
 * rows seen in the settings. The count drives what comes next: -1 stands for a sheet not read
 * before, and a number says how many leading rows to pass over. The tests share an in-memory song
 * library and a fixed clock, so the age limits can be tested to the minute.
 */
#include "velmora/requests/intake.h"

#include "tests/support/gtest_qt.h"
#include "tests/support/profile.h"
#include "tests/support/songs.h"
#include "velmora/base/errors.h"
#include "velmora/config/settings.h"
#include "velmora/requests/tables.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <limits>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using requests::PreparedRequest;
using requests::SignupRow;

namespace {

QString u8(const char* s) { return QString::fromUtf8(s); }

// The moment every test runs at: 4 March 2025, 21:00:00 local time.
const QDateTime NOW(QDate(2025, 3, 4), QTime(21, 0, 0));

// Counts back from NOW, so stamp(240) is "3/4/2025 17:00:00" and a negative argument gives a time
// in the future. The format has no leading zeros in month, day or hour.
QString stamp(int minutes_ago) { return NOW.addSecs(-60LL * minutes_ago).toString(QStringLiteral("M/d/yyyy H:mm:ss")); }

// Builds a row answered in the one-box form: the separate name, title and artist fields stay
// empty, so the whole reading has to come from `combined`.
SignupRow row(const QString& ts, const char* combined, const char* note = "") {
    SignupRow r;
    r.ts = ts;
    r.combined = u8(combined);
    r.note = u8(note);
    return r;
}

// Keeps the order of the prepared requests, so a comparison with the result checks the order as
// well as the choice of rows.
QStringList combined_of(const QList<PreparedRequest>& ps) {
    QStringList out;
    for (const PreparedRequest& p : ps) out << p.raw;
    return out;
}

int count(SQLite::Database& con, const char* sql) { return con.execAndGet(sql).getInt(); }

class Intake : public ::testing::Test {
protected:
    void SetUp() override {
        con = test::make_song_db();
        test::insert_songs(*con, {test::Song{u8("Juno Reed"), u8("Wagon Wheel"), {}, {}, u8("/k/Juno Reed - Wagon Wheel.cdg"), 200.0},
                                  test::Song{u8("Amber Ridge"), u8("Porchlight Waltz"), {}, {}, u8("/k/Amber Ridge - Porchlight Waltz.cdg"), 200.0}});
    }
    // The second value is the number of rows in the sheet, counting those left out, and is meant
    // to be passed back as `seen` on the next call.
    std::pair<QList<PreparedRequest>, int> prepare(qint64 seen, const QList<SignupRow>& rows) {
        return requests::prepare_new(*con, seen, rows, {}, NOW);
    }
    std::unique_ptr<SQLite::Database> con;
    // A connection with no library: any lookup through it fails.
    SQLite::Database no_library{":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE};
};

}  // namespace

TEST_F(Intake, FirstConnectTakesOnlyTheLastThreeHours) {
    // The limit is inclusive: 180 minutes back is 18:00:00 and stays, 181 minutes is 17:59:00 and
    // goes. A stamp that can't be read is left out on a first connect, while one in the future is
    // kept.
    const QList<SignupRow> rows = {
        row(stamp(240), "A - Wagon Wheel"),       // 4 hours ago
        row(stamp(120), "B - Wagon Wheel"),       // 2 hours ago
        row(u8("soon"), "C - Wagon Wheel"),       // unreadable
        row(stamp(180), "D - Wagon Wheel"),       // exactly at the cutoff
        row(stamp(181), "E - Wagon Wheel"),
        row(stamp(-60), "F - Wagon Wheel"),       // in the future
    };
    const auto [prepared, n] = prepare(-1, rows);
    // All six rows count as seen although three were taken; otherwise a later run would look at
    // the rejected ones again.
    EXPECT_EQ(n, 6);
    EXPECT_EQ(combined_of(prepared), (QStringList{"B - Wagon Wheel", "D - Wagon Wheel", "F - Wagon Wheel"}));
}

TEST_F(Intake, LaterRunsTakeNewRowsUnlessStale) {
    // With two rows seen, reading starts at C. The limit is now eight hours, again inclusive: F at
    // 13:00:00 stays and C at 12:00:00 goes. D shows that a row with an empty stamp isn't held
    // back here.
    const QList<SignupRow> rows = {
        row(stamp(1), "A - Wagon Wheel"),         // seen already
        row(stamp(1), "B - Wagon Wheel"),         // seen already
        row(stamp(9 * 60), "C - Wagon Wheel"),    // 9 hours ago
        row(QString(), "D - Wagon Wheel"),        // no stamp: taken
        row(stamp(1), "E - Wagon Wheel"),
        row(stamp(8 * 60), "F - Wagon Wheel"),    // exactly at the cutoff
    };
    const auto [prepared, n] = prepare(2, rows);
    EXPECT_EQ(n, 6);
    EXPECT_EQ(combined_of(prepared), (QStringList{"D - Wagon Wheel", "E - Wagon Wheel", "F - Wagon Wheel"}));

    // Nothing new, a shrunk sheet and an empty one look at no row: no library is needed.
    struct Case {
        qint64 seen;
        int rows;
        int n;
    };
    // Each case gives the count seen, the rows now in the sheet and the count expected back. In
    // {7, 5, 5} the sheet has shrunk, so the count drops to 5 and rows added afterwards will be
    // noticed.
    for (const Case& c : {Case{6, 6, 6}, Case{7, 5, 5}, Case{-1, 0, 0}, Case{0, 0, 0}}) {
        const auto [none, count] = requests::prepare_new(no_library, c.seen, rows.mid(0, c.rows), {}, NOW);
        EXPECT_TRUE(none.isEmpty()) << c.seen;
        EXPECT_EQ(count, c.n) << c.seen;
    }
    // Only old rows on the first connect: still no lookup.
    EXPECT_EQ(requests::prepare_new(no_library, -1, rows.mid(2, 1), {}, NOW).second, 1);
    // A row to read needs the library: its failure reaches the caller.
    EXPECT_ANY_THROW(requests::prepare_new(no_library, 3, rows.mid(0, 5), {}, NOW));
}

TEST_F(Intake, RawTextAndKeyChanges) {
    SignupRow separate;
    separate.ts = stamp(5);
    separate.name = u8("Sam");
    separate.title = u8("Wagon Wheel");
    // With both the one box and the separate fields filled in, the raw text joins them all, giving
    // "Sam - Wagon Wheel - Sam - Wagon Wheel", but name and query come out as for the separate
    // fields alone.
    SignupRow both = separate;
    both.combined = u8("Sam - Wagon Wheel");
    SignupRow blank;
    blank.ts = stamp(5);
    SignupRow name_key = separate;
    name_key.name = u8("Sam down 2");
    // The note already asks for a key, so "down 2" must stay in the name instead of adding a
    // second, conflicting key to the note.
    SignupRow name_key_noted = name_key;
    name_key_noted.note = u8("up 1");
    SignupRow title_key = separate;
    title_key.title = u8("Wagon Wheel (down 2)");
    title_key.note = u8("thanks");

    const QList<SignupRow> rows = {separate, both, blank, row(stamp(5), "Sam - Wagon Wheel -2"),
                                   row(stamp(5), "Wagon Wheel - Sam \u20131", "duet"), name_key, name_key_noted, title_key};
    // A copy to compare with at the end: preparing must leave the caller's rows as they were.
    const QList<SignupRow> before = rows;
    const QList<PreparedRequest> got = prepare(-1, rows).first;
    // Same order as `rows`, with the fields ts, raw, name, query and note. The raw text keeps the
    // key as typed, en dash included, while the note gets it with a plain hyphen: "duet" becomes
    // "duet (-1)".
    const QList<PreparedRequest> expected = {
        {stamp(5), "Sam - Wagon Wheel", "Sam", "Wagon Wheel", ""},
        {stamp(5), "Sam - Wagon Wheel - Sam - Wagon Wheel", "Sam", "Wagon Wheel", ""},
        {stamp(5), "", "", "", ""},
        {stamp(5), "Sam - Wagon Wheel -2", "Sam", "Wagon Wheel", "-2"},
        {stamp(5), u8("Wagon Wheel - Sam \u20131"), "Sam", "Wagon Wheel", "duet (-1)"},
        {stamp(5), "Sam down 2 - Wagon Wheel", "Sam", "Wagon Wheel", "down 2"},
        {stamp(5), "Sam down 2 - Wagon Wheel", "Sam down 2", "Wagon Wheel", "up 1"},
        {stamp(5), "Sam - Wagon Wheel (down 2)", "Sam", "Wagon Wheel", "thanks (down 2)"},
    };
    // Fatal on purpose, since the loop below indexes both lists by the same number.
    ASSERT_EQ(got.size(), expected.size());
    for (qsizetype i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].raw, expected[i].raw) << i;
        EXPECT_EQ(got[i].name, expected[i].name) << i;
        EXPECT_EQ(got[i].query, expected[i].query) << i;
        EXPECT_EQ(got[i].note, expected[i].note) << i;
        EXPECT_EQ(got[i].ts, expected[i].ts) << i;
    }
    EXPECT_EQ(rows, before);
}

TEST_F(Intake, StoredOnceByTimeStampAndAnswers) {
    // The first two differ in the note alone, which isn't part of what makes a request the same,
    // so the earlier one is stored and the later one dropped.
    const QList<PreparedRequest> batch = {
        {"1/1/2025 10:00:00", "Sam - Wagon Wheel", "Sam", "Wagon Wheel", "first"},
        {"1/1/2025 10:00:00", "Sam - Wagon Wheel", "Sam", "Wagon Wheel", "second"},
        {"1/1/2025 10:01:00", "Kim - Porchlight Waltz", "Kim", "Porchlight Waltz", ""},
    };
    EXPECT_EQ(requests::store_new(*con, {}), 0);  // the tables are made all the same
    // This query would throw if the table were missing, so it also proves that storing an empty
    // batch created it.
    EXPECT_EQ(count(*con, "SELECT COUNT(*) FROM form_requests"), 0);
    EXPECT_EQ(requests::store_new(*con, batch), 2);
    EXPECT_EQ(requests::store_new(*con, batch), 0);
    const QList<requests::RequestRow> waiting = requests::pending(*con);
    ASSERT_EQ(waiting.size(), 2);
    EXPECT_EQ(waiting[0].note, "first");
    EXPECT_EQ(waiting[0].status, "new");
    EXPECT_EQ(waiting[1].name, "Kim");
    EXPECT_EQ(waiting[1].phone, QString(""));
    ASSERT_TRUE(waiting[0].got_at.has_value());
    // got_at is in seconds since the epoch and comes from the real clock, not from NOW; a minute
    // of slack allows for a slow run.
    EXPECT_NEAR(*waiting[0].got_at, double(QDateTime::currentMSecsSinceEpoch()) / 1000.0, 60.0);
    // A request dealt with is never stored again.
    requests::set_status(*con, waiting[0].id, QStringLiteral("dismissed"));
    EXPECT_EQ(requests::store_new(*con, batch.mid(0, 1)), 0);
}

TEST_F(Intake, ImportKeepsTheCountInMemoryOnly) {
    const QString dir = test::make_temp_dir(QStringLiteral("import"));
    const QString path = dir + QStringLiteral("/settings.json");
    // The file holds no count of rows seen, so the first import below acts as a first connect.
    test::write_file(path, "{\n  \"requests_url\": \"https://example.invalid/sheet\"\n}");
    const QByteArray before = test::read_text(path).toUtf8();
    config::Settings settings(path);
    const QList<SignupRow> rows = {row(stamp(240), "A - Wagon Wheel"), row(stamp(10), "B - Wagon Wheel"),
                                   row(stamp(5), "C - Porchlight Waltz")};
    // The result is the number of requests stored: A is four hours old and is passed over, yet the
    // count in the settings still becomes 3.
    EXPECT_EQ(requests::import_new(*con, settings, rows, {}, NOW), 2);
    EXPECT_EQ(settings.get("requests_rows_seen"), json::Json(3));
    EXPECT_EQ(test::read_text(path).toUtf8(), before);
    EXPECT_EQ(count(*con, "SELECT COUNT(*) FROM form_requests"), 2);

    // A later poll with one more row takes only that one.
    const QList<SignupRow> more = rows + QList<SignupRow>{row(stamp(1), "D - Wagon Wheel")};
    EXPECT_EQ(requests::import_new(*con, settings, more, {}, NOW), 1);
    EXPECT_EQ(settings.get("requests_rows_seen"), json::Json(4));

    // A count that reads as no number is none counted yet: the poll connects afresh, and the
    // rows already taken in are not taken twice.
    settings.set("requests_rows_seen", "three");
    // B, C and D are recent enough to be prepared again, but their stamps and answers are already
    // stored, so nothing is added and the total stays at 3.
    EXPECT_EQ(requests::import_new(*con, settings, more, {}, NOW), 0);
    EXPECT_EQ(settings.get("requests_rows_seen"), json::Json(4));
    EXPECT_EQ(count(*con, "SELECT COUNT(*) FROM form_requests"), 3);
}

}  // namespace VELMORA_UNITY_ID
