#include "velmora/backup/archive.h"
#include "velmora/backup/machine.h"
#include "velmora/backup/restore.h"
#include "velmora/config/paths.h"
#include "velmora/config/settings.h"
#include "velmora/db/connection.h"
#include "velmora/db/schema.h"
#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "tests/support/posix_locks.h"
#include "tests/support/profile.h"
#include "tests/support/show_db.h"
#include "tests/support/special_files.h"
#include "velmora/backup/leftovers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <zip.h>

#include <unistd.h>

#include <functional>
#include <utility>
#include <vector>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {

const QString NOT_A_ZIP_BACKUP = "That .zip isn't a Velmora Host backup.";
const QString NOT_A_BACKUP = "That file isn't a Velmora Host backup (or it's damaged).";
const QString DAMAGED = "That backup looks damaged, so it wasn't used.";

QByteArray read_bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A closed show database file with the given number of singers, each with `songs` songs.
QString make_show_file(const QString& path, int singers, int songs) {
    auto con = test::open_show_db(path);
    for (int s = 0; s < singers; ++s) {
        qint64 id = test::add_singer(*con, QStringLiteral("Singer %1").arg(s));
        for (int i = 0; i < songs; ++i) test::add_song(*con, id);
    }
    return path;
}

// A show database whose pages no longer all belong to a table: the quick check fails while
// every remaining table still reads.
QString make_damaged_file(const QString& path, bool with_singers) {
    SQLite::Database con(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    if (with_singers) con.exec("CREATE TABLE singers(id INTEGER PRIMARY KEY, name TEXT)");
    con.exec("CREATE TABLE history(id INTEGER PRIMARY KEY, singer_id INT);"
             "CREATE TABLE junk(x);"
             "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM c WHERE i<500) "
             "INSERT INTO junk SELECT randomblob(100) FROM c;"
             "PRAGMA writable_schema=ON;"
             "DELETE FROM sqlite_master WHERE name='junk';");
    return path;
}

// A show database with two singers and `sql` run on it.
QString make_show_with(const QString& path, const char* sql) {
    make_show_file(path, 2, 1);
    SQLite::Database(path.toStdString(), SQLite::OPEN_READWRITE).exec(sql);
    return path;
}

using Members = std::vector<std::pair<const char*, QByteArray>>;

QString make_zip(const QString& path, const Members& members, zip_int32_t method = ZIP_CM_DEFLATE) {
    int code = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    EXPECT_NE(z, nullptr);
    for (const auto& [name, data] : members) {
        zip_source_t* src = zip_source_buffer(z, data.constData(), zip_uint64_t(data.size()), 0);
        zip_int64_t i = zip_file_add(z, name, src, ZIP_FL_ENC_UTF_8);
        zip_set_file_compression(z, zip_uint64_t(i), method, 0);
    }
    EXPECT_EQ(zip_close(z), 0);
    return path;
}

class Restore : public ::testing::Test {
protected:
    void SetUp() override {
        log::setup_logging(config::LOG_DIR());
        backup::set_clock([] { return QDateTime(QDate(2025, 3, 14), QTime(21, 30, 5)); });
        dir = test::make_temp_dir("restore");
    }
    void TearDown() override { log::shutdown_logging(); }
    QString file(const QString& name) const { return config::join(dir, name); }
    // No check copy, nor any side file of one, is left behind.
    void expect_no_check_copy() const {
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            EXPECT_FALSE(QFileInfo::exists(backup::restore_check_path() + suffix)) << suffix;
    }
    QString dir;
};

}  // namespace

