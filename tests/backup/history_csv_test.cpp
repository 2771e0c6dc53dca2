/*
 * Checks the singer history's CSV export from a single field up to the finished file. Field cases
 * pin the quoting and the guard against formulas, then a small show is exported and compared byte
 * for byte with the expected text. The tests call either _write_history_csv with an open database
 * or export_history_csv, which reads the one at config::DB_PATH(), so that file has to be set up
 * first. The last tests cover failures, which must reach the caller and leave an earlier export
 * untouched.
 */
#include "velmora/backup/history_csv.h"
#include "velmora/config/paths.h"
#include "velmora/base/errors.h"
#include "tests/support/profile.h"
#include "tests/support/show_db.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {

// Opened without text mode, so \r\n is compared as written. A file that can't be opened gives an
// empty array, which never equals an expected export.
QByteArray read_bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The first three bytes are the UTF-8 byte order mark, by which spreadsheet programs recognise the
// encoding.
const QByteArray HEADER = "\xEF\xBB\xBFSinger,Date,Artist,Title,Disc ID,Key,Tempo,File\r\n";

test::HistoryRow row(qint64 singer, const char* sung_at, const char* artist, const char* title,
                     std::optional<qint64> key = 0, std::optional<qint64> tempo = 100) {
    test::HistoryRow r;
    r.singer_id = singer;
    r.sung_at = QString::fromUtf8(sung_at);
    r.artist = QString::fromUtf8(artist);
    r.title = QString::fromUtf8(title);
    r.key = key;
    r.tempo = tempo;
    return r;
}

}  // namespace

// The guard puts an apostrophe before a field whose first character could start a formula; a=b
// passes unchanged. Quoting comes after it, so the apostrophe lands inside the quotes: a leading
// carriage return gives "'\rCR", while a leading tab needs no quotes.
TEST(CsvField, QuotingAndFormulaGuard) {
    struct Case {
        QByteArray in;
        bool guard;
        QByteArray out;
    };
    const Case cases[] = {
        {"plain title", true, "plain title"},
        {"  spaced  ", true, "  spaced  "},
        {"", true, ""},
        {"Hello, Goodbye", true, "\"Hello, Goodbye\""},
        {"Say \"hi\"", true, "\"Say \"\"hi\"\"\""},
        {"two\nlines", true, "\"two\nlines\""},
        {"=1+1", true, "'=1+1"},
        {"+44 20", true, "'+44 20"},
        {"-3", true, "'-3"},
        {"@SUM(A1)", true, "'@SUM(A1)"},
        {"\tTab", true, "'\tTab"},
        {"\rCR", true, "\"'\rCR\""},
        {"=HYPERLINK(\"x\",\"y\")", true, "\"'=HYPERLINK(\"\"x\"\",\"\"y\"\")\""},
        {"a=b", true, "a=b"},
        {"-3", false, "-3"},
    };
    for (const Case& c : cases) EXPECT_EQ(backup::csv_field(c.in, c.guard), c.out) << c.in.toStdString();
}

