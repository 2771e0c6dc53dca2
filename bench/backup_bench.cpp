// Back Up Now and a restore's check and staging at a busy venue's size: the show database that
// scripts/venue-profile makes (250,000 songs, 3,000 saved singers, 200,000 sung songs; about
// 200 MB), made by that script into VELMORA_VENUE (default: the script's own, velmora-venue in the
// user's cache folder) when it is not there yet. Each iteration times the program's work and its floor in turn, the command-line
// tools doing the same work, so machine load hits both alike:
//   BM_BackUpNow   the "Backup" worker's Back Up Now (the archive, then the counts) beside
//                  sqlite3's .backup of the database and zip -6 of that copy
//                  (counter back_up_now_over_floor);
//   BM_Restore     the "RestoreCheck" worker's stage_restore of that archive and of the database
//                  file itself, beside the floor: a fresh database of the program's schema, every
//                  table copied with INSERT ... SELECT (the program's columns) from the attached
//                  backup, and the backup's quick check, by sqlite3 on the database file
//                  (counters from_database_over_floor and from_archive_over_floor; the latter's
//                  floor takes the database out of the archive with unzip first).

#include "velmora/backup/archive.h"
#include "velmora/backup/copies.h"
#include "velmora/backup/restore.h"
#include "velmora/config/paths.h"
#include "velmora/db/schema.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

using namespace velmora;

