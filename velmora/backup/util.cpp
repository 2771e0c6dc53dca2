/*
 * Wraps SQLite, Qt and standard file-system calls so that failures the caller must hear of leave
 * as the program's own errors. The functions share no state. Database failures go through
 * db::guarded or db::raise_db_error, while file failures become an OSError that names the paths
 * and the system's reason. The exception is remove_db_files, which ignores what it could not
 * delete.
 */
#include "velmora/backup/util.h"

#include "velmora/db/sql.h"
#include "velmora/base/errors.h"
#include "velmora/platform/files/cache_files.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

#include <filesystem>
#include <system_error>

namespace velmora::backup::detail {

SQLite::Database open_db(const QString& path, int flags, int busy_ms) {
    return db::guarded([&] { return SQLite::Database(path.toStdString(), flags, busy_ms); });
}

void online_copy(SQLite::Database& src, SQLite::Database& dest, const std::function<void(double)>& moved_on) {
    sqlite3* from = src.getHandle();
    sqlite3* to = dest.getHandle();
    // The copy's content is fixed by the read transaction, whatever is written between its steps.
    const bool own_read = sqlite3_get_autocommit(from) != 0;
    // Non-zero autocommit means no transaction is open. A caller's open transaction is used as it
    // stands and left open, since a second BEGIN inside it would fail.
    if (own_read) {
        db::guarded([&] {
            src.exec("BEGIN");
            // BEGIN alone takes no snapshot in SQLite; the first read does, so this query fixes
            // the content before any page is copied.
            src.execAndGet("SELECT COUNT(*) FROM sqlite_master");
        });
    }
    struct EndRead {
        sqlite3* con;
        bool own;
        // Runs on a normal return and on a throw alike, so the source does not keep its read
        // transaction after a failed copy.
        ~EndRead() {
            if (own) sqlite3_exec(con, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    } end_read{from, own_read};
    sqlite3_backup* job = sqlite3_backup_init(to, "main", from, "main");
    // SQLite stores a failed init in the destination connection, so the error is read from `to`.
    if (!job) db::raise_db_error(SQLite::Exception(to, sqlite3_errcode(to)));
    constexpr int PAGES_A_STEP = 4096;
    int step = SQLITE_OK;
    // Any code but SQLITE_OK ends the loop, busy and locked included: nothing is retried here.
    while (step == SQLITE_OK) {
        step = sqlite3_backup_step(job, PAGES_A_STEP);
        const int total = sqlite3_backup_pagecount(job);
        // With 10000 pages the first step leaves 5904, reported as 0.4096. The last step returns
        // SQLITE_DONE and is not reported here; 1.0 follows once the finish has succeeded.
        if (moved_on && step == SQLITE_OK && total > 0)
            moved_on(1.0 - double(sqlite3_backup_remaining(job)) / double(total));
    }
    // Must run after a failed step too, as it releases the job. It can return SQLITE_OK after a
    // busy or locked step, so both codes are tested.
    int finish = sqlite3_backup_finish(job);
    if (step != SQLITE_DONE || finish != SQLITE_OK) {
        int code = step != SQLITE_DONE ? step : finish;
        QString message = QString::fromUtf8(sqlite3_errmsg(to));
        // The connection may hold no error text for the failed step; the general text for the code
        // then stands in.
        if (message.isEmpty() || message == QLatin1String("not an error"))
            message = QString::fromUtf8(sqlite3_errstr(code));
        db::raise_db_error(SQLite::Exception(message.toStdString(), code));
    }
    if (moved_on) moved_on(1.0);
}

std::filesystem::path fs_path(const QString& path) { return std::filesystem::path(path.toStdU16String()); }

namespace {
QString why(const std::error_code& ec) { return QString::fromLocal8Bit(ec.message().c_str()); }
}  // namespace

QByteArray zip_path(const QString& path) {
#ifdef Q_OS_WIN
    return path.toUtf8();
#else
    return QFile::encodeName(path);
#endif
}

void make_dirs(const QString& path) {
    std::error_code ec;
    std::filesystem::create_directories(fs_path(path), ec);
    // The error code is tested, not the return value, which is also false when the folder already
    // exists.
    if (ec) throw OSError(QStringLiteral("Couldn't create the folder %1: %2").arg(path, why(ec)));
}

void replace_file(const QString& from, const QString& to) {
    QString reason;
    if (!platform::replace_file(from, to, &reason))
        throw OSError(QStringLiteral("Couldn't move %1 to %2: %3").arg(from, to, reason));
}

void copy_file_keep_times(const QString& from, const QString& to) {
    std::error_code ec;
    std::filesystem::copy_file(fs_path(from), fs_path(to), std::filesystem::copy_options::overwrite_existing, ec);
    std::filesystem::file_time_type when;
    // Each call resets `ec`, so a later step runs only while it is clear; otherwise its success
    // would hide an earlier failure.
    if (!ec) when = std::filesystem::last_write_time(fs_path(from), ec);
    if (!ec) std::filesystem::last_write_time(fs_path(to), when, ec);
    if (ec) throw OSError(QStringLiteral("Couldn't copy %1 to %2: %3").arg(from, to, why(ec)));
}

void remove_file(const QString& path) {
    QFile f(path);
    // Existence is looked at only after a failed removal, which makes a missing file count as
    // success.
    if (f.remove() || !QFileInfo::exists(path)) return;
    throw OSError(QStringLiteral("Couldn't delete %1: %2").arg(path, f.errorString()));
}

void remove_db_files(const QString& path) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) QFile::remove(path + QLatin1String(suffix));
}

bool name_matches(const QString& name, const QString& prefix, const QString& suffix) {
    // The length test keeps the two from sharing characters: "aba" starts with "ab" and ends with
    // "ba", but 3 is less than 4, so it does not match.
    return name.size() >= prefix.size() + suffix.size() && name.startsWith(prefix) && name.endsWith(suffix);
}

}  // namespace velmora::backup::detail