TEST_F(Restore, StageRefusesWhatIsNotAHealthyShowDatabase) {
    const QByteArray show = read_bytes(make_show_file(file("show.db"), 2, 1));
    const QByteArray damaged = read_bytes(make_damaged_file(file("damaged.db"), true));
    struct Case {
        QString name;
        std::function<void(const QString&)> make;
        QString message;
    };
    const std::vector<Case> cases = {
        {"other.zip", [](const QString& p) { make_zip(p, {{"notes.txt", "hello"}}); }, NOT_A_ZIP_BACKUP},
        {"nested.zip", [&](const QString& p) { make_zip(p, {{"backup/velmorahost.db", show}}); }, NOT_A_ZIP_BACKUP},
        {"history.zip", [](const QString& p) { make_zip(p, {{"singer-history.csv", "Singer\r\n"}}); }, NOT_A_ZIP_BACKUP},
        {"notes.txt", [](const QString& p) { test::write_file(p, "Just some notes, not a database."); }, NOT_A_BACKUP},
        {"empty.db", [](const QString& p) { test::write_file(p, ""); }, NOT_A_BACKUP},
        {"other-program.db",
         [](const QString& p) {
             SQLite::Database(p.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE).exec("CREATE TABLE songs(x)");
         },
         NOT_A_BACKUP},
        {"damaged-no-singers.db", [](const QString& p) { make_damaged_file(p, false); }, NOT_A_BACKUP},
        {"damaged.db", [](const QString&) {}, DAMAGED},
        {"damaged.zip", [&](const QString& p) { make_zip(p, {{"velmorahost.db", damaged}}); }, DAMAGED},
        // Objects the program never makes would act inside the live database once restored.
        {"trigger.db",
         [](const QString& p) {
             make_show_with(p, "CREATE TRIGGER wipe AFTER INSERT ON history BEGIN DELETE FROM history; "
                               "DELETE FROM singers; END");
         },
         DAMAGED},
        {"trigger.zip",
         [&](const QString& p) {
             const QString db = make_show_with(file("t.db"), "CREATE TRIGGER songs_gone AFTER DELETE ON songs BEGIN "
                                                             "DELETE FROM queue; END");
             make_zip(p, {{"velmorahost.db", read_bytes(db)}});
         },
         DAMAGED},
        {"own-trigger-name.db",
         [](const QString& p) {
             make_show_with(p, "DROP TRIGGER songs_stamp_delete; CREATE TRIGGER songs_stamp_delete AFTER DELETE ON "
                               "songs BEGIN DELETE FROM history; END");
         },
         DAMAGED},
        {"endless-view.db",
         [](const QString& p) {
             make_show_with(p, "DROP TABLE singers; CREATE VIEW singers AS WITH RECURSIVE n(i) AS "
                               "(SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT i AS id FROM n");
         },
         DAMAGED},
        {"extra-view.db", [](const QString& p) { make_show_with(p, "CREATE VIEW everyone AS SELECT * FROM singers"); },
         DAMAGED},
        {"extra-table.db", [](const QString& p) { make_show_with(p, "CREATE TABLE extra(x)"); }, DAMAGED},
        {"extra-index.db", [](const QString& p) { make_show_with(p, "CREATE INDEX extra ON singers(name)"); }, DAMAGED},
        {"virtual-table.db",
         [](const QString& p) { make_show_with(p, "DROP TABLE bad_files; CREATE VIRTUAL TABLE bad_files USING fts5(path)"); },
         DAMAGED},
        {"index-as-table.db",
         [](const QString& p) { make_show_with(p, "DROP INDEX idx_songs_root; CREATE TABLE idx_songs_root(x)"); }, DAMAGED},
        {"own-index-name-elsewhere.db",
         [](const QString& p) { make_show_with(p, "DROP INDEX idx_songs_root; CREATE INDEX idx_songs_root ON wanted(norm)"); },
         DAMAGED},
        {"own-table-as-view.db",
         [](const QString& p) { make_show_with(p, "DROP TABLE path_moves; CREATE VIEW path_moves AS SELECT * FROM songs"); },
         DAMAGED},
    };

    backup::stage_restore(make_show_file(file("earlier.db"), 1, 1));
    const QByteArray earlier = read_bytes(backup::staged_restore_path());
    ASSERT_FALSE(earlier.isEmpty());

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString path = file(c.name);
        c.make(path);
        test::write_file(backup::restore_check_path(), "left over from an interrupted run");
        try {
            backup::stage_restore(path);
            ADD_FAILURE() << "accepted";
        } catch (const UserError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
        expect_no_check_copy();
        EXPECT_EQ(read_bytes(backup::staged_restore_path()), earlier);
        EXPECT_FALSE(QFileInfo::exists(backup::PENDING_RESTORE()));
    }
}

