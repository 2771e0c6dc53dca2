/*
 * Makes a private folder and brand-new files under paths where other users may have put something
 * first. Both POSIX functions let the system call itself decide whether the name is free, rather
 * than asking beforehand. A folder that already exists is accepted only after checks on its open
 * descriptor, while an existing file is always refused. Expected refusals come back as an empty
 * string or false; a failed creation or write of a file throws OSError.
 */
#include "velmora/platform/files/temp_files.h"

#include "velmora/base/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velmora::platform {

namespace {

QString reason(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

}  // namespace

#ifndef Q_OS_WIN

QString own_temp_folder(const QString& name) {
    const QString base = QDir::tempPath();  // "" when TMPDIR names no folder
    if (base.isEmpty() || !QDir().mkpath(base)) return {};
    const QByteArray dir = QFile::encodeName(QDir(base).filePath(name));
    // EEXIST is no failure yet: whatever stands there is judged below.
    if (::mkdir(dir.constData(), 0700) != 0 && errno != EEXIST) return {};
    // Opened without following a link, then checked through the open folder itself, so what is
    // checked is what is used.
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
    // Covers an older folder with, say, mode 0755, and a umask that took bits from the mkdir
    // above. If the mode can't be set, the folder is not used.
    if (ok && (st.st_mode & 07777) != 0700) ok = ::fchmod(fd, 0700) == 0;
    ::close(fd);
    return ok ? QFile::decodeName(dir) : QString();
}

bool create_new_file(const QString& path, const QByteArray& data) {
    const QByteArray p = QFile::encodeName(path);
    // O_CREAT with O_EXCL checks and creates in one step, and fails with EEXIST on a dangling link
    // too.
    const int fd = ::open(p.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == EEXIST) return false;
        throw OSError(QStringLiteral("Cannot create %1: %2").arg(path, reason(errno)));
    }
    qsizetype done = 0;
    // One write may take only part of the data, so each round goes on from `done`. Empty data
    // skips the loop and leaves an empty file.
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Saved before close and unlink can change errno. A write of zero bytes counts as EIO,
            // so the loop can't spin.
            const int err = n < 0 ? errno : EIO;
            ::close(fd);
            ::unlink(p.constData());
            throw OSError(QStringLiteral("Cannot write %1: %2").arg(path, reason(err)));
        }
        done += n;
    }
    // Some file systems report a failed write only at close, so the file counts as written only
    // after this.
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(p.constData());
        throw OSError(QStringLiteral("Cannot write %1: %2").arg(path, reason(err)));
    }
    return true;
}

#else

QString own_temp_folder(const QString& name) {
    const QString dir = QDir(QDir::tempPath()).filePath(name);
    return QDir().mkpath(dir) ? dir : QString();
}

bool create_new_file(const QString& path, const QByteArray& data) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        // NewOnly refuses an existing file; this tells that refusal from a real failure. The link
        // test is there because exists() is false for a dangling link.
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) return false;
        throw OSError(QStringLiteral("Cannot create %1: %2").arg(path, f.errorString()));
    }
    const bool written = f.write(data) == data.size() && f.flush();
    f.close();
    if (!written || f.error() != QFileDevice::NoError) {
        f.remove();
        throw OSError(QStringLiteral("Cannot write %1: %2").arg(path, f.errorString()));
    }
    return true;
}

#endif

}  // namespace velmora::platform
