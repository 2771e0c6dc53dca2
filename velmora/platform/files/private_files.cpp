#include "velmora/platform/files/private_files.h"

#include "velmora/base/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velmora::platform {

#ifndef Q_OS_WIN

namespace {

// The open file or folder fd, when it is this user's own: its permission bits held to `mode`.
void hold_to(int fd, mode_t mode) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 07777 & ~mode) != 0)
        (void)::fchmod(fd, st.st_mode & mode);
}

// The file at `native`, when it is this user's own regular file (not a link), held to `mode` by
// its path: nothing is opened.
void hold_path_to(const QByteArray& native, mode_t mode) {
    struct stat st {};
    if (::lstat(native.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        (st.st_mode & 07777 & ~mode) != 0)
        (void)::chmod(native.constData(), st.st_mode & mode);
}

}  // namespace

void make_private_folder(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) {
        const QString parent = info.absolutePath();
        if (!QDir().mkpath(parent)) throw OSError(QStringLiteral("Cannot create folder %1").arg(parent));
        const QByteArray native = QFile::encodeName(path);
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            throw OSError(QStringLiteral("Cannot create folder %1").arg(path));
    }
    if (!QFileInfo(path).isDir()) throw OSError(QStringLiteral("Cannot create folder %1: a file stands there").arg(path));
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;  // a link to a folder: used as it is
    hold_to(fd, 0700);
    ::close(fd);
}

void make_private_file(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    // Only a file made here is opened: one already there may be a database SQLite has open, and
    // closing any descriptor of it would drop every lock this process holds on it.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return;
    }
    if (errno == EEXIST) hold_path_to(native, 0600);
}

void restrict_file(const QString& path) { hold_path_to(QFile::encodeName(path), 0600); }

#else

void make_private_folder(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir()) return;
    if (info.exists()) throw OSError(QStringLiteral("Cannot create folder %1: a file stands there").arg(path));
    if (!QDir().mkpath(path)) throw OSError(QStringLiteral("Cannot create folder %1").arg(path));
}

void make_private_file(const QString&) {}

void restrict_file(const QString&) {}

#endif

}  // namespace velmora::platform
