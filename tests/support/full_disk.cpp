/*
 * Mounts the small file system, writes 4096-byte blocks until one does not fit, and undoes the
 * mount in the destructor.
 */
#include "tests/support/full_disk.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <sys/mount.h>
#include <unistd.h>

namespace velmora::test {

FullDisk::FullDisk(const QString& folder) : _where(QFile::encodeName(folder)) {
    if (::geteuid() != 0) {
        _why = QStringLiteral("mounting a small tmpfs needs root");
        return;
    }
    if (::mount("tmpfs", _where.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=16k,mode=0700") != 0) {
        _why = QStringLiteral("could not mount a tmpfs: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    // Set before the filling, so the destructor unmounts however the writes end.
    _mounted = true;
    QFile ballast(folder + QStringLiteral("/ballast"));
    if (ballast.open(QIODevice::WriteOnly))
        while (ballast.write(QByteArray(4096, 'x')) == 4096 && ballast.flush()) {
        }
}

FullDisk::~FullDisk() {
    // MNT_DETACH takes the mount away even while a file in it is open.
    if (_mounted) ::umount2(_where.constData(), MNT_DETACH);
}

}  // namespace velmora::test
