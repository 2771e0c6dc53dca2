#include "velmora/backup/restore.h"
#include "velmora/backup/log.h"

#include "velmora/backup/machine.h"
#include "velmora/backup/outside_db.h"
#include "velmora/backup/own_tables.h"
#include "velmora/backup/progress.h"
#include "velmora/backup/util.h"
#include "velmora/db/sql.h"
#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/platform/files/outside_files.h"
#include "velmora/platform/files/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

namespace velmora::backup {
namespace {

const QString NOT_A_ZIP_BACKUP = QStringLiteral("That .zip isn't a Velmora Host backup.");
const QString NOT_A_BACKUP = QStringLiteral("That file isn't a Velmora Host backup (or it's damaged).");
const QString DAMAGED_BACKUP = QStringLiteral("That backup looks damaged, so it wasn't used.");
const QString TOO_LARGE_BACKUP = QStringLiteral("That backup is too large to be a Velmora Host backup, so it wasn't used.");
const char* const DB_MEMBER = "velmorahost.db";
const QStringList SIDE_SUFFIXES{QStringLiteral("-wal"), QStringLiteral("-shm")};
constexpr qint64 CHUNK = 1024 * 1024;

struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

// The archive at `path`, or null when the file is not a zip archive at all. An archive that
// is there but cannot be read raises.
ZipHandle open_archive(const QString& path) {
    // The smallest archive is its 22-byte end record; libzip takes an empty file for an
    // empty archive, which is not what a chosen backup of zero bytes is.
    if (QFileInfo(path).size() < 22) return nullptr;
    int code = 0;
    zip_t* z = zip_open(detail::zip_path(path).constData(), ZIP_RDONLY, &code);
    if (z) return ZipHandle(z);
    if (code == ZIP_ER_NOZIP) return nullptr;
    zip_error_t err;
    zip_error_init_with_code(&err, code);
    QString message = QString::fromUtf8(zip_error_strerror(&err));
    zip_error_fini(&err);
    if (code == ZIP_ER_OPEN || code == ZIP_ER_READ || code == ZIP_ER_NOENT)
        throw OSError(QStringLiteral("Couldn't read %1: %2").arg(path, message));
    throw ValueError(QStringLiteral("The archive %1 is damaged: %2").arg(path, message));
}

void open_for_writing(QFile& out) {
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw OSError(QStringLiteral("Couldn't write %1: %2").arg(out.fileName(), out.errorString()));
}

void write_all(QFile& out, const char* data, qint64 size) {
    if (out.write(data, size) != size)
        throw OSError(QStringLiteral("Couldn't write %1: %2").arg(out.fileName(), out.errorString()));
}

// Streams the archive's database member into `dest`, refusing a member over `limit` bytes.
void extract_member(zip_t* z, const QString& dest, qint64 limit, const std::function<void(double)>& moved_on) {
    zip_int64_t index = zip_name_locate(z, DB_MEMBER, 0);
    if (index < 0) throw UserError(NOT_A_ZIP_BACKUP);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z, zip_uint64_t(index), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) &&
        st.size > zip_uint64_t(limit))
        throw UserError(TOO_LARGE_BACKUP);
    zip_file_t* member = zip_fopen_index(z, zip_uint64_t(index), 0);
    if (!member) throw ValueError(QStringLiteral("The backup's database couldn't be read: %1")
                                      .arg(QString::fromUtf8(zip_strerror(z))));
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> closer(member, zip_fclose);
    QFile out(dest);
    open_for_writing(out);
    // No bigger than the member needs: a small backup is not worth a megabyte made and cleared.
    const qint64 wanted = (st.valid & ZIP_STAT_SIZE) ? qint64(std::min<zip_uint64_t>(st.size, CHUNK)) : CHUNK;
    std::vector<char> buf(static_cast<std::size_t>(std::clamp<qint64>(wanted, 4096, CHUNK)));
    qint64 total = 0;
    for (;;) {
        zip_int64_t n = zip_fread(member, buf.data(), buf.size());
        if (n < 0) throw ValueError(QStringLiteral("The backup's database couldn't be read: %1")
                                        .arg(QString::fromUtf8(zip_file_strerror(member))));
        if (n == 0) break;
        total += n;
        if (total > limit) throw UserError(TOO_LARGE_BACKUP);
        write_all(out, buf.data(), n);
        if ((st.valid & ZIP_STAT_SIZE) && st.size > 0) moved_on(double(total) / double(st.size));
    }
    out.close();
}