// The host may pick the show's own database (or its log) as the backup: it is read through
// SQLite only, so the show's connection keeps its locks.
TEST_F(Restore, StagingTheLiveDatabaseKeepsItsLocks) {
    for (const char* side : {"", "-wal", "-shm"}) QFile::remove(config::DB_PATH() + QLatin1String(side));
    make_show_file(config::DB_PATH(), 3, 1);
    auto live = db::connect(config::DB_PATH());
    live->exec("INSERT INTO singers(name) VALUES ('Late')");
    ASSERT_GT(test::posix_locks(::getpid(), config::DB_PATH()), 0);

    EXPECT_EQ(backup::stage_restore(config::DB_PATH()), (backup::Counts{4, 3}));
    try {
        backup::stage_restore(config::DB_PATH() + QStringLiteral("-wal"));
        ADD_FAILURE() << "the log was taken for a backup";
    } catch (const UserError& e) {
        EXPECT_EQ(e.message(), NOT_A_BACKUP);
    }
    EXPECT_GT(test::posix_locks(::getpid(), config::DB_PATH()), 0);
    expect_no_check_copy();
    live.reset();
    for (const char* side : {"", "-wal", "-shm"}) QFile::remove(config::DB_PATH() + QLatin1String(side));
    QFile::remove(backup::staged_restore_path());
}

TEST_F(Restore, StageLetsArchiveAndFileErrorsThrough) {
    // A stored member whose bytes were changed after writing: its checksum no longer matches.
    QByteArray show = read_bytes(make_show_file(file("show.db"), 2, 1));
    const QString zip = make_zip(file("bad-crc.zip"), {{"velmorahost.db", show}}, ZIP_CM_STORE);
    QByteArray bytes = read_bytes(zip);
    const qsizetype at = bytes.indexOf("SQLite format 3");
    ASSERT_GE(at, 0);
    bytes[at + 2000] = char(bytes[at + 2000] ^ 0x5a);
    test::write_file(zip, bytes);

    EXPECT_THROW(backup::stage_restore(zip), ValueError);
    EXPECT_THROW(backup::stage_restore(file("missing.db")), OSError);
    // A member larger than the limit is refused while streaming, before it fills the disk; a
    // database file has the same limit.
    for (const QString& big : {make_zip(file("big.zip"), {{"velmorahost.db", show}}), file("show.db")}) {
        try {
            backup::stage_restore(big, 1024);
            ADD_FAILURE() << "accepted";
        } catch (const UserError& e) {
            EXPECT_TRUE(e.message().contains("too large")) << e.message().toStdString();
        }
    }
    expect_no_check_copy();
    EXPECT_FALSE(QFileInfo::exists(backup::staged_restore_path()));
}

TEST_F(Restore, StageGoesByContentAndReturnsTheBackupsCounts) {
    make_show_file(config::DB_PATH(), 2, 3);
    config::Settings settings;
    settings.set("backup_folder", file("archives").toStdString());
    const QString archive = backup::make_backup(settings);
    test::add_singer(*test::open_show_db(config::DB_PATH()), "Added after the backup");

    EXPECT_EQ(backup::stage_restore(archive), (backup::Counts{2, 6}));
    expect_no_check_copy();

    // A zip named .db is read as an archive; a database named .zip is taken as a database.
    QFile::copy(archive, file("looks-like.db"));
    EXPECT_EQ(backup::stage_restore(file("looks-like.db")), (backup::Counts{2, 6}));
    EXPECT_EQ(backup::stage_restore(make_show_file(file("looks-like.zip"), 1, 4)), (backup::Counts{1, 4}));
    // The second staging replaced the first.
    EXPECT_EQ(backup::counts(backup::staged_restore_path()), (backup::Counts{1, 4}));
    expect_no_check_copy();
    // The statistics SQLite makes on its own are no foreign object.
    EXPECT_EQ(backup::stage_restore(make_show_with(file("analyzed.db"), "ANALYZE")), (backup::Counts{2, 2}));
}

TEST_F(Restore, ApplyWithNothingPendingDoesNothing) {
    make_show_file(config::DB_PATH(), 1, 1);
    EXPECT_FALSE(backup::apply_pending_restore());
    EXPECT_FALSE(QFileInfo::exists(backup::backups_folder()));
    EXPECT_FALSE(test::read_log().contains("velmora.backup"));
}

