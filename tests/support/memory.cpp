/*
 * Reads the peak resident size from Linux's /proc, optionally resetting it first.
 */
#include "tests/support/memory.h"

#include <QByteArray>
#include <QFile>

namespace velmora::test {

qint64 peak_kib(bool reset) {
    if (reset) {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1) return -1;
    }
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    // From "VmHWM:  5120 kB", dropping the six label characters and trimming leaves "5120 kB",
    // whose first word gives 5120.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

}  // namespace velmora::test
