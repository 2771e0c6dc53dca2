#include "velmora/backup/leftovers.h"
#include "velmora/backup/log.h"

#include "velmora/backup/copies.h"
#include "velmora/backup/restore.h"
#include "velmora/backup/util.h"
#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/platform/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velmora::backup {
namespace {

// The file in a job's folder that names its partial archive.
const QString PARTIAL_NOTE = QStringLiteral("partial-archive");
// A note is a path: anything longer is not one of ours.
constexpr qint64 NOTE_LIMIT = 64 * 1024;
const QString ARCHIVE_PREFIX = QStringLiteral("Velmora Host Backup ");

// The job folders and partial archives this process is writing now.
struct InUse {
    QMutex lock;
    QSet<QString> paths;
};
InUse& in_use() {
    static InUse u;
    return u;
}
bool used(const QString& path) {
    QMutexLocker l(&in_use().lock);
    return in_use().paths.contains(path);
}
void claim(const QString& path) {
    QMutexLocker l(&in_use().lock);
    in_use().paths.insert(path);
}
void release(const QString& path) {
    QMutexLocker l(&in_use().lock);
    in_use().paths.remove(path);
}

// Only the folder's own entries that are plain files (never through a link), by name.
QFileInfoList plain_files(const QString& folder) {
    QFileInfoList out;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QFileInfo& fi : entries)
        if (fi.isFile() && !fi.isSymLink()) out << fi;
    return out;
}

// What a sweep removed, for its log line.
thread_local int t_removed = 0;

void remove_quietly(const QString& path) {
    if (QFile::remove(path))
        ++t_removed;
    else if (QFileInfo::exists(path))
        log::warning(lcBackup(), QStringLiteral("Couldn't remove the leftover %1").arg(log::plain(path)));
}

// A partial archive of ours, or the zip library's temporary beside one: removed unless this
// process writes it now.
void remove_partial(const QString& partial) {
    if (used(partial)) return;
    const QFileInfo info(partial);
    const QString name = info.fileName();
    for (const QFileInfo& fi : plain_files(info.absolutePath())) {
        const QString n = fi.fileName();
        if (n == name || (n.startsWith(name + QLatin1Char('.')) && n.size() == name.size() + 7)) remove_quietly(fi.filePath());
    }
}

// The partial archive a job folder names, read with a bound.
QString noted_partial(const QString& job) {
    QFile note(QDir(job).filePath(PARTIAL_NOTE));
    if (!QFileInfo(note.fileName()).isFile() || !note.open(QIODevice::ReadOnly)) return {};
    const QString path = QString::fromUtf8(note.read(NOTE_LIMIT));
    // Only a partial archive's name is ever removed through a note.
    const QString name = QFileInfo(path).fileName();
    if (!name.startsWith(QLatin1Char('.') + ARCHIVE_PREFIX) || !name.endsWith(QStringLiteral(".zip.part"))) return {};
    return path;
}

void remove_folder(const QString& folder) {
    if (QDir(folder).removeRecursively())
        ++t_removed;
    else
        log::warning(lcBackup(), QStringLiteral("Couldn't remove the leftover %1").arg(log::plain(folder)));
}

// Logs how much a sweep found to remove, when it found any.
void log_removed(const char* what) {
    if (t_removed > 0)
        log::info(lcBackup(), QStringLiteral("Removed %1 leftovers of unfinished %2").arg(t_removed).arg(QLatin1String(what)));
    t_removed = 0;
}

// Whether `name` is that of a file `prefix`...`marker`... (with a leading dot for the hidden form).
bool leftover_name(const QString& name, const QString& prefix, const QString& marker) {
    const QString bare = name.startsWith(QLatin1Char('.')) ? name.mid(1) : name;
    return bare.startsWith(prefix) && bare.indexOf(marker, prefix.size()) >= 0;
}

#ifndef Q_OS_WIN
// A folder older versions made in the system's temporary folder for a backup: ours (this user's,
// a real folder) and holding nothing but a backup's two files.
bool old_backup_temp(const QFileInfo& fi) {
    struct stat st {};
    if (::lstat(QFile::encodeName(fi.filePath()).constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != ::geteuid())
        return false;
    const QStringList inside = QDir(fi.filePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (inside.isEmpty()) return false;
    for (const QString& n : inside) {
        if (!n.startsWith(QStringLiteral("velmorahost.db")) && n != QLatin1String("singer-history.csv")) return false;
    }
    return true;
}
#endif

}  // namespace

QString work_root() { return config::join(config::DATA_DIR(), QStringLiteral("backup-work")); }

QString partial_path(const QString& target) {
    const QFileInfo info(target);
    return QDir(info.path()).filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".part"));
}