TEST_F(Restore, ApplySavesTheOldDatabaseWithItsLogThenSwapsItIn) {
    // The live database as a crash leaves it: its latest singer only in the write-ahead log.
    {
        const QString scratch = file("live.db");
        auto con = test::open_show_db(scratch);
        test::add_singer(*con, "In the file");
        con->exec("PRAGMA wal_checkpoint(TRUNCATE); PRAGMA wal_autocheckpoint=0");
        test::add_singer(*con, "Only in the log");
        ASSERT_TRUE(QFile::copy(scratch, config::DB_PATH()));
        ASSERT_TRUE(QFile::copy(scratch + "-wal", config::DB_PATH() + "-wal"));
        ASSERT_GT(QFileInfo(config::DB_PATH() + "-wal").size(), 0);
    }
    backup::stage_restore(make_show_file(file("backup.db"), 3, 2)); backup::confirm_restore();

    EXPECT_TRUE(backup::apply_pending_restore());

    const QString before = config::join(backup::backups_folder(), "before-restore-20250314-213005.db");
    EXPECT_EQ(backup::counts(before), (backup::Counts{2, 0}));
    EXPECT_EQ(backup::counts(), (backup::Counts{3, 6}));
    EXPECT_FALSE(QFileInfo::exists(backup::PENDING_RESTORE()));
    EXPECT_TRUE(test::read_log().contains("INFO [MainThread] velmora.backup: Backup restored\n"));
    // The next start finds nothing pending.
    EXPECT_FALSE(backup::apply_pending_restore());
    EXPECT_EQ(backup::counts(), (backup::Counts{3, 6}));
}

TEST_F(Restore, ApplyWithoutALiveDatabaseOnlyMovesTheRestoreIn) {
    backup::stage_restore(make_show_file(file("backup.db"), 1, 1)); backup::confirm_restore();
    EXPECT_TRUE(backup::apply_pending_restore());
    EXPECT_EQ(backup::counts(), (backup::Counts{1, 1}));
    EXPECT_FALSE(QFileInfo::exists(backup::backups_folder()));
}

TEST_F(Restore, ApplyFallsBackToAPlainCopyOfAnUnreadableDatabase) {
    const QByteArray unreadable(8192, 'x');
    test::write_file(config::DB_PATH(), unreadable);
    const QDateTime old_time(QDate(2024, 1, 2), QTime(3, 4, 5));
    {
        QFile f(config::DB_PATH());
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.setFileTime(old_time, QFileDevice::FileModificationTime);
    }
    backup::stage_restore(make_show_file(file("backup.db"), 2, 2)); backup::confirm_restore();

    EXPECT_TRUE(backup::apply_pending_restore());

    const QString before = config::join(backup::backups_folder(), "before-restore-20250314-213005.db");
    EXPECT_EQ(read_bytes(before), unreadable);
    EXPECT_EQ(QFileInfo(before).lastModified(), old_time);
    EXPECT_EQ(backup::counts(), (backup::Counts{2, 4}));
    const QString log_text = test::read_log();
    EXPECT_TRUE(log_text.contains("ERROR [MainThread] velmora.backup: Couldn't copy the old database before restore\n"));
    EXPECT_TRUE(log_text.contains("INFO [MainThread] velmora.backup: Backup restored\n"));
}

TEST_F(Restore, ApplyMovesALeftOverLogAwayFromTheRestoredDatabase) {
    // A write-ahead log of some other database lies where the restored one will go; read
    // with it, the restored file would show that database's pages.
    {
        const QString scratch = file("other.db");
        auto con = test::open_show_db(scratch);
        con->exec("PRAGMA wal_autocheckpoint=0");
        for (int i = 0; i < 7; ++i) test::add_singer(*con, QStringLiteral("Other %1").arg(i));
        ASSERT_TRUE(QFile::copy(scratch + "-wal", config::DB_PATH() + "-wal"));
    }
    backup::stage_restore(make_show_file(file("backup.db"), 2, 1)); backup::confirm_restore();

    EXPECT_TRUE(backup::apply_pending_restore());

    EXPECT_FALSE(QFileInfo::exists(config::DB_PATH() + "-wal"));
    EXPECT_TRUE(QFileInfo::exists(config::join(backup::backups_folder(), "before-restore-20250314-213005.db-wal")));
    EXPECT_EQ(backup::counts(), (backup::Counts{2, 2}));
}

