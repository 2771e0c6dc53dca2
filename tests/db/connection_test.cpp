#include "velmora/config/paths.h"
#include "velmora/db/connection.h"
#include "velmora/db/showdb.h"
#include "velmora/db/sql.h"
#include "velmora/base/log.h"
#include "tests/support/posix_locks.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {

// Gives a path and creates no database there; the file appears when a test connects to it or
// writes it.
QString fresh_db(const QString& name = QStringLiteral("show.db")) { return test::make_temp_dir() + QLatin1Char('/') + name; }

// Takes column 0 of each row as text. The statement ends with the function, so outside a
// transaction it leaves no read open that could hold back a checkpoint.
QStringList column(SQLite::Database& con, const char* sql) {
    SQLite::Statement st(con, sql);
    QStringList out;
    while (st.executeStep()) out << db::text(st.getColumn(0));
    return out;
}

QString pragma(SQLite::Database& con, const char* sql) { return column(con, sql).value(0); }

// The log lines of the database module.
QStringList db_log_lines() {
    QStringList out;
    for (const QString& line : test::read_log().split(QLatin1Char('\n')))
        if (line.contains(QLatin1String(" velmora.db: "))) out << line;
    return out;
}

// True while this process holds the file open.
bool file_open_here(const QString& path) {
    // The links in /proc/self/fd show resolved paths, so the file's own path has to be resolved
    // before comparing. canonicalFilePath is empty for a missing file, so call this while the file
    // exists.
    QString target = QFileInfo(path).canonicalFilePath();
    for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files)) {
        if (fd.symLinkTarget() == target) return true;
    }
    return false;
}

// Logging is started and shut down around each test, so a test that reads the log or waits for a
// line in it must use this fixture.
class LoggedTest : public ::testing::Test {
protected:
    void SetUp() override { log::setup_logging(config::LOG_DIR()); }
    void TearDown() override { log::shutdown_logging(); }
};

}  // namespace

TEST(Connect, AppliesTheConnectionRules) {
    QString path = fresh_db();
    auto con = db::connect(path);
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(pragma(*con, "PRAGMA journal_mode"), QStringLiteral("wal"));
    EXPECT_EQ(pragma(*con, "PRAGMA synchronous"), QStringLiteral("2"));  // FULL: a commit is on the disk
    EXPECT_EQ(pragma(*con, "PRAGMA journal_size_limit"), QString::number(db::WAL_SIZE_LIMIT));
    EXPECT_EQ(pragma(*con, "PRAGMA trusted_schema"), QStringLiteral("0"));
    // Passing -1 asks SQLite for the present setting without changing it. The variable starts at
    // -1 so that a call that writes nothing fails the check as well.
    int defensive = -1;
    sqlite3_db_config(con->getHandle(), SQLITE_DBCONFIG_DEFENSIVE, -1, &defensive);
    EXPECT_EQ(defensive, 1);
    EXPECT_TRUE(sqlite3_get_autocommit(con->getHandle()));

    // Defensive mode: a statement cannot rewrite the schema behind SQLite's back.
    db::exec(*con, "CREATE TABLE t(x)");
    db::exec(*con, "PRAGMA writable_schema=ON");
    EXPECT_THROW(db::exec(*con, "UPDATE sqlite_master SET sql='CREATE TABLE t(y)' WHERE name='t'"), DatabaseError);
}

TEST(Connect, FailuresCarrySqliteCodes) {
    // A folder where the file should be cannot be opened.
    QString dir = test::make_temp_dir(QStringLiteral("a-folder"));
    try {
        db::connect(dir);
        FAIL() << "opened a folder";
    } catch (const OperationalError& e) {
        EXPECT_EQ(e.code(), SQLITE_CANTOPEN);
    }
    // A file that is not a database fails on its first pragma.
    QString junk = test::write_file(fresh_db(QStringLiteral("junk.db")), QByteArray(4096, 'x'));
    // SQLite reads the file header lazily, so opening these 4096 bytes of 'x' succeeds and the
    // error comes from the first statement that needs the header.
    try {
        db::connect(junk);
        FAIL() << "opened a file that is not a database";
    } catch (const OperationalError&) {
        FAIL() << "not-a-database is not an operational failure";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.code(), SQLITE_NOTADB);
    }
}

