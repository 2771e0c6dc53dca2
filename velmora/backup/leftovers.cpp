#include "velmora/backup/leftovers.h"
#include "velmora/backup/log.h"

#include "velmora/backup/copies.h"
#include "velmora/backup/owned_archives.h"
#include "velmora/backup/restore.h"
#include "velmora/backup/util.h"
#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/platform/files/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QRandomGenerator>

#include <optional>

#include <algorithm>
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

#ifndef Q_OS_WIN
// Whether the entry at `path` (never followed as a link) is this account's own plain file, and
// its identity.
std::optional<struct stat> own_plain_file(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return std::nullopt;
    return st;
}
#endif

// What a job folder's note says of its partial archive: its path, and once the job made it, the
// file it made ("made <device> <inode>").
struct Note {
    QString partial;
    QString made;
};

// Whether the partial archive a note names is the one the job made: the very file it made, or
// the whole archive the zip library put in its place, with this profile's mark. Anything else
// at that name (another host's, which the job found there) is not.
bool partial_is_ours(const Note& note) {
#ifndef Q_OS_WIN
    if (const std::optional<struct stat> st = own_plain_file(note.partial)) {
        const QStringList made = note.made.split(QLatin1Char(' '));
        if (made.size() == 3 && made[1] == QString::number(qulonglong(st->st_dev)) &&
            made[2] == QString::number(qulonglong(st->st_ino)))
            return true;
    }
#else
    if (!note.made.isEmpty() && QFileInfo(note.partial).isFile()) return true;
#endif
    return own_mark(note.partial).has_value();
}