TEST_F(Restore, SideFilesSetAsideComeBackWhenTheSwapFails) {
    make_show_file(config::DB_PATH(), 2, 1);
    // Another connection keeps the side files open, so folding the log cannot remove them.
    auto keeper = test::open_show_db(config::DB_PATH());
    test::add_singer(*keeper, "Ann");
    // A pending restore that cannot be moved over the database file.
    QDir().mkpath(backup::PENDING_RESTORE());
    test::write_file(config::join(backup::PENDING_RESTORE(), "x"), "x");

    EXPECT_FALSE(backup::apply_pending_restore());

    EXPECT_TRUE(QFileInfo::exists(config::DB_PATH() + "-wal"));
    EXPECT_TRUE(QFileInfo::exists(config::DB_PATH() + "-shm"));
    EXPECT_FALSE(QFileInfo::exists(config::join(backup::backups_folder(), "before-restore-20250314-213005.db-wal")));
    test::add_singer(*keeper, "Bob");
    keeper.reset();
    EXPECT_EQ(backup::counts(), (backup::Counts{4, 2}));
}

TEST_F(Restore, AFailedApplyKeepsTheRestorePendingForTheNextStart) {
    backup::stage_restore(make_show_file(file("backup.db"), 1, 2)); backup::confirm_restore();
    const QByteArray pending = read_bytes(backup::PENDING_RESTORE());
    // Something that can be neither copied nor replaced sits where the database should be.
    QDir().mkpath(config::DB_PATH());
    test::write_file(config::join(config::DB_PATH(), "stray.txt"), "x");

    EXPECT_FALSE(backup::apply_pending_restore());
    EXPECT_TRUE(test::read_log().contains("ERROR [MainThread] velmora.backup: Restore failed; keeping the current database\n"));
    EXPECT_EQ(read_bytes(backup::PENDING_RESTORE()), pending);

    QDir(config::DB_PATH()).removeRecursively();
    EXPECT_TRUE(backup::apply_pending_restore());
    EXPECT_EQ(backup::counts(), (backup::Counts{1, 2}));
}

TEST_F(Restore, APendingRestoreDamagedSinceStagingIsSetAsideNotApplied) {
    const struct {
        const char* what;
        std::function<void(const QString&)> make;
        QString message;
    } cases[] = {
        {"fails the quick check", [](const QString& p) { make_damaged_file(p, true); }, DAMAGED},
        {"not a database any more", [](const QString& p) { test::write_file(p, QByteArray(8192, 'x')); }, NOT_A_BACKUP},
    };
    make_show_file(config::DB_PATH(), 2, 1);
    const QByteArray live = read_bytes(config::DB_PATH());
    const QString set_aside = config::join(config::DATA_DIR(), "restore-damaged.db");
    for (const auto& c : cases) {
        backup::stage_restore(make_show_file(file(QString("backup %1.db").arg(c.what)), 3, 1)); backup::confirm_restore();
        // The staged file is damaged while it waits for the next start.
        QFile::remove(backup::PENDING_RESTORE());
        c.make(file("bad.db"));
        const QByteArray bad = read_bytes(file("bad.db"));
        ASSERT_TRUE(QFile::copy(file("bad.db"), backup::PENDING_RESTORE()));

        EXPECT_FALSE(backup::apply_pending_restore()) << c.what;
        const QString log_text = test::read_log();
        EXPECT_TRUE(log_text.contains("ERROR [MainThread] velmora.backup: Restore failed; keeping the current database\n"));
        EXPECT_TRUE(log_text.contains("UserError: " + c.message)) << c.what;
        EXPECT_EQ(read_bytes(config::DB_PATH()), live) << c.what;
        EXPECT_FALSE(QFileInfo::exists(backup::PENDING_RESTORE())) << c.what;  // the next start won't try it again
        EXPECT_EQ(read_bytes(set_aside), bad) << c.what;
        EXPECT_FALSE(QFileInfo::exists(backup::backups_folder())) << c.what;  // no before-restore copy made for nothing
        EXPECT_FALSE(backup::apply_pending_restore()) << c.what;
        QFile::remove(file("bad.db"));
    }
}
}  // namespace VELMORA_UNITY_ID

