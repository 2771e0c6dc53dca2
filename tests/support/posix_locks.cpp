/*
 * Builds the device and inode key that /proc/locks uses for a file, then counts the lines that
 * carry this key and the given pid.
 */
#include "tests/support/posix_locks.h"

#include <QFile>
#include <QStringList>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace velmora::test {

int posix_locks(qint64 pid, const QString& path) {
    struct stat st {};
    // Device numbers are two-digit hex and the inode is decimal: major 8, minor 1 gives
    // "08:01:1234567".
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    // "1: POSIX  ADVISORY  READ 4242 08:01:1234567 128 128"; a waiting lock's line has "->".
    const QString file = QStringLiteral("%1:%2:%3")
                             .arg(major(st.st_dev), 2, 16, QLatin1Char('0'))
                             .arg(minor(st.st_dev), 2, 16, QLatin1Char('0'))
                             .arg(quint64(st.st_ino));
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly)) return 0;
    int held = 0;
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QStringList f = QString::fromLatin1(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // In a waiting lock's line "->" takes index 1 and shifts the rest, so the type test leaves
        // it out.
        if (f.size() >= 6 && f[1] == QLatin1String("POSIX") && f[4] == QString::number(pid) && f[5] == file) ++held;
    }
    return held;
}

}  // namespace velmora::test