BackupWork::BackupWork() {
    const QString root = work_root();
    platform::make_private_folder(root);
    for (int tries = 0; tries < 100 && _dir.isEmpty(); ++tries) {
        const QString name = QStringLiteral("job-%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
        const QString path = QDir(root).filePath(name);
        // Claimed before it exists, so that a sweep meanwhile passes it over.
        claim(path);
#ifndef Q_OS_WIN
        const bool made = ::mkdir(QFile::encodeName(path).constData(), 0700) == 0;
        const int why = errno;
#else
        const bool made = QDir().mkdir(path);
        const int why = QFileInfo::exists(path) ? EEXIST : EIO;
#endif
        if (made) {
#ifndef Q_OS_WIN
            // Owner-only whatever the process's umask.
            ::chmod(QFile::encodeName(path).constData(), 0700);
#endif
            _dir = path;
            break;
        }
        release(path);
        if (why != EEXIST)
            throw OSError(QStringLiteral("Couldn't create the folder %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(why))));
    }
    if (_dir.isEmpty()) throw OSError(QStringLiteral("Couldn't create a folder in %1").arg(root));
}

BackupWork::~BackupWork() {
    if (!_partial.isEmpty()) {
        release(_partial);
        remove_partial(_partial);
    }
    remove_folder(_dir);
    release(_dir);
}

QString BackupWork::make_file(const QString& name) const {
    const QString path = QDir(_dir).filePath(name);
    detail::remove_db_files(path);
    platform::make_private_file(path);
    if (!QFileInfo(path).isFile()) throw OSError(QStringLiteral("Couldn't create %1").arg(path));
    return path;
}

void BackupWork::make_partial(const QString& partial) {
    claim(partial);
    _partial = partial;
    // The note comes first: a kill at any later moment leaves a partial archive the sweep finds.
    const QString note = make_file(PARTIAL_NOTE);
    QFile f(note);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(partial.toUtf8()) != partial.toUtf8().size() ||
        !f.flush())
        throw OSError(QStringLiteral("Couldn't write %1: %2").arg(note, f.errorString()));
    f.close();
    detail::remove_file(partial);
    platform::make_private_file(partial);
    if (!QFileInfo(partial).isFile()) throw OSError(QStringLiteral("Couldn't create %1").arg(partial));
}

void sweep_backup_leftovers(const QString& folder) {
    t_removed = 0;
    try {
        const QString root = work_root();
        for (const QFileInfo& fi : QDir(root).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
            if (fi.isSymLink() || used(fi.filePath())) continue;
            const QString partial = noted_partial(fi.filePath());
            if (!partial.isEmpty()) remove_partial(partial);
            remove_folder(fi.filePath());
        }
        if (folder.isEmpty()) return;
        for (const QFileInfo& fi : plain_files(folder)) {
            const QString name = fi.fileName();
            if (!leftover_name(name, ARCHIVE_PREFIX, QStringLiteral(".zip.part"))) continue;
            const qsizetype end = name.indexOf(QStringLiteral(".zip.part")) + 9;
            if (used(QDir(folder).filePath(name.left(end)))) continue;
            remove_quietly(fi.filePath());
        }
    } catch (...) {
        log::exception(lcBackup(), QStringLiteral("Couldn't remove what an unfinished backup left"));
    }
    log_removed("backups");
}

void sweep_start_leftovers() {
    t_removed = 0;
    try {
        for (const QString& name : {QStringLiteral("restore-staged.db"), QStringLiteral("restore-check.db"),
                                    QStringLiteral("restore-own.db")}) {
            for (const char* side : {"", "-journal", "-wal", "-shm"}) {
                const QString path = config::join(config::DATA_DIR(), name + QLatin1String(side));
                if (QFileInfo::exists(path)) remove_quietly(path);
            }
        }
        for (const QFileInfo& fi : plain_files(backups_folder())) {
            const QString name = fi.fileName();
            if (leftover_name(name, QStringLiteral("velmorahost-"), QStringLiteral(".db.part")) ||
                leftover_name(name, QStringLiteral("before-restore-"), QStringLiteral(".db.part")))
                remove_quietly(fi.filePath());
        }
#ifndef Q_OS_WIN
        // Older versions made each backup's copy in a folder "<program>-XXXXXX" of the system's
        // temporary folder, which a cut-short run left there.
        const QFileInfoList temps = QDir(QDir::tempPath())
                                        .entryInfoList({config::APP_NAME + QStringLiteral("-??????")},
                                                       QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QFileInfo& fi : temps)
            if (old_backup_temp(fi)) remove_folder(fi.filePath());
#endif
    } catch (...) {
        log::exception(lcBackup(), QStringLiteral("Couldn't remove what an unfinished restore or copy left"));
    }
    log_removed("restores and copies");
}

}  // namespace velmora::backup