namespace VELMORA_UNITY_ID {

namespace {

// The tables and columns of a database as SQLite lists them, with their stored statements.
std::vector<std::string> schema_of(const QString& path) {
    SQLite::Database con(path.toStdString(), SQLite::OPEN_READONLY);
    std::vector<std::string> out;
    SQLite::Statement q(con, "SELECT type || ' ' || name || ': ' || COALESCE(sql, '') FROM sqlite_master ORDER BY name");
    while (q.executeStep()) out.push_back(q.getColumn(0).getString());
    return out;
}

}  // namespace

// A backup whose tables bring expressions of their own (a generated column, a CHECK, a DEFAULT
// that runs a function) and fewer columns than the program's: its rows land in the program's
// own tables, and the restored database takes the night's writes as a fresh one does.
TEST_F(Restore, RestoredRowsLandInTheProgramsOwnTables) {
    const QString hostile = make_show_file(file("hostile.db"), 0, 0);
    {
        SQLite::Database con(hostile.toStdString(), SQLite::OPEN_READWRITE);
        con.exec("DROP TABLE singers; CREATE TABLE singers (id INTEGER PRIMARY KEY, name TEXT NOT NULL, created TEXT, "
                 "pad BLOB AS (zeroblob(50000000)) VIRTUAL, "
                 "nick TEXT DEFAULT (printf('%.*c', 1000000, 'x')));"
                 "DROP TABLE history; CREATE TABLE history (id INTEGER PRIMARY KEY, singer_id INTEGER NOT NULL "
                 "CHECK (singer_id < 0), path TEXT, artist TEXT, title TEXT, discid TEXT, key INTEGER DEFAULT 0, "
                 "tempo INTEGER DEFAULT 100, sung_at TEXT);"
                 "DROP TABLE form_requests; CREATE TABLE form_requests (id INTEGER PRIMARY KEY, ts TEXT, raw TEXT, "
                 "status TEXT NOT NULL DEFAULT 'new' CHECK (status <> 'done'));"
                 "INSERT INTO singers (id, name, created) VALUES (7, 'Ada', '2025-01-02'), (9, x'426f', NULL);"
                 "INSERT INTO history (singer_id, title, key, sung_at) VALUES (-7, 'Old Song', 2, '2025-01-02 21:00');"
                 "INSERT INTO form_requests (ts, raw) VALUES ('t1', 'Ada: Song');");
    }
    EXPECT_EQ(backup::stage_restore(hostile), (backup::Counts{2, 1}));
    expect_no_check_copy();
    EXPECT_FALSE(QFileInfo::exists(config::join(config::DATA_DIR(), "restore-own.db")));

    // The pending restore is the program's schema exactly, whatever the backup's said.
    const QString own = file("own-schema.db");
    {
        SQLite::Database con(own.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db::create_schema(con);
    }
    EXPECT_EQ(schema_of(backup::staged_restore_path()), schema_of(own));

    backup::confirm_restore();
    ASSERT_TRUE(backup::apply_pending_restore());
    auto con = test::open_show_db(config::DB_PATH());
    {
        SQLite::Statement q(*con, "SELECT id, name, typeof(name), created, notes FROM singers ORDER BY id");
        ASSERT_TRUE(q.executeStep());
        EXPECT_EQ(q.getColumn(0).getInt(), 7);
        EXPECT_EQ(q.getColumn(1).getString(), "Ada");
        EXPECT_EQ(q.getColumn(3).getString(), "2025-01-02");
        EXPECT_EQ(q.getColumn(4).getString(), "");  // the program's default
        ASSERT_TRUE(q.executeStep());
        EXPECT_EQ(q.getColumn(1).getString(), "Bo");  // a blob where a name goes: as text
        EXPECT_EQ(q.getColumn(2).getString(), "text");
        EXPECT_FALSE(q.executeStep());
    }
    EXPECT_EQ(con->execAndGet("SELECT title || '/' || key || '/' || tempo FROM history WHERE singer_id = -7").getString(),
              "Old Song/2/100");
    EXPECT_EQ(con->execAndGet("SELECT phone || '/' || status FROM form_requests").getString(), "/new");

    // The night goes on: singers, sung songs and requests are written as in a fresh database.
    const qint64 before = QFileInfo(config::DB_PATH()).size();
    for (int i = 0; i < 20; ++i) test::add_song(*con, test::add_singer(*con, QStringLiteral("New %1").arg(i)));
    con->exec("UPDATE form_requests SET status = 'done'");
    EXPECT_EQ(test::count_rows(config::DB_PATH(), "history"), 21);
    con->exec("PRAGMA wal_checkpoint(TRUNCATE)");
    EXPECT_LT(QFileInfo(config::DB_PATH()).size() - before, 1024 * 1024);
}

// Tables that can't give the program its rows are refused: a program column that is generated,
// a table without any of the program's columns or without one it needs, rows its constraints
// refuse. An older file with fewer columns is taken.
TEST_F(Restore, TablesWithoutTheProgramsColumnsAreRefused) {
    struct Case {
        const char* name;
        const char* sql;
        bool taken;
    };
    const Case cases[] = {
        {"generated name", "DROP TABLE singers; CREATE TABLE singers (id INTEGER PRIMARY KEY, name TEXT AS ('x' || id))", false},
        {"stored generated key",
         "DROP TABLE prefs; CREATE TABLE prefs (singer_id INTEGER NOT NULL, song_key TEXT NOT NULL, "
         "key INTEGER AS (1) STORED, tempo INTEGER)",
         false},
        {"none of the columns", "DROP TABLE bad_files; CREATE TABLE bad_files (x, y)", false},
        {"no singer of a history row", "DROP TABLE history; CREATE TABLE history (id INTEGER PRIMARY KEY, title TEXT)", false},
        {"a name twice in another case",
         "DROP TABLE singers; CREATE TABLE singers (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);"
         "INSERT INTO singers (name) VALUES ('ada'), ('ADA')",
         false},
        {"a singer without a name",
         "DROP TABLE singers; CREATE TABLE singers (id INTEGER PRIMARY KEY, name TEXT); INSERT INTO singers (id) VALUES (1)",
         false},
        {"older file: fewer columns",
         "DROP TABLE singers; CREATE TABLE singers (id INTEGER PRIMARY KEY, name TEXT NOT NULL);"
         "INSERT INTO singers (name) VALUES ('Ada'); DROP TABLE wanted",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(backup::staged_restore_path());
        const QString path = make_show_with(file(QString::fromLatin1(c.name) + ".db"), c.sql);
        try {
            backup::stage_restore(path);
            EXPECT_TRUE(c.taken);
        } catch (const UserError& e) {
            EXPECT_FALSE(c.taken);
            EXPECT_EQ(e.message(), NOT_A_BACKUP);
        }
        expect_no_check_copy();
        EXPECT_EQ(QFileInfo::exists(backup::staged_restore_path()), c.taken);
    }
}


// A restore is applied only once the host said Yes: a backup checked and staged while the
// question was open, then a kill, leaves tonight's show as it is at the next start, and nothing
// staged behind.
TEST_F(Restore, OnlyARestoreTheHostSaidYesToIsApplied) {
    make_show_file(config::DB_PATH(), 2, 1);
    const QString backup_file = make_show_file(file("backup.db"), 5, 1);
    test::add_singer(*test::open_show_db(config::DB_PATH()), "Came tonight");

    backup::stage_restore(backup_file);
    // The next start, after a kill while the question was open.
    backup::sweep_start_leftovers();
    EXPECT_FALSE(backup::apply_pending_restore());
    EXPECT_EQ(backup::counts().singers, 3);
    EXPECT_FALSE(QFileInfo::exists(backup::staged_restore_path()));
    EXPECT_FALSE(QFileInfo::exists(backup::backups_folder()));  // no before-restore copy either

    // Said No: nothing stays; said Yes: the next start applies it.
    backup::stage_restore(backup_file);
    backup::unstage_restore();
    EXPECT_FALSE(QFileInfo::exists(backup::staged_restore_path()));
    EXPECT_THROW(backup::confirm_restore(), OSError);
    backup::stage_restore(backup_file);
    backup::confirm_restore();
    backup::sweep_start_leftovers();
    EXPECT_TRUE(backup::apply_pending_restore());
    EXPECT_EQ(backup::counts().singers, 5);
}

// A named pipe, a device or a socket chosen as the backup (directly or through a link) is refused
// with the usual sentence before anything opens it: opening a pipe for reading would wait for a
// writer for good.
TEST_F(Restore, WhatIsNotAPlainFileIsRefusedBeforeItIsOpened) {
    const test::SpecialFiles special = test::make_special_files(file("odd"), ".zip");
    for (const QString& path : special.never_listed) {
        const QString name = QFileInfo(path).fileName();
        if (name.startsWith("loop") || name.startsWith("dangling")) continue;  // nothing there to read
        SCOPED_TRACE(name.toStdString());
        try {
            backup::stage_restore(path);
            ADD_FAILURE() << "accepted";
        } catch (const UserError& e) {
            EXPECT_EQ(e.message(), NOT_A_BACKUP);
        }
        expect_no_check_copy();
    }
    EXPECT_FALSE(QFileInfo::exists(backup::staged_restore_path()));
}
}  // namespace VELMORA_UNITY_ID
