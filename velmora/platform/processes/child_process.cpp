#include "velmora/platform/processes/child_process.h"

#include "velmora/base/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#ifndef Q_OS_WIN
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace velmora::platform {

void child_end_with_parent(qint64 parent_pid) noexcept {
#ifdef Q_OS_LINUX
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have gone between the fork and the call above: then nobody would send it.
    if (::getppid() != pid_t(parent_pid)) ::_exit(127);
#else
    Q_UNUSED(parent_pid);
#endif
}

void end_with_program(QProcess& p) {
#ifdef Q_OS_LINUX
    const qint64 parent = qint64(::getpid());
    p.setChildProcessModifier([parent] { child_end_with_parent(parent); });
#else
    // Windows ends no child with its parent by itself; the players' owners stop them on exit.
    Q_UNUSED(p);
#endif
}

#ifndef Q_OS_WIN
namespace {

struct RuntimeDir {
    QString path;
    bool temporary = false;  // made by us in the temporary folder
};

// A real folder (not a link), owned by this user, that no one else may enter.
bool is_private_dir(const QByteArray& path) {
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// "velmorahost" in $XDG_RUNTIME_DIR, when that folder is the user's own and short enough.
QString runtime_folder() {
    QByteArray base = qgetenv("XDG_RUNTIME_DIR");
    while (base.size() > 1 && base.endsWith('/')) base.chop(1);
    if (!base.startsWith('/')) return {};
    struct stat st {};
    if (::lstat(base.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 022) != 0)
        return {};
    QByteArray dir = base + "/velmorahost";
    if (dir.size() + 1 + SOCKET_NAME_ROOM > MAX_SOCKET_PATH) return {};
    if (::mkdir(dir.constData(), 0700) != 0 && errno != EEXIST) return {};
    struct stat own {};
    if (::lstat(dir.constData(), &own) == 0 && S_ISDIR(own.st_mode) && own.st_uid == ::geteuid())
        ::chmod(dir.constData(), 0700);
    return is_private_dir(dir) ? QFile::decodeName(dir) : QString();
}

// A fresh folder with a random name in the temporary folder (mkdtemp makes it 0700).
QString temporary_folder() {
    QByteArray tmp = QFile::encodeName(QDir::tempPath());
    while (tmp.size() > 1 && tmp.endsWith('/')) tmp.chop(1);
    if (!tmp.startsWith('/') || tmp.size() + 19 + 1 + SOCKET_NAME_ROOM > MAX_SOCKET_PATH) tmp = "/tmp";
    QByteArray templ = tmp + "/velmorahost-XXXXXX";
    if (!::mkdtemp(templ.data()))
        throw OSError(QStringLiteral("Cannot make a private folder in %1: %2")
                          .arg(QFile::decodeName(tmp), QString::fromLocal8Bit(std::strerror(errno))));
    if (!is_private_dir(templ))
        throw OSError(QStringLiteral("The folder %1 is not private").arg(QFile::decodeName(templ)));
    return QFile::decodeName(templ);
}

const RuntimeDir& runtime_dir() {
    static const RuntimeDir dir = [] {
        RuntimeDir d;
        d.path = runtime_folder();
        if (d.path.isEmpty()) {
            d.path = temporary_folder();
            d.temporary = true;
        }
        return d;
    }();
    return dir;
}

}  // namespace
#endif

const QString& private_runtime_dir() {
#ifdef Q_OS_WIN
    static const QString none;
    return none;
#else
    return runtime_dir().path;
#endif
}

void remove_private_file(const QString& path) {
#ifdef Q_OS_WIN
    Q_UNUSED(path);
#else
    const QString& dir = private_runtime_dir();
    QFileInfo info(path);
    if (dir.isEmpty() || info.fileName().isEmpty() || info.fileName() == QLatin1String("..") ||
        QDir::cleanPath(info.absolutePath()) != dir)
        return;
    ::unlink(QFile::encodeName(path).constData());
#endif
}

void remove_private_runtime_dir() {
#ifndef Q_OS_WIN
    const RuntimeDir& d = runtime_dir();
    if (d.temporary) ::rmdir(QFile::encodeName(d.path).constData());
#endif
}

}  // namespace velmora::platform
