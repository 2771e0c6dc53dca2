// What a restore takes of a backup's values: archives written by the program's own backup code
// from a show database of its own schema, then changed with SQLite the way a stranger's file
// could be.

#include "velmora/backup/archive.h"
#include "velmora/backup/own_tables.h"
#include "velmora/backup/restore.h"
#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/config/settings.h"
#include "tests/support/memory.h"
#include "tests/support/profile.h"
#include "tests/support/show_db.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>
#include <zip.h>

#include <string>
#include <vector>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {

const QString NOT_A_BACKUP = "That file isn't a Velmora Host backup (or it's damaged).";

// Every table's rows of `b` that `a` lacks, and the other way round, as "table" lines.
std::vector<std::string> differences(const QString& a, const QString& b) {
    SQLite::Database con(a.toStdString(), SQLite::OPEN_READONLY);
    con.exec("ATTACH DATABASE '" + b.toStdString() + "' AS other");
    std::vector<std::string> out;
    SQLite::Statement tables(con, "SELECT name FROM main.sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'");
    while (tables.executeStep()) {
        const std::string t = tables.getColumn(0).getString();
        const std::string one = "SELECT * FROM main." + t + " EXCEPT SELECT * FROM other." + t;
        const std::string two = "SELECT * FROM other." + t + " EXCEPT SELECT * FROM main." + t;
        const int n = con.execAndGet("SELECT (SELECT count(*) FROM (" + one + ")) + (SELECT count(*) FROM (" + two + "))").getInt();
        if (n != 0) out.push_back(t + ": " + std::to_string(n));
    }
    return out;
}

// The show database inside an archive, taken out into `db`.
void take_out(const QString& archive, const QString& db) {
    int code = 0;
    zip_t* z = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &code);
    ASSERT_NE(z, nullptr);
    zip_file_t* member = zip_fopen(z, "velmorahost.db", 0);
    ASSERT_NE(member, nullptr);
    QFile out(db);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    std::vector<char> buf(1 << 20);
    for (zip_int64_t n; (n = zip_fread(member, buf.data(), buf.size())) > 0;) out.write(buf.data(), n);
    zip_fclose(member);
    zip_discard(z);
}

// A copy of `archive` at `path` whose show database has had `sql` run on it; the changed
// database itself is left at `path` + ".db".
QString altered(const QString& archive, const QString& path, const std::string& sql) {
    const QString db = path + QStringLiteral(".db");
    QFile::remove(db);
    take_out(archive, db);
    SQLite::Database(db.toStdString(), SQLite::OPEN_READWRITE).exec(sql);
    QFile::remove(path);
    QFile::copy(archive, path);
    int code = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), 0, &code);
    EXPECT_NE(z, nullptr);
    zip_source_t* src = zip_source_file(z, QFile::encodeName(db).constData(), 0, -1);
    EXPECT_EQ(zip_file_replace(z, zip_uint64_t(zip_name_locate(z, "velmorahost.db", 0)), src, 0), 0);
    EXPECT_EQ(zip_close(z), 0);
    return path;
}

class RestoredValues : public ::testing::Test {
protected:
    void SetUp() override {
        log::setup_logging(config::LOG_DIR());
        dir = test::make_temp_dir("values");
        for (const char* side : {"", "-wal", "-shm"}) QFile::remove(config::DB_PATH() + QLatin1String(side));
        QFile::remove(backup::staged_restore_path());
        live = test::open_show_db(config::DB_PATH());
        const qint64 jessie = test::add_singer(*live, "Jessie");
        test::add_singer(*live, "Ann");
        test::HistoryRow row;
        row.singer_id = jessie;
        row.sung_at = "2025-03-14 21:00:00";
        row.artist = "Artist";
        row.title = "Title";
        row.path = "/music/Artist - Title.mp3";
        test::add_history(*live, row);
        live->exec("INSERT INTO queue (singer_id, path, title, pos) VALUES (1, '/music/Next.mp3', 'Next', 0);"
                   "INSERT INTO singer_aliases (alias, singer_id) VALUES ('Jess', 1)");
    }
    void TearDown() override {
        live.reset();
        QFile::remove(backup::staged_restore_path());
        log::shutdown_logging();
    }
    // An archive of the live show, written by the program's own backup code.
    QString back_up() {
        config::Settings settings;
        return backup::make_backup(settings, false, QString(), config::join(dir, "archives"));
    }
    QString file(const QString& name) const { return config::join(dir, name); }
    QString dir;
    std::unique_ptr<SQLite::Database> live;
};

}  // namespace