// Whether `file` is a temporary the zip library makes for `partial` while it writes it (the
// whole archive, written beside it and renamed over it at the end): libzip 1.7 (Debian 12) names
// it "<partial>.XXXXXX", libzip 1.11 (Debian 13) "<partial>.XXXXXX.part", each X a letter or a
// digit. A system upgraded from the one to the other may hold either, so both are known whichever
// library this build uses.
bool is_zip_temporary(const QString& file, const QString& partial) {
    if (!file.startsWith(partial + QLatin1Char('.'))) return false;
    QStringView rest = QStringView(file).mid(partial.size() + 1);
    if (rest.size() == 6 + 5 && rest.endsWith(QLatin1String(".part"))) rest.chop(5);
    return rest.size() == 6 && std::all_of(rest.begin(), rest.end(), [](QChar c) {
               return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                      (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
           });
}

// The zip library's temporaries beside a partial archive, of this account.
QStringList zip_temporaries(const QString& partial) {
    QStringList out;
    const QFileInfo info(partial);
    const QString name = info.fileName();
    for (const QFileInfo& fi : plain_files(info.absolutePath())) {
        if (!is_zip_temporary(fi.fileName(), name)) continue;
#ifndef Q_OS_WIN
        if (!own_plain_file(fi.filePath())) continue;
#endif
        out << fi.filePath();
    }
    return out;
}

// Removes a partial archive this job made, with the zip library's temporaries beside it, unless
// this process writes it now. True when nothing of it is left.
bool remove_partial(const Note& note) {
    if (used(note.partial)) return false;
    if (!partial_is_ours(note)) return true;  // nothing of ours there
    for (const QString& temporary : zip_temporaries(note.partial)) remove_quietly(temporary);
    remove_quietly(note.partial);
    return !QFileInfo::exists(note.partial);
}

// What a job folder's note says, read with a bound; an empty partial when it says nothing usable.
Note read_note(const QString& job) {
    QFile file(QDir(job).filePath(PARTIAL_NOTE));
    if (!QFileInfo(file.fileName()).isFile() || !file.open(QIODevice::ReadOnly)) return {};
    const QStringList lines = QString::fromUtf8(file.read(NOTE_LIMIT)).split(QLatin1Char('\n'));
    // Only a partial archive's name is ever removed through a note.
    const QString name = QFileInfo(lines[0]).fileName();
    if (!name.startsWith(QLatin1Char('.') + ARCHIVE_PREFIX) || !name.endsWith(QStringLiteral(".part"))) return {};
    return {lines[0], lines.size() > 1 ? lines[1] : QString()};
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
// A folder older versions made in the system's temporary folder: ours (this user's, a real
// folder) and holding nothing but files of the given names.
bool old_temp_folder(const QFileInfo& fi, const QStringList& names) {
    struct stat st {};
    if (::lstat(QFile::encodeName(fi.filePath()).constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != ::geteuid())
        return false;
    const QStringList inside = QDir(fi.filePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (inside.isEmpty()) return false;
    for (const QString& n : inside) {
        if (!std::any_of(names.begin(), names.end(), [&](const QString& name) { return n.startsWith(name); })) return false;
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
    bool partial_gone = true;
    if (!_partial.isEmpty()) {
        release(_partial);
        partial_gone = remove_partial(Note{_partial, _made});
    }
    // A partial archive that stays keeps the note that names it, for the next sweep.
    if (partial_gone) remove_folder(_dir);
    release(_dir);
}

QString BackupWork::make_file(const QString& name) const {
    const QString path = QDir(_dir).filePath(name);
    detail::remove_db_files(path);
    platform::make_private_file(path);
    if (!QFileInfo(path).isFile()) throw OSError(QStringLiteral("Couldn't create %1").arg(path));
    return path;
}

namespace {

void write_note(const QString& note, const QString& partial, const QString& made) {
    QFile f(note);
    const QByteArray text = (made.isEmpty() ? partial : partial + QLatin1Char('\n') + made).toUtf8();
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size() || !f.flush())
        throw OSError(QStringLiteral("Couldn't write %1: %2").arg(note, f.errorString()));
}

// Creates `path` as a new empty owner-only file, never over anything already there (a link
// included): what the note records of it ("made ..."), or nothing with the system's reason.
std::optional<QString> create_new(const QString& path, int* why) {
#ifndef Q_OS_WIN
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        *why = errno;
        return std::nullopt;
    }
    struct stat st {};
    const bool known = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (!known) {
        *why = EIO;
        return std::nullopt;
    }
    return QStringLiteral("made %1 %2").arg(qulonglong(st.st_dev)).arg(qulonglong(st.st_ino));
#else
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *why = QFileInfo::exists(path) || QFileInfo(path).isSymLink() ? EEXIST : EIO;
        return std::nullopt;
    }
    return QStringLiteral("made");
#endif
}

}  // namespace

QString BackupWork::make_partial(const QString& target) {
    const QString note = make_file(PARTIAL_NOTE);
    const QString first = partial_path(target);
    for (int tries = 0; tries < 100; ++tries) {
        // A name someone else holds in a shared folder is left to them: the next try takes one
        // of this job's own.
        const QString partial =
            tries == 0 ? first
                       : first.chopped(5) + QStringLiteral(".%1.part").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        claim(partial);
        // The note comes first: a kill at any later moment leaves nothing of the job's that the
        // sweep can't find, and the sweep removes only the file the note says the job made.
        write_note(note, partial, QString());
        int why = 0;
        if (const std::optional<QString> made = create_new(partial, &why)) {
            _partial = partial;
            _made = *made;
            write_note(note, partial, _made);
            return partial;
        }
        release(partial);
        if (why != EEXIST)
            throw OSError(QStringLiteral("Couldn't create %1: %2").arg(partial, QString::fromLocal8Bit(std::strerror(why))));
    }
    throw OSError(QStringLiteral("Couldn't create a partial archive beside %1").arg(target));
}

void sweep_backup_leftovers() {
    t_removed = 0;
    try {
        for (const QFileInfo& fi : QDir(work_root()).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
            if (fi.isSymLink() || used(fi.filePath())) continue;
            const Note note = read_note(fi.filePath());
            // A partial archive that stays keeps its note, for the next sweep.
            if (!note.partial.isEmpty() && !remove_partial(note)) continue;
            remove_folder(fi.filePath());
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
        if (QFileInfo::exists(record_part_path())) remove_quietly(record_part_path());
        for (const QFileInfo& fi : plain_files(backups_folder())) {
            const QString name = fi.fileName();
            if (leftover_name(name, QStringLiteral("velmorahost-"), QStringLiteral(".db.part")) ||
                leftover_name(name, QStringLiteral("before-restore-"), QStringLiteral(".db.part")))
                remove_quietly(fi.filePath());
        }
#ifndef Q_OS_WIN
        // Older versions made each backup's copy in a folder "<program>-XXXXXX" of the system's
        // temporary folder, and unpacked a history import's zip into "vlm-hoster-XXXXXX" there,
        // which a cut-short run left.
        const QDir temp(QDir::tempPath());
        const QDir::Filters dirs = QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot;
        for (const QFileInfo& fi : temp.entryInfoList({config::APP_NAME + QStringLiteral("-??????")}, dirs))
            if (old_temp_folder(fi, {QStringLiteral("velmorahost.db"), QStringLiteral("singer-history.csv")}))
                remove_folder(fi.filePath());
        for (const QFileInfo& fi : temp.entryInfoList({QStringLiteral("vlm-hoster-??????")}, dirs))
            if (old_temp_folder(fi, {QStringLiteral("singers.mdb"), QStringLiteral("songs.mdb"), QStringLiteral("singer-history.csv")}))
                remove_folder(fi.filePath());
#endif
    } catch (...) {
        log::exception(lcBackup(), QStringLiteral("Couldn't remove what an unfinished restore or copy left"));
    }
    log_removed("restores and copies");
}

}  // namespace velmora::backup