// Copies a file's content only (no time stamps or attributes), refusing a file over `limit`
// bytes (also one that grows while it is copied).
void copy_content(const QString& from, const QString& dest, qint64 limit, const std::function<void(double)>& moved_on) {
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        throw OSError(QStringLiteral("Couldn't read %1: %2").arg(from, in.errorString()));
    if (in.size() > limit) throw UserError(TOO_LARGE_BACKUP);
    QFile out(dest);
    open_for_writing(out);
    // No bigger than the file needs: a small backup is not worth a megabyte made and cleared.
    std::vector<char> buf(static_cast<std::size_t>(std::clamp<qint64>(in.size(), 4096, CHUNK)));
    qint64 total = 0;
    for (;;) {
        qint64 n = in.read(buf.data(), qint64(buf.size()));
        if (n < 0) throw OSError(QStringLiteral("Couldn't read %1: %2").arg(from, in.errorString()));
        if (n == 0) break;
        total += n;
        if (total > limit) throw UserError(TOO_LARGE_BACKUP);
        write_all(out, buf.data(), n);
        if (in.size() > 0) moved_on(double(total) / double(in.size()));
    }
    out.close();
}

// Checks the candidate the way nothing in it can act: read-only, schema distrusted, under a
// time limit. A trigger, view or other object the program never makes would act inside the
// live database once restored (triggers run whatever the connection's settings), so it makes
// the backup count as damaged, as does a check that runs out of time.
Counts check_candidate(const QString& path) {
    OutsideDb candidate(path, OUTSIDE_DB_TIME_LIMIT);
    SQLite::Database& con = candidate.con();
    try {
        // A file without the show's tables is no backup at all, whatever else it holds.
        if (db::guarded([&] {
                return con.execAndGet("SELECT COUNT(*) FROM sqlite_master WHERE name IN ('singers', 'history')").getInt();
            }) != 2)
            throw UserError(NOT_A_BACKUP);
        const QStringList foreign = candidate.foreign_objects();
        if (!foreign.isEmpty()) {
            log::warning(lcBackup(), QStringLiteral("Backup refused: it holds %1").arg(log::plain(foreign.join(QStringLiteral(", ")))));
            throw UserError(DAMAGED_BACKUP);
        }
        if (db::guarded([&] { return con.execAndGet("PRAGMA quick_check").getString(); }) != "ok")
            throw UserError(DAMAGED_BACKUP);
        return db::guarded([&] {
            Counts c;
            c.singers = con.execAndGet("SELECT COUNT(*) FROM singers").getInt64();
            c.history = con.execAndGet("SELECT COUNT(*) FROM history").getInt64();
            return c;
        });
    } catch (const DatabaseError& e) {
        if (e.code() == SQLITE_INTERRUPT) throw UserError(DAMAGED_BACKUP);
        throw;
    }
}

// SQLite's quick check of a database file, read the way nothing in it can act and under the same
// time limit as the staging checks.
QString quick_check(const QString& path) {
    OutsideDb db(path, OUTSIDE_DB_TIME_LIMIT);
    return db::guarded([&] { return QString::fromStdString(db.con().execAndGet("PRAGMA quick_check").getString()); });
}