TEST(HistoryCsv, WritesEveryRowInOrderWithTheFileFormat) {
    const QString db = config::join(test::make_temp_dir(), "show.db");
    auto con = test::open_show_db(db);
    // Added first and in lower case, yet expected after Ann: the order goes by name without regard
    // to case, not by id.
    const qint64 bob = test::add_singer(*con, "bob");
    const qint64 ann = test::add_singer(*con, "Ann");
    const qint64 carl = test::add_singer(*con, "Carl");
    const qint64 gone = test::add_singer(*con, "Gone");
    const qint64 zoe = test::add_singer(*con, "Zoë");
    test::add_singer(*con, "Quiet");  // no history: not listed

    test::add_history(*con, row(bob, "2024-05-03 21:00:00", "Queen", "Under Pressure", -3, 95));
    // A tempo of 0 comes out as 100, as does a missing one; a missing key comes out as 0.
    test::add_history(*con, row(ann, "2024-05-03 22:00:00", "ABBA", "Hello, \"Mamma\"\nMia", 2, 0));
    test::add_history(*con, row(ann, "2024-05-03 20:00:00", "=cmd|' /C calc'!A0", "@SUM(1)", std::nullopt, std::nullopt));
    test::add_history(*con, row(carl, "2024-05-03 20:30:00", "+Plus", "-Minus", 0, 100));
    test::add_history(*con, row(gone, "2024-05-03 19:00:00", "Left", "Out"));
    test::add_history(*con, row(zoe, "2024-05-04 01:00:00", "Björk", "Jóga", 1, 110));
    // Seven history rows are stored in all, and the one whose singer is deleted here isn't
    // exported, which leaves the six expected below.
    con->exec("DELETE FROM singers WHERE name = 'Gone'");
    // NULL texts become empty fields, and the row without a date sorts before Carl's dated one.
    con->exec("INSERT INTO history(singer_id, path, artist, title, discid, key, tempo, sung_at) "
              "VALUES (" + std::to_string(carl) + ", NULL, NULL, NULL, 'SC1234-05', NULL, NULL, NULL)");
    con->exec("UPDATE history SET path = 'C:\\Karaoke\\Queen.zip', discid = 'SF001' WHERE title = 'Under Pressure'");

    const QString out = config::join(test::make_temp_dir(), "singer-history.csv");
    // Longer than the export, so a file merely written over from its start would keep a tail of z.
    test::write_file(out, QByteArray(4096, 'z'));  // replaced completely
    EXPECT_EQ(backup::_write_history_csv(*con, out), 6);
    // Bob's key stays -3 with no apostrophe, while the title -Minus gets one: the guard is for
    // texts, not for the numbers.
    EXPECT_EQ(read_bytes(out),
              HEADER +
                  "Ann,2024-05-03 20:00:00,'=cmd|' /C calc'!A0,'@SUM(1),,0,100,\r\n"
                  "Ann,2024-05-03 22:00:00,ABBA,\"Hello, \"\"Mamma\"\"\nMia\",,2,100,\r\n"
                  "bob,2024-05-03 21:00:00,Queen,Under Pressure,SF001,-3,95,C:\\Karaoke\\Queen.zip\r\n"
                  "Carl,,,,SC1234-05,0,100,\r\n"
                  "Carl,2024-05-03 20:30:00,'+Plus,'-Minus,,0,100,\r\n"
                  "Zo\xC3\xAB,2024-05-04 01:00:00,Bj\xC3\xB6rk,J\xC3\xB3ga,,1,110,\r\n");
}

TEST(HistoryCsv, AnEmptyHistoryGivesTheHeaderOnly) {
    auto con = test::open_show_db(config::DB_PATH());
    test::add_singer(*con, "Ann");
    const QString out = config::join(test::make_temp_dir(), "h.csv");
    EXPECT_EQ(backup::export_history_csv(out), 0);
    EXPECT_EQ(read_bytes(out), HEADER);
}

TEST(HistoryCsv, FailuresReachTheCaller) {
    const QString dir = test::make_temp_dir();
    // Leaves a valid show behind, so the missing folder is the only reason for the export to fail.
    test::open_show_db(config::DB_PATH());
    EXPECT_THROW(backup::export_history_csv(config::join(dir, "missing-folder/h.csv")), OSError);

    SQLite::Database no_tables(config::join(dir, "empty.db").toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    EXPECT_THROW(backup::_write_history_csv(no_tables, config::join(dir, "h.csv")), OperationalError);
}

TEST(HistoryCsv, AFailedExportLeavesTheChosenFileAsItWas) {
    const QString dir = test::make_temp_dir();
    const QString out = config::join(dir, "h.csv");
    // Differs from anything the failed export could write, so even a file cut down to its header
    // would be noticed.
    const QByteArray earlier = HEADER + "Ann,2024-05-01 20:00:00,A,B,,0,100,\r\n";
    test::write_file(out, earlier);
    // A database without a history to read: the export fails after it has begun.
    SQLite::Database(config::DB_PATH().toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE).exec("CREATE TABLE singers(x)");
    EXPECT_THROW(backup::export_history_csv(out), OperationalError);
    EXPECT_EQ(read_bytes(out), earlier);
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{"h.csv"});  // no temporary file left beside it
}
}  // namespace VELMORA_UNITY_ID