TEST(SqlErrors, KindsFollowThePrimaryCode) {
    auto con = db::connect(fresh_db());
    db::exec(*con, "CREATE TABLE t(x TEXT UNIQUE NOT NULL)");
    db::exec(*con, "INSERT INTO t VALUES (?)", QStringLiteral("a"));
    try {
        db::exec(*con, "INSERT INTO t VALUES (?)", QStringLiteral("a"));
        FAIL();
    } catch (const IntegrityError& e) {
        // The primary code is the low byte of the extended one: SQLITE_CONSTRAINT_UNIQUE is 2067,
        // which is 8 * 256 + 19, and 19 is SQLITE_CONSTRAINT.
        EXPECT_EQ(e.code(), SQLITE_CONSTRAINT);
        EXPECT_EQ(e.extended_code(), SQLITE_CONSTRAINT_UNIQUE);
    }
    try {
        db::exec(*con, "SELECT * FROM missing");
        FAIL();
    } catch (const OperationalError& e) {
        EXPECT_EQ(e.code(), SQLITE_ERROR);
        EXPECT_TRUE(e.message().contains(QLatin1String("no such table")));
    }
    // nullopt is bound as NULL, so here the NOT NULL rule refuses the row and not the UNIQUE one.
    EXPECT_THROW(db::exec(*con, "INSERT INTO t VALUES (?)", std::nullopt), IntegrityError);
}