// Folds the write-ahead log into the database file, so the file alone holds everything.
// A database too damaged for this is still replaced; its side files are kept aside.
void fold_wal(const QString& db) {
    try {
        SQLite::Database con = detail::open_db(db, SQLite::OPEN_READWRITE, 10000);
        SQLite::Statement q(con, "PRAGMA wal_checkpoint(TRUNCATE)");
        if (q.executeStep() && q.getColumn(0).getInt() != 0)
            log::warning(lcBackup(), QStringLiteral("The database's write-ahead log couldn't be folded in completely"));
    } catch (const std::exception& e) {
        log::warning(lcBackup(), QStringLiteral("Couldn't fold the write-ahead log into the database: %1")
                                     .arg(QString::fromUtf8(e.what())));
    }
}

// The pending restore is checked again before it replaces anything: it may have been damaged
// since it was staged. A bad one is moved aside (later starts don't try it again) and refused
// with the staging's own message; a database that cannot be read just now stays pending.
void recheck_pending(const QString& pending) {
    QString refusal;
    try {
        if (quick_check(pending) != QLatin1String("ok")) refusal = DAMAGED_BACKUP;
    } catch (const OperationalError&) {
        throw;
    } catch (const DatabaseError&) {
        refusal = NOT_A_BACKUP;
    }
    for (const QString& suffix : SIDE_SUFFIXES) QFile::remove(pending + suffix);
    if (refusal.isEmpty()) return;
    detail::replace_file(pending, config::join(config::DATA_DIR(), QStringLiteral("restore-damaged.db")));
    throw UserError(refusal);
}

enum class LiveFile { no, database, side };

// Whether `path` is (by its file, whatever its name) the show's database or one of its side files.
LiveFile live_file(const QString& path) {
    const QString db = config::DB_PATH();
    auto same = [&](const QString& other) {
        std::error_code ec;
        return std::filesystem::equivalent(detail::fs_path(path), detail::fs_path(other), ec) && !ec;
    };
    if (same(db)) return LiveFile::database;
    for (const QString& suffix : SIDE_SUFFIXES)
        if (same(db + suffix)) return LiveFile::side;
    return LiveFile::no;
}

}  // namespace

const QString& PENDING_RESTORE() {
    static const QString p = config::join(config::DATA_DIR(), QStringLiteral("restore-pending.db"));
    return p;
}

QString restore_check_path() { return config::join(config::DATA_DIR(), QStringLiteral("restore-check.db")); }

QString staged_restore_path() { return config::join(config::DATA_DIR(), QStringLiteral("restore-staged.db")); }

void confirm_restore() {
    const QString staged = staged_restore_path();
    if (!QFileInfo(staged).isFile()) throw OSError(QStringLiteral("No restore is staged at %1").arg(staged));
    detail::replace_file(staged, PENDING_RESTORE());
}

void unstage_restore() {
    const QString staged = staged_restore_path();
    detail::remove_file(staged);
    detail::remove_db_files(staged);
}

