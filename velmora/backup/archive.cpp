#include "velmora/backup/archive.h"
#include "velmora/backup/log.h"

#include "velmora/backup/copies.h"
#include "velmora/backup/history_csv.h"
#include "velmora/backup/leftovers.h"
#include "velmora/backup/machine.h"
#include "velmora/backup/owned_archives.h"
#include "velmora/backup/progress.h"
#include "velmora/backup/util.h"
#include "velmora/base/json.h"
#include "velmora/db/sql.h"
#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/base/text.h"
#include "velmora/platform/files/cache_files.h"
#include "velmora/platform/files/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <sqlite3.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <optional>

namespace velmora::backup {
namespace {

const QString AUTO_PREFIX = QStringLiteral("Velmora Host Backup ");
const QString AUTO_SUFFIX = QStringLiteral(" (auto).zip");

const char* const DAY_NAMES[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
const char* const MONTH_NAMES[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

QString two(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

// "Friday May 03, 2024 09:30 PM".
QString english_date_time(const QDateTime& when) {
    const QDate d = when.date();
    const QTime t = when.time();
    int hour12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    return QStringLiteral("%1 %2 %3, %4 %5:%6 %7")
        .arg(QLatin1String(DAY_NAMES[d.dayOfWeek() - 1]), QLatin1String(MONTH_NAMES[d.month() - 1]), two(d.day()),
             QString::number(d.year()), two(hour12), two(t.minute()),
             t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

[[noreturn]] void zip_failed(const QString& path, zip_t* z) {
    QString why = QString::fromUtf8(zip_strerror(z));
    const bool full = zip_error_code_system(zip_get_error(z)) == ENOSPC;
    zip_discard(z);
    if (full) throw DiskFullError(QStringLiteral("Couldn't write %1: %2").arg(path, why), QFileInfo(path).absolutePath());
    throw OSError(QStringLiteral("Couldn't write %1: %2").arg(path, why));
}

// Free space under which a write that failed is taken for a full disk.
constexpr qint64 FULL_DISK_MARGIN = 1024 * 1024;

bool nearly_full(const QString& folder) {
    const QStorageInfo disk(folder);
    return disk.isValid() && disk.bytesAvailable() < FULL_DISK_MARGIN;
}

// A failure of a backup into `folder` (its copy made in `work`), told as a full disk when it is
// one; read before anything of the backup is removed, which frees the space again.
[[noreturn]] void rethrow_backup_failure(const std::exception_ptr& e, const QString& folder, const QString& work) {
    QString detail;
    bool database_full = false;
    try {
        std::rethrow_exception(e);
    } catch (const DiskFullError&) {
        throw;
    } catch (const DatabaseError& d) {
        detail = QString::fromUtf8(d.what());
        database_full = d.code() == SQLITE_FULL;
    } catch (const std::exception& x) {
        detail = QString::fromUtf8(x.what());
    } catch (...) {
        throw;
    }
    if (nearly_full(folder)) throw DiskFullError(detail, folder);
    if (database_full || nearly_full(work)) throw DiskFullError(detail, config::DATA_DIR());
    std::rethrow_exception(e);
}

// Adds a member from a source (freed here when the add fails) with Deflate compression at
// `level` (0: the library's default).
void add_member(zip_t* z, const QString& path, const char* name, zip_source_t* src, zip_uint32_t level = 0) {
    if (!src) zip_failed(path, z);
    zip_int64_t index = zip_file_add(z, name, src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
        zip_source_free(src);
        zip_failed(path, z);
    }
    if (zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_DEFLATE, level) < 0) zip_failed(path, z);
}

struct ArchiveContent {
    QString db_file;
    QString csv_file;
    std::optional<QByteArray> settings;
    QByteArray readme;
    QByteArray comment;  // this profile's mark (owned_archives.h)
};

// libzip's word on how far the archive's writing has come.
void zip_moved_on(zip_t*, double part, void* state) {
    const auto& moved_on = *static_cast<const std::function<void(double)>*>(state);
    try {
        moved_on(part);
    } catch (...) {
        // Telling how far it has come never stops the writing.
    }
}

// Writes the archive's members in their fixed order: database, history, settings, read-me.
void write_zip(const QString& path, const ArchiveContent& c, const std::function<void(double)>& moved_on) {
    int code = 0;
    zip_t* z = zip_open(detail::zip_path(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z) {
        zip_error_t err;
        zip_error_init_with_code(&err, code);
        QString why = QString::fromUtf8(zip_error_strerror(&err));
        zip_error_fini(&err);
        throw OSError(QStringLiteral("Couldn't write %1: %2").arg(path, why));
    }
    const QByteArray db_file = detail::zip_path(c.db_file);
    const QByteArray csv_file = detail::zip_path(c.csv_file);
    // The database is nearly the whole archive (a big library's songs): at the fastest level it
    // is packed several times faster, and hardly larger.
    add_member(z, path, "velmorahost.db", zip_source_file(z, db_file.constData(), 0, -1), 1);
    add_member(z, path, "singer-history.csv", zip_source_file(z, csv_file.constData(), 0, -1));
    if (c.settings) {
        add_member(z, path, "settings.json",
                   zip_source_buffer(z, c.settings->constData(), zip_uint64_t(c.settings->size()), 0));
    }
    add_member(z, path, "READ ME.txt", zip_source_buffer(z, c.readme.constData(), zip_uint64_t(c.readme.size()), 0));
    if (zip_set_archive_comment(z, c.comment.constData(), zip_uint16_t(c.comment.size())) < 0) zip_failed(path, z);
    if (moved_on) zip_register_progress_callback_with_state(z, 0.01, zip_moved_on, nullptr, const_cast<std::function<void(double)>*>(&moved_on));
    if (zip_close(z) < 0) zip_failed(path, z);
}

std::optional<QByteArray> read_settings_file() {
    const QString path = config::SETTINGS_PATH();
    if (!QFileInfo::exists(path)) return std::nullopt;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw OSError(QStringLiteral("Couldn't read %1: %2").arg(path, f.errorString()));
    QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw OSError(QStringLiteral("Couldn't read %1: %2").arg(path, f.errorString()));
    // A studio key that an older version kept in the file (until the next save moves it out)
    // stays out of the archive.
    if (data.contains(config::SECRET_KEY)) {
        if (auto parsed = json::try_loads(data); parsed && parsed->is_object() && parsed->contains(config::SECRET_KEY)) {
            parsed->erase(config::SECRET_KEY);
            data = QByteArray::fromStdString(json::dumps_indent(*parsed, 2));
        }
    }
    return data;
}

}  // namespace

QString busy_line() { return QStringLiteral("A backup is being saved. Try again once it's done."); }

QString disk_full_text(const QString& folder) {
    return QStringLiteral("The disk is full, so the backup couldn't be saved. Your show itself is safe: nothing of it "
                          "was lost.\n\nFree some space on the disk that holds:\n") +
           folder +
           QStringLiteral("\n\nor choose another backup folder (Show > Backups > Choose Backup Folder), then back up "
                          "again.");
}

QString disk_full_line(const QString& folder) {
    return QStringLiteral("Disk full: the backup wasn't saved - your show is safe. Free some space on the disk that holds ") +
           folder + QStringLiteral(" or choose another backup folder");
}

QString full_disk_of(const std::exception_ptr& e) {
    try {
        if (e) std::rethrow_exception(e);
    } catch (const DiskFullError& d) {
        return d.folder();
    } catch (...) {
    }
    return {};
}

QString archive_name(const QDateTime& when, bool is_auto, int n) {
    return QStringLiteral("Velmora Host Backup ") + when.toString(QStringLiteral("yyyy-MM-dd HHmm")) +
           (n > 1 ? QStringLiteral(" (%1)").arg(n) : QString()) + (is_auto ? QStringLiteral(" (auto)") : QString()) +
           QStringLiteral(".zip");
}

QString readme_text(const QDateTime& when, const QString& reason, qint64 singers, qint64 songs) {
    QString version = QStringLiteral("Program version ") + config::APP_VERSION();
    if (!reason.isEmpty()) version += QStringLiteral(" - ") + reason;
    const QStringList lines{
        QStringLiteral("Velmora Host backup - ") + english_date_time(when),
        version,
        QString(),
        text::group_thousands(singers) + QStringLiteral(" singers, ") + text::group_thousands(songs) +
            QStringLiteral(" songs in their history."),
        QString(),
        QStringLiteral("To restore everything: Velmora Host > Show > Backups > Restore From Backup, then pick this .zip file."),
        QStringLiteral("singer-history.csv opens in Excel, and can also be brought into Velmora Host on another "
                       "computer with Show > Import Singer History."),
    };
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString default_dir() { return config::join(documents_dir(), QStringLiteral("Velmora Host Backups")); }

QString backup_dir(const config::Settings& settings) {
    QString folder = settings.get(config::setting::BackupFolder);
    if (folder.isEmpty()) folder = default_dir();
    // Made for this user only; a folder the host already has is left as it is.
    if (!QFileInfo(folder).isDir()) platform::make_private_folder(folder);
    return folder;
}

void prune_auto_backups(const QString& folder, const QString& written) {
    // This profile's own only, in the order it wrote them: another host's archives, and a file
    // whose name or time says it is newer, neither go nor count.
    const QList<OwnArchive> own = own_archives(folder, AUTO_PREFIX, AUTO_SUFFIX);
    qsizetype extra = own.size() - AUTO_KEEP;
    for (qsizetype i = 0; i < own.size() && extra > 0; ++i) {
        if (own[i].path == written) continue;
        QFile::remove(own[i].path);
        --extra;
    }
}

QString make_backup(config::Settings& settings, bool is_auto, const QString& reason, const QString& in_folder) {
    settings.flush();  // the archive takes the settings file as it is on disk
    const QString target = write_backup(in_folder.isEmpty() ? backup_dir(settings) : in_folder, is_auto, reason);
    note_backup(settings, target);
    return target;
}

namespace {

// Whether anything (a dangling link too) is at `path`.
bool taken(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Moves the whole archive `part` to the archive's name in `folder`: over an archive this profile
// wrote in the same minute of the same kind, never over anything else (another host's archive in
// a shared folder), which gives it the next free name, " (2)" ... Returns its path.
QString place_archive(const QString& part, const QString& folder, const QDateTime& when, bool is_auto) {
    for (int n = 1; n < 100; ++n) {
        const QString target = QDir(folder).filePath(archive_name(when, is_auto, n));
        if (taken(target)) {
            if (!own_mark(target)) continue;
            detail::replace_file(part, target);
            return target;
        }
        QString why;
        if (platform::rename_noreplace(part, target, &why)) return target;
        if (!taken(target)) throw OSError(QStringLiteral("Couldn't move %1 to %2: %3").arg(part, target, why));
    }
    throw OSError(QStringLiteral("Couldn't find a free name for the backup in %1").arg(folder));
}

}  // namespace

QString write_backup(const QString& folder, bool is_auto, const QString& reason, const Progress& progress) {
    try {
        detail::make_dirs(folder);
    } catch (...) {
        rethrow_backup_failure(std::current_exception(), folder, work_root());
    }
    const QDateTime when = now();
    QString target;
    {
        // Every temporary is this user's only from its creation, and goes with `work` whichever
        // step fails; a run cut short leaves them where the next sweep finds them.
        std::optional<BackupWork> work;
        try {
            work.emplace();
            ArchiveContent content;
            content.db_file = work->make_file(QStringLiteral("velmorahost.db"));
            content.csv_file = work->make_file(QStringLiteral("singer-history.csv"));
            // The shares of the whole a venue's show takes: the copy, the history, the archive.
            ProgressSteps steps(progress, {10, 10, 80});
            _copy_db(content.db_file, [&](double done) { steps.at(0, done); });
            qint64 songs = 0;
            qint64 singers = 0;
            {
                SQLite::Database con = detail::open_db(content.db_file, SQLite::OPEN_READONLY, 5000);
                songs = _write_history_csv(con, content.csv_file);
                singers = db::guarded([&] { return con.execAndGet("SELECT COUNT(*) FROM singers").getInt64(); });
            }
            steps.at(1, 1.0);
            content.readme = readme_text(now(), reason, singers, songs).toUtf8();
            content.settings = read_settings_file();
            content.comment = mark_comment(new_mark());
            const QString part = work->make_partial(QDir(folder).filePath(archive_name(when, is_auto)));
            write_zip(part, content, [&](double done) { steps.at(2, done); });
            steps.at(2, 1.0);
            target = place_archive(part, folder, when, is_auto);
        } catch (...) {
            rethrow_backup_failure(std::current_exception(), folder, work_root());
        }
    }
    sweep_backup_leftovers();
    if (is_auto) prune_auto_backups(folder, target);
    return target;
}

void note_backup(config::Settings& settings, const QString& archive) {
    settings.set(config::setting::LastBackupAt, double(now().toMSecsSinceEpoch()) / 1000.0);
    settings.save_async();
    log::info(lcBackup(), QStringLiteral("Backup written: %1").arg(archive));
}

}  // namespace velmora::backup