TEST_F(LoggedTest, InitDbCreatesEveryRoomsSchemaQuietly) {
    QString path = fresh_db();
    db::init_db(path);
    auto con = db::connect(path);
    // Ordered by rowid, the list follows the order of creation, so a new table has to be entered
    // here at its place in that order.
    EXPECT_EQ(column(*con, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY rowid"),
              (QStringList{"songs", "songs_stamp", "singers", "rotation", "queue", "history", "prefs", "bad_files",
                           "state", "singer_aliases", "form_requests", "phone_links", "phone_history_sent",
                           "phone_unlinks", "path_moves", "wanted"}));
    EXPECT_EQ(con->execAndGet("PRAGMA user_version").getInt(), db::SCHEMA_VERSION);
    // Indexes that SQLite makes itself for UNIQUE and PRIMARY KEY have a NULL sql column; the
    // filter leaves just the ones created by name.
    EXPECT_EQ(column(*con, "SELECT name FROM sqlite_master WHERE type='index' AND sql IS NOT NULL ORDER BY rowid"),
              (QStringList{"idx_songs_root", "idx_songs_artist", "idx_songs_path_nocase", "idx_queue_singer",
                           "idx_history_singer", "idx_history_singer_sung", "idx_history_sung"}));
    EXPECT_EQ(column(*con, "SELECT name FROM sqlite_master WHERE type='trigger' ORDER BY rowid"),
              (QStringList{"songs_stamp_insert", "songs_stamp_update", "songs_stamp_delete"}));
    EXPECT_TRUE(db_log_lines().isEmpty()) << test::read_log().toStdString();
}

TEST_F(LoggedTest, EveryChangedSongRowMovesTheSongsStampOnAndNothingElseDoes) {
    QString path = fresh_db();
    db::init_db(path);
    auto con = db::connect(path);
    auto stamp = [&] { return column(*con, "SELECT n FROM songs_stamp").value(0); };
    struct {
        const char* sql;
        const char* after;
    } steps[] = {
        {"INSERT INTO songs(path, root) VALUES ('/a', '/'), ('/b', '/'), ('/c', '/')", "3"},
        {"UPDATE songs SET title = 'x'", "6"},
        {"INSERT INTO state(k, v) VALUES ('queue', '1')", "6"},
        {"INSERT INTO singers(name) VALUES ('Ann')", "6"},
        // The row pushed out counts as well as the row put in.
        {"INSERT OR REPLACE INTO songs(path, root) VALUES ('/a', '/')", "8"},
        {"DELETE FROM songs", "11"},
    };
    EXPECT_EQ(stamp(), "0");
    // The expected values are running totals, so the order of the steps matters. Three inserts
    // give 3, three updates 6, the rows in other tables add nothing, the REPLACE adds one row out
    // and one in for 8, and deleting the three rows left gives 11. SQLite runs delete triggers for
    // a REPLACE only with recursive_triggers on, so mind that setting when changing the triggers
    // or the connection.
    for (const auto& step : steps) {
        con->exec(step.sql);
        EXPECT_EQ(stamp(), step.after) << step.sql;
    }
}

TEST_F(LoggedTest, InitDbAddsWhatIsMissingAndKeepsTheRest) {
    QString path = fresh_db();
    db::init_db(path);
    {
        // The inner block ends this connection before init_db opens the file again. Dropping the
        // table also drops the automatic index of its primary key, which is why three entries are
        // missing later and not two.
        auto con = db::connect(path);
        db::exec(*con, "INSERT INTO singers(name, created) VALUES ('Ann', '2025-01-01 10:00:00')");
        db::exec(*con, "INSERT INTO state(k, v) VALUES ('turn', '3')");
        db::exec(*con, "DROP TABLE singer_aliases");
        db::exec(*con, "DROP INDEX idx_songs_path_nocase");  // a file from before that index
    }
    auto before = [&] {
        auto con = db::connect(path);
        // Joining with || gives NULL as soon as one part is NULL, and automatic indexes have no
        // sql, hence the coalesce. Sorting by name fixes the places of the three new entries
        // checked below.
        return column(*con, "SELECT type || name || coalesce(sql, '') FROM sqlite_master ORDER BY name");
    };
    QStringList schema_without_aliases = before();
    db::init_db(path);
    QStringList schema_after = before();
    // Taking away each entry that was there before leaves the additions. An old entry whose text
    // had changed would stay in the list as a fourth and fail the size check.
    for (const QString& entry : schema_without_aliases) schema_after.removeOne(entry);
    ASSERT_EQ(schema_after.size(), 3);  // the path index, the table and the index of its primary key
    EXPECT_EQ(schema_after[0], QStringLiteral("indexidx_songs_path_nocaseCREATE INDEX idx_songs_path_nocase ON "
                                              "songs(path COLLATE NOCASE)"));
    EXPECT_EQ(schema_after[2], QStringLiteral("indexsqlite_autoindex_singer_aliases_1"));
    EXPECT_TRUE(schema_after[1].startsWith(QLatin1String("tablesinger_aliasesCREATE TABLE singer_aliases")));
    schema_after = before();
    db::init_db(path);
    EXPECT_EQ(before(), schema_after);  // a complete file is left as it is

    auto con = db::connect(path);
    EXPECT_EQ(column(*con, "SELECT name FROM singers"), QStringList{"Ann"});
    EXPECT_EQ(column(*con, "SELECT v FROM state WHERE k='turn'"), QStringList{"3"});
    EXPECT_TRUE(db_log_lines().isEmpty());
}

TEST_F(LoggedTest, InitDbLogsADamagedFileAndGoesOn) {
    QString path = fresh_db();
    {
        // A NULL stored in a column that the schema says is NOT NULL.
        sqlite3* h = nullptr;
        // The raw SQLite call is used because `db::connect` turns defensive mode on, which would
        // refuse the edit of sqlite_master. The NULLs go in first, while the column still allows
        // them.
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &h), SQLITE_OK);
        const char* sql =
            "CREATE TABLE t(x TEXT); INSERT INTO t VALUES (NULL); INSERT INTO t VALUES (NULL);"
            "PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql='CREATE TABLE t(x TEXT NOT NULL)' WHERE name='t';";
        ASSERT_EQ(sqlite3_exec(h, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(h);
    }
    EXPECT_NO_THROW(db::init_db(path));
    QStringList lines = db_log_lines();
    // Two rows break the rule, yet one line is expected, with the message in it once.
    ASSERT_EQ(lines.size(), 1) << test::read_log().toStdString();
    EXPECT_TRUE(lines[0].contains(QLatin1String(" ERROR [")));
    EXPECT_TRUE(lines[0].endsWith(QLatin1String("velmora.db: Database integrity check reported: NULL value in t.x")))
        << lines[0].toStdString();
}

TEST(InitDb, NotADatabaseFailsAndClosesItsConnection) {
    // The text is 26 bytes long, 5200 in all. It must not be empty, since SQLite takes a file of
    // zero bytes for a new database.
    QString path = test::write_file(fresh_db(), QByteArray("this is not an SQLite file").repeated(200));
    EXPECT_THROW(db::init_db(path), DatabaseError);
    // The exception leaves init_db after the file was opened, so this checks that the connection
    // is released on that path too.
    EXPECT_FALSE(file_open_here(path));
}

TEST(Schema, NamesAreUniqueWithoutRegardToAsciiCase) {
    QString path = fresh_db();
    db::init_db(path);
    auto con = db::connect(path);
    const char* add_singer = "INSERT INTO singers(name) VALUES (?)";
    const char* add_alias = "INSERT INTO singer_aliases(alias, singer_id) VALUES (?, 1)";
    // Singers must come before aliases: Jerry is the first row and gets id 1, which the aliases
    // and the rotation rows below refer to.
    for (const char* sql : {add_singer, add_alias}) {
        db::exec(*con, sql, QStringLiteral("Jerry"));
        EXPECT_THROW(db::exec(*con, sql, QStringLiteral("JERRY")), IntegrityError) << sql;
        // SQLite's NOCASE folds just the 26 ASCII letters, so the capital and the small accented
        // letter count as different names and both rows fit.
        db::exec(*con, sql, QString::fromUtf8("\u00c9mile"));
        EXPECT_NO_THROW(db::exec(*con, sql, QString::fromUtf8("\u00e9mile"))) << sql;
    }
    db::exec(*con, "INSERT INTO rotation(pos, singer_id) VALUES (0, 1)");
    EXPECT_THROW(db::exec(*con, "INSERT INTO rotation(pos, singer_id) VALUES (1, 1)"), IntegrityError);
}

TEST(Transaction, CommitsOrRollsBack) {
    auto con = db::connect(fresh_db());
    db::exec(*con, "CREATE TABLE t(x INTEGER UNIQUE)");
    {
        db::Transaction tx(*con);
        db::exec(*con, "INSERT INTO t VALUES (1)");
        tx.commit();
    }
    {
        // No commit is called, so the destructor at the end of the block has to take the 2 back.
        db::Transaction tx(*con);
        db::exec(*con, "INSERT INTO t VALUES (2)");
    }  // left uncommitted
    try {
        db::Transaction tx(*con);
        db::exec(*con, "INSERT INTO t VALUES (3)");
        // SQLite undoes the failed statement alone and keeps the transaction open. The 3
        // disappears because the exception destroys `tx` before the commit is reached.
        db::exec(*con, "INSERT INTO t VALUES (1)");  // fails
        tx.commit();
    } catch (const IntegrityError&) {
    }
    EXPECT_EQ(column(*con, "SELECT x FROM t ORDER BY x"), QStringList{"1"});
    EXPECT_TRUE(sqlite3_get_autocommit(con->getHandle()));  // nothing left open
}

TEST(Transaction, InsideAnotherItIsASavepointOfIt) {
    auto con = db::connect(fresh_db());
    db::exec(*con, "CREATE TABLE t(x INTEGER UNIQUE)");
    {
        db::Transaction outer(*con);
        db::exec(*con, "INSERT INTO t VALUES (1)");
        try {
            // The failure rolls back to the start of the inner transaction: the 2 is undone, while
            // the outer 1 stays and the outer transaction can go on to take the 3.
            db::Transaction inner(*con);
            db::exec(*con, "INSERT INTO t VALUES (2)");
            db::exec(*con, "INSERT INTO t VALUES (1)");  // fails: only the inner part goes back
            inner.commit();
        } catch (const IntegrityError&) {
        }
        {
            db::Transaction inner(*con);
            db::exec(*con, "INSERT INTO t VALUES (3)");
            inner.commit();
        }
        EXPECT_FALSE(sqlite3_get_autocommit(con->getHandle()));  // still the outer one
        outer.commit();
    }
    EXPECT_EQ(column(*con, "SELECT x FROM t ORDER BY x"), (QStringList{"1", "3"}));
    {
        db::Transaction outer(*con);
        // Locals are destroyed in reverse order, so the inner one ends first, as nesting requires.
        // Its commit just folds the 4 into the outer transaction, which then rolls back.
        db::Transaction inner(*con);
        db::exec(*con, "INSERT INTO t VALUES (4)");
        inner.commit();
    }  // the outer one is left uncommitted: the inner part goes with it
    EXPECT_EQ(column(*con, "SELECT x FROM t ORDER BY x"), (QStringList{"1", "3"}));
    EXPECT_TRUE(sqlite3_get_autocommit(con->getHandle()));
}

// A GUI connection's commit that leaves the log long asks the checkpoint thread for the copy:
// first while a reader's snapshot keeps the new pages in the log, then once it has gone, after
// which the log starts over instead of growing.
TEST_F(LoggedTest, GuiCommitsLeaveTheirCheckpointsToAWorker) {
    const QString path = fresh_db();
    auto con = db::connect(path);
    db::tune_for_gui(*con, 16);
    db::exec(*con, "CREATE TABLE t(x)");
    auto reader = db::connect(path);
    // A plain BEGIN takes no snapshot yet; the SELECT after it does. Without that read the reader
    // would hold nothing back and the first checkpoint could copy the whole log.
    db::exec(*reader, "BEGIN");
    EXPECT_EQ(pragma(*reader, "SELECT count(*) FROM t"), QStringLiteral("0"));

    // The checkpoint lines from `mark` on, as (thread, pages copied, pages in the log).
    static const QRegularExpression line(QStringLiteral(R"(\[([^\]]+)\] velmora\.db: Checkpoint of .*: (-?\d+) of (-?\d+) log pages)"));
    // Each line gives three strings: thread name, pages copied, pages in the log. The pattern
    // allows a minus sign because SQLite reports -1 for counts it cannot give.
    auto checkpoints = [](const test::LogMark& mark) {
        QList<QStringList> out;
        for (auto it = line.globalMatch(mark.text()); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            out.append({m.captured(1), m.captured(2), m.captured(3)});
        }
        return out;
    };
    // The rows go in as one transaction, so there is one commit for each call. At SQLite's default
    // page size of 4096 bytes two such rows fit on a page, so 100 rows fill about 50 pages, well
    // above 16.
    auto write = [&](int rows) {
        db::exec(*con, "BEGIN");
        for (int i = 0; i < rows; ++i) db::exec(*con, "INSERT INTO t VALUES (randomblob(2000))");
        db::exec(*con, "COMMIT");
    };

    // The mark is taken before the write, so lines logged earlier don't count. The copy runs on
    // another thread, so the test has to wait for its line.
    const test::LogMark held;
    write(100);
    ASSERT_TRUE(test::wait_until([&] { return !checkpoints(held).isEmpty(); }));
    QStringList first = checkpoints(held).first();
    EXPECT_EQ(first[0], QStringLiteral("db-checkpoint"));
    EXPECT_GE(first[2].toInt(), 16);
    EXPECT_LT(first[1].toInt(), first[2].toInt()) << "the reader's snapshot keeps the new pages in the log";

    db::exec(*reader, "COMMIT");
    const test::LogMark freed;
    // The reader has let go, but nothing copies the log until another commit asks for it. One row
    // is enough, as the log is still long from the first write.
    write(1);
    ASSERT_TRUE(test::wait_until([&] { return !checkpoints(freed).isEmpty(); }));
    QStringList second = checkpoints(freed).first();
    EXPECT_EQ(second[0], QStringLiteral("db-checkpoint"));
    EXPECT_EQ(second[1], second[2]) << "every page copied";
    EXPECT_EQ(pragma(*reader, "SELECT count(*) FROM t"), QStringLiteral("101"));

    // Copied whole, the log is written again from its start.
    const qint64 wal_size = QFileInfo(path + QStringLiteral("-wal")).size();
    // SQLite doesn't shrink the log file when it starts over, so an equal size means the new pages
    // overwrote old ones. Appending them would have made the file longer.
    write(1);
    EXPECT_EQ(QFileInfo(path + QStringLiteral("-wal")).size(), wal_size);
}

TEST(StoredTime, LocalTimeWithZeroPadding) {
    // The 999 milliseconds are cut off, not rounded up to 09:05:04.
    EXPECT_EQ(db::stored_time(QDateTime(QDate(2025, 3, 7), QTime(9, 5, 3, 999))), QStringLiteral("2025-03-07 09:05:03"));
    QString now = db::now_str();
    EXPECT_EQ(now.size(), 19);
    EXPECT_TRUE(QDateTime::fromString(now, QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid());
}

TEST(ShowDBTest, OpensItsOwnConnectionOnly) {
    QString path = fresh_db();
    db::ShowDB show(path);
    EXPECT_EQ(pragma(show.con(), "PRAGMA journal_mode"), QStringLiteral("wal"));
    // Opening a ShowDB creates no tables; a caller that needs them has to run `init_db` or
    // `prepare_db` on the file first.
    EXPECT_EQ(pragma(show.con(), "SELECT count(*) FROM sqlite_master"), QStringLiteral("0"));  // no schema
    EXPECT_THROW(db::ShowDB(test::make_temp_dir(QStringLiteral("folder"))), OperationalError);
}

// At start the day's copy has the database open while the show prepares it: making the files
// owner-only must not drop the locks that copy's connection holds, or the next outside reader
// takes itself for the last user and deletes the log the show writes into.
TEST(PrepareDb, KeepsTheLocksOfAConnectionOpenOnTheFile) {
    const QString path = fresh_db();
    db::prepare_db(path);
    auto other = db::connect(path);
    // The write brings the -wal and -shm files into being, and the open connection holds its locks
    // from here on.
    other->exec("INSERT INTO singers(name) VALUES ('Ana')");
    ASSERT_GT(test::posix_locks(::getpid(), path), 0);
    // The empty suffix stands for the database itself. Loosening the modes gives the second
    // `prepare_db` something to change while `other` is open.
    for (const char* file : {"", "-wal", "-shm"}) ::chmod(QFile::encodeName(path + QLatin1String(file)).constData(), 0644);

    db::prepare_db(path);
    // POSIX drops a process's locks on a file as soon as the process closes any descriptor of it,
    // even one opened separately. Code that opens and closes the file just to change its mode
    // would therefore bring this count to 0.
    EXPECT_GT(test::posix_locks(::getpid(), path), 0);
    for (const char* file : {"", "-wal", "-shm"}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path + QLatin1String(file)).constData(), &st), 0) << file;
        // The mask removes the file type: a regular file with mode 0100600 leaves 0600.
        EXPECT_EQ(st.st_mode & 07777, 0600u) << file;
    }

    // Another process reads and closes: it is not the last user, so the log stays.
    QProcess outside;
    // Needs the sqlite3 command on the machine. It must be another process, because locks of this
    // type don't conflict within one.
    outside.start(QStringLiteral("sqlite3"), {path, QStringLiteral("SELECT COUNT(*) FROM singers")});
    ASSERT_TRUE(outside.waitForFinished(30000));
    EXPECT_EQ(outside.readAllStandardOutput().trimmed(), "1");
    EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral("-wal")));
    other->exec("INSERT INTO singers(name) VALUES ('Bo')");
    outside.start(QStringLiteral("sqlite3"), {path, QStringLiteral("SELECT COUNT(*) FROM singers")});
    ASSERT_TRUE(outside.waitForFinished(30000));
    // The row written after the first outside reader left is visible to the second, so both sides
    // still use the same log.
    EXPECT_EQ(outside.readAllStandardOutput().trimmed(), "2");
}

}  // namespace VELMORA_UNITY_ID