Counts stage_restore(const QString& path, qint64 member_limit, const Progress& progress) {
    const QString check = restore_check_path();
    const QString own = config::join(config::DATA_DIR(), QStringLiteral("restore-own.db"));
    struct Cleanup {
        QString check, own;
        ~Cleanup() {
            detail::remove_db_files(check);
            detail::remove_db_files(own);
        }
    } cleanup{check, own};
    detail::remove_db_files(check);
    detail::remove_db_files(own);

    // Only a plain file is ever opened: a named pipe would block the open for reading for good,
    // a device or socket feed it without end (its status is read by path, nothing is opened).
    const platform::EntryKind kind = platform::entry_info(path).kind;
    if (kind == platform::EntryKind::Special || kind == platform::EntryKind::Folder) throw UserError(NOT_A_BACKUP);
    platform::make_private_file(check);
    // The show's own database, or its log or index, is read through SQLite only: any other open
    // and close of them in this process would drop the show's locks on them.
    // The shares of the whole a venue's show takes: taking the file in, checking it, copying its rows.
    ProgressSteps steps(progress, {20, 20, 60});
    const auto taken_in = [&](double part) { steps.at(0, part); };
    const LiveFile live = live_file(path);
    if (live == LiveFile::side) throw UserError(NOT_A_BACKUP);
    if (live == LiveFile::database) {
        _copy_db(check, taken_in);
        if (QFileInfo(check).size() > member_limit) throw UserError(TOO_LARGE_BACKUP);
    } else if (ZipHandle z = open_archive(path)) {
        extract_member(z.get(), check, member_limit, taken_in);
    } else {
        copy_content(path, check, member_limit, taken_in);
    }
    steps.at(0, 1.0);

    Counts result;
    try {
        result = check_candidate(check);
    } catch (const DatabaseError&) {
        throw UserError(NOT_A_BACKUP);
    }
    // What is restored is the program's own tables with the backup's rows: the backup's table
    // definitions (CHECK constraints, DEFAULTs, generated columns) would run in the live database.
    steps.at(1, 1.0);
    try {
        copy_into_own_tables(check, own, NOT_A_BACKUP, OUTSIDE_DB_TIME_LIMIT, [&](double part) { steps.at(2, part); });
        steps.at(2, 1.0);
    } catch (const DatabaseError& e) {
        if (e.code() == SQLITE_INTERRUPT) throw UserError(DAMAGED_BACKUP);
        throw;
    }
    for (const QString& suffix : SIDE_SUFFIXES) QFile::remove(own + suffix);
    platform::restrict_file(own);
    detail::replace_file(own, staged_restore_path());
    return result;
}

bool apply_pending_restore() {
    const QString pending = PENDING_RESTORE();
    if (!QFileInfo::exists(pending)) return false;
    const QString db = config::DB_PATH();
    try {
        recheck_pending(pending);
        const QString folder = backups_folder();
        const QString before = QDir(folder).filePath(
            QStringLiteral("before-restore-") + now().toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral(".db"));
        if (QFileInfo::exists(db)) {
            platform::make_private_folder(folder);
            fold_wal(db);
            // Written under a name of its own and renamed once whole: a copy cut short (a kill,
            // a full disk) never passes for a before-restore copy.
            // Hidden, so no file dialog lists it; the next start removes one a kill left.
            const QString part = QDir(folder).filePath(QLatin1Char('.') + QFileInfo(before).fileName() + QStringLiteral(".part"));
            detail::remove_db_files(part);
            platform::make_private_file(part);
            try {
                _copy_db(part);
            } catch (...) {
                log::exception(lcBackup(), QStringLiteral("Couldn't copy the old database before restore"));
                detail::remove_db_files(part);
                detail::copy_file_keep_times(db, part);
            }
            detail::replace_file(part, before);
        }
        // A log or index left beside the restored file would be read as its own; they go
        // beside the before-restore copy instead, and come back if the swap fails.
        QList<QPair<QString, QString>> moved;
        try {
            for (const QString& suffix : SIDE_SUFFIXES) {
                if (!QFileInfo::exists(db + suffix)) continue;
                platform::make_private_folder(folder);
                detail::replace_file(db + suffix, before + suffix);
                moved.append({db + suffix, before + suffix});
            }
            detail::replace_file(pending, db);
        } catch (...) {
            for (const auto& [original, aside] : std::as_const(moved)) {
                try {
                    detail::replace_file(aside, original);
                } catch (...) {
                    log::exception(lcBackup(), QStringLiteral("Couldn't put %1 back").arg(original));
                }
            }
            throw;
        }
        log::info(lcBackup(), QStringLiteral("Backup restored"));
        return true;
    } catch (...) {
        log::exception(lcBackup(), QStringLiteral("Restore failed; keeping the current database"));
        return false;
    }
}

}  // namespace velmora::backup