namespace {

QTemporaryDir& scratch() {
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/velmora-bench-XXXXXX"));
    return dir;
}
// The program's folders go to a throw-away profile, never the real home.
const bool profile_set = [] {
    qputenv("XDG_CONFIG_HOME", scratch().path().toUtf8());
    return true;
}();

// The venue's show database, made by scripts/venue-profile when missing; empty when it can't be.
QString venue_db() {
    static const QString db = [] {
        QString out = qEnvironmentVariable("VELMORA_VENUE");
        if (out.isEmpty()) {
            // Where scripts/venue-profile makes it by default: a folder of the user's own, not
            // one in the shared temporary folder that another account could have made first.
            QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
            if (!QDir::isAbsolutePath(cache)) cache = QDir::homePath() + QStringLiteral("/.cache");
            out = cache + QStringLiteral("/velmora-venue");
        }
        const QString file = out + QStringLiteral("/profile/VelmoraHost/velmorahost.db");
        if (QFileInfo::exists(file)) return file;
        const QString build =
            QFileInfo(QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").string())).absolutePath() +
            QStringLiteral("/..");
        QProcess make;
        make.setProcessChannelMode(QProcess::ForwardedChannels);
        make.start(QStringLiteral("python3"), {QStringLiteral(VELMORA_TEST_SOURCE_DIR "/scripts/venue-profile"),
                                               QStringLiteral("--build"), build, QStringLiteral("--out"), out});
        if (!make.waitForFinished(3600 * 1000) || make.exitCode() != 0 || !QFileInfo::exists(file)) return QString();
        return file;
    }();
    return db;
}

bool run(const QString& program, const QStringList& args, const QString& input = QString()) {
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    if (!input.isEmpty()) p.write(input.toUtf8());
    p.closeWriteChannel();
    return p.waitForFinished(600 * 1000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void remove_db(const QString& path) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) QFile::remove(path + QLatin1String(suffix));
}

// The restore floor's script for sqlite3: the program's schema, then every table's rows from the
// attached backup, then the backup's quick check.
QString floor_script(const QString& backup) {
    QString sql;
    for (const db::SchemaPart& part : db::schema_parts()) sql += QString::fromUtf8(part.script) + QStringLiteral(";\n");
    SQLite::Database mem(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db::create_schema(mem);
    sql += QStringLiteral("ATTACH '%1' AS b;\nBEGIN;\n").arg(backup);
    SQLite::Statement tables(mem, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY rowid");
    while (tables.executeStep()) {
        const QString t = QString::fromStdString(tables.getColumn(0).getString());
        QStringList cols;
        SQLite::Statement info(mem, "SELECT name FROM pragma_table_info(?)");
        info.bind(1, t.toStdString());
        while (info.executeStep()) cols << QString::fromStdString(info.getColumn(0).getString());
        sql += QStringLiteral("DELETE FROM main.%1;\nINSERT INTO main.%1 (%2) SELECT %2 FROM b.%1;\n").arg(t, cols.join(", "));
    }
    sql += QStringLiteral("COMMIT;\nPRAGMA b.quick_check;\n");
    return sql;
}

// The venue's database as the program's own, before a benchmark; false (the benchmark skipped)
// when there is no venue profile.
bool take_venue(benchmark::State& state) {
    const QString venue = venue_db();
    if (venue.isEmpty()) {
        state.SkipWithError("no venue profile (scripts/venue-profile)");
        return false;
    }
    remove_db(config::DB_PATH());
    QDir().mkpath(config::DATA_DIR());
    QFile::copy(venue, config::DB_PATH());
    return true;
}

void BM_BackUpNow(benchmark::State& state) {
    if (!take_venue(state)) return;
    const QString folder = scratch().filePath(QStringLiteral("archives"));
    const QString copy = scratch().filePath(QStringLiteral("floor-copy.db"));
    const QString zip = scratch().filePath(QStringLiteral("floor.zip"));
    double ours_ns = 0, floor_ns = 0;
    for (auto _ : state) {
        QDir(folder).removeRecursively();
        QElapsedTimer t;
        t.start();
        const QString archive = backup::write_backup(folder, false, QStringLiteral("Back Up Now"));
        benchmark::DoNotOptimize(backup::counts());
        ours_ns += double(t.nsecsElapsed());

        remove_db(copy);
        QFile::remove(zip);
        t.restart();
        const bool ok = run(QStringLiteral("sqlite3"), {config::DB_PATH(), QStringLiteral(".backup '%1'").arg(copy)}) &&
                        run(QStringLiteral("zip"), {QStringLiteral("-6"), QStringLiteral("-q"), QStringLiteral("-j"), zip, copy});
        floor_ns += double(t.nsecsElapsed());
        if (!ok || !QFileInfo::exists(archive)) {
            state.SkipWithError("the backup or its floor failed");
            return;
        }
    }
    const double k = double(state.iterations());
    state.counters["back_up_now_ms"] = ours_ns / k / 1e6;
    state.counters["floor_ms"] = floor_ns / k / 1e6;
    state.counters["back_up_now_over_floor"] = ours_ns / floor_ns;
    state.counters["archive_mb"] = double(QFileInfo(zip).size()) / 1e6;
}

void BM_Restore(benchmark::State& state) {
    if (!take_venue(state)) return;
    const QString venue = venue_db();
    const QString folder = scratch().filePath(QStringLiteral("restore-archives"));
    QDir(folder).removeRecursively();
    const QString archive = backup::write_backup(folder, false, QStringLiteral("Back Up Now"));
    const QString database = scratch().filePath(QStringLiteral("backup.db"));
    remove_db(database);
    QFile::copy(venue, database);
    const QString fresh = scratch().filePath(QStringLiteral("floor-fresh.db"));
    const QString unzipped = scratch().filePath(QStringLiteral("unzipped"));
    const QString script = floor_script(database);
    const QString unzipped_script = floor_script(unzipped + QStringLiteral("/velmorahost.db"));
    const backup::Counts expected = backup::counts(database);
    double db_ns = 0, zip_ns = 0, floor_ns = 0, unzip_floor_ns = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const backup::Counts from_db = backup::stage_restore(database);
        db_ns += double(t.nsecsElapsed());

        t.restart();
        const backup::Counts from_zip = backup::stage_restore(archive);
        zip_ns += double(t.nsecsElapsed());
        QFile::remove(backup::staged_restore_path());

        remove_db(fresh);
        t.restart();
        bool ok = run(QStringLiteral("sqlite3"), {fresh}, script);
        floor_ns += double(t.nsecsElapsed());

        remove_db(fresh);
        QDir(unzipped).removeRecursively();
        t.restart();
        ok = ok && run(QStringLiteral("unzip"), {QStringLiteral("-q"), archive, QStringLiteral("velmorahost.db"),
                                                 QStringLiteral("-d"), unzipped}) &&
             run(QStringLiteral("sqlite3"), {fresh}, unzipped_script);
        unzip_floor_ns += double(t.nsecsElapsed());
        if (!ok || !(from_db == expected) || !(from_zip == expected)) {
            state.SkipWithError(ok ? "a restore's counts are wrong" : "the restore's floor failed");
            return;
        }
    }
    const double k = double(state.iterations());
    state.counters["from_database_ms"] = db_ns / k / 1e6;
    state.counters["from_archive_ms"] = zip_ns / k / 1e6;
    state.counters["floor_ms"] = floor_ns / k / 1e6;
    state.counters["unzip_and_floor_ms"] = unzip_floor_ns / k / 1e6;
    state.counters["from_database_over_floor"] = db_ns / floor_ns;
    state.counters["from_archive_over_floor"] = zip_ns / unzip_floor_ns;
    state.counters["from_archive_over_bare_floor"] = zip_ns / floor_ns;
}

}  // namespace

BENCHMARK(BM_BackUpNow)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Restore)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