// Values the program never stores: refused with the host's sentence, and the log names the
// table, the column and what is wrong; nothing is staged. Today "Jessie" and "Jessie\0evil"
// would both come back as singers.
TEST_F(RestoredValues, ValuesTheProgramNeverStoresAreRefused) {
    const struct {
        const char* name;
        std::string sql;
        QString logged;
    } cases[] = {
        {"a name longer than a name field takes", "UPDATE singers SET name = printf('%.*c', 40000, 'x') WHERE name = 'Ann'",
         "singers.name is longer than 32767 characters"},
        {"a NUL in a name", "INSERT INTO singers (name) VALUES (CAST(x'4a6573736965006576696c' AS TEXT))",
         "singers.name holds a NUL character"},
        {"a NUL in a name kept as a blob", "INSERT INTO singers (name) VALUES (x'4a6573736965006576696c')",
         "singers.name holds a NUL character"},
        {"a name that is not UTF-8", "INSERT INTO singers (name) VALUES (CAST(x'4a657373c3' AS TEXT))",
         "singers.name is not valid UTF-8"},
        {"a NUL in an alias", "UPDATE singer_aliases SET alias = CAST(x'4a65737300' AS TEXT)",
         "singer_aliases.alias holds a NUL character"},
        {"a path past the file system's limit",
         "UPDATE history SET path = '/music' || replace(printf('%.*c', 1100, 'x'), 'x', '/abc')",
         "history.path is longer than 4096 bytes"},
        {"a part of a path past the file system's limit",
         "UPDATE queue SET path = '/music/' || printf('%.*c', 256, 'a') || '.mp3'",
         "queue.path has a part longer than 255 characters"},
        {"a title past the general cap", "UPDATE history SET title = printf('%.*c', 1048577, 't')",
         "history.title is longer than 1048576 bytes"},
        {"a kept state value past its cap", "INSERT INTO state (k, v) VALUES ('x', printf('%.*c', 16777217, 'v'))",
         "state.v is longer than 16777216 bytes"},
    };
    const QString archive = back_up();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString changed = altered(archive, file("changed.zip"), c.sql);
        const test::LogMark mark;
        try {
            backup::stage_restore(changed);
            ADD_FAILURE() << "accepted";
        } catch (const UserError& e) {
            EXPECT_EQ(e.message(), NOT_A_BACKUP);
        }
        EXPECT_TRUE(mark.text().contains("WARNING [MainThread] velmora.backup: Backup refused: " + c.logged + "\n"))
            << mark.text().toStdString();
        EXPECT_FALSE(QFileInfo::exists(backup::staged_restore_path()));
    }
}

// A 50 MB name (a few kilobytes zipped) is refused without being read: the worker's memory does
// not grow with it, from the archive or from the database file.
TEST_F(RestoredValues, AHugeValueIsRefusedWithoutTakingItsSizeInMemory) {
    constexpr qint64 value_kib = 50 * 1000 * 1000 / 1024;
    const QString changed =
        altered(back_up(), file("huge.zip"), "UPDATE singers SET name = printf('%.*c', 50000000, 'x') WHERE name = 'Ann'");
    ASSERT_LT(QFileInfo(changed).size(), 1024 * 1024);
    for (const QString& chosen : {changed, changed + QStringLiteral(".db")}) {
        SCOPED_TRACE(chosen.toStdString());
        const test::LogMark mark;
        const qint64 before = test::peak_kib(true);
        ASSERT_GT(before, 0);
        EXPECT_THROW(backup::stage_restore(chosen), UserError);
        EXPECT_LT(test::peak_kib() - before, value_kib / 2);
        EXPECT_TRUE(mark.text().contains("Backup refused: singers.name is longer than 32767 characters\n"))
            << mark.text().toStdString();
    }
}

// The values at the caps, and over the general cap where a kind of column takes more, come back
// exactly as the program stored them.
TEST_F(RestoredValues, AValidBackupRestoresExactly) {
    // A name of as many UTF-16 units as a name field takes, in characters of four UTF-8 bytes.
    QString name;
    while (name.size() + 2 <= backup::RESTORED_NAME_MAX) name += QString::fromUtf8("\xF0\x9F\x8E\xA4");
    name += QLatin1Char('x');
    ASSERT_EQ(name.size(), backup::RESTORED_NAME_MAX);
    // A path of 4096 bytes whose every part is 255 bytes long.
    std::string path;
    while (path.size() + 256 < size_t(backup::RESTORED_PATH_MAX)) path += "/" + std::string(255, 'p');
    path += "/" + std::string(size_t(backup::RESTORED_PATH_MAX) - path.size() - 1, 'q');
    ASSERT_EQ(path.size(), size_t(backup::RESTORED_PATH_MAX));
    {
        SQLite::Statement st(*live, "INSERT INTO singers (name, notes) VALUES (?, 'Zoë')");
        st.bind(1, name.toStdString());
        st.exec();
        SQLite::Statement song(*live, "INSERT INTO songs (path, root, title) VALUES (?, '/music', 'Long')");
        song.bind(1, path);
        song.exec();
        live->exec("INSERT INTO state (k, v) VALUES ('prev_night', printf('%.*c', 2097152, 'n'));"
                   "INSERT INTO singers (name) VALUES ('Zoë Ångström 🎤')");
    }
    const QString archive = back_up();

    EXPECT_EQ(backup::stage_restore(archive), (backup::Counts{4, 1}));
    EXPECT_EQ(differences(backup::staged_restore_path(), config::DB_PATH()), std::vector<std::string>{});
    EXPECT_EQ(test::count_rows(backup::staged_restore_path(), "songs"), 1);
}

}  // namespace VELMORA_UNITY_ID
