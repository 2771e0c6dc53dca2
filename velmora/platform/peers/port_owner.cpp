#include "velmora/platform/peers/port_owner.h"

#include "velmora/base/read_up_to.h"

#include <QFile>
#include <QString>

namespace velmora::platform {

#ifdef Q_OS_WIN

std::optional<QList<qint64>> port_listeners(quint16) { return std::nullopt; }

#else

namespace {

// The system's socket tables can be long on a busy machine; past this they are not ours to read.
constexpr qint64 TABLE_LIMIT = 64 * 1024 * 1024;
// A socket's state in the table: listening.
const QByteArray LISTEN = "0A";

// Whether a table address (hex, each 32-bit word in the machine's order, so 127.0.0.1 reads
// "0100007F") is a loopback address or every address, of either family.
bool reachable_locally(const QByteArray& address) {
    const QByteArray a = address.toUpper();
    if (a.size() == 8) return a == "00000000" || a.endsWith("7F");
    if (a.size() == 32) {
        return a == QByteArray(32, '0') || a == "00000000000000000000000001000000" ||
               (a.startsWith("0000000000000000FFFF0000") && a.endsWith("7F"));
    }
    return false;
}

// Adds the owners of the listening sockets at `port` in one table; false when it can't be read.
bool read_table(const char* path, quint16 port, QList<qint64>& owners) {
    QFile table(QString::fromLatin1(path));
    if (!table.open(QIODevice::ReadOnly)) return false;
    const QByteArray text = read_up_to(table, TABLE_LIMIT);
    if (table.error() != QFileDevice::NoError || text.size() > TABLE_LIMIT) return false;
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> f = lines[i].simplified().split(' ');
        // sl local_address rem_address st tx:rx tr:when retrnsmt uid ...
        if (f.size() < 8 || f[3] != LISTEN) continue;
        const qsizetype colon = f[1].lastIndexOf(':');
        if (colon < 0) continue;
        bool ok = false;
        if (f[1].mid(colon + 1).toUInt(&ok, 16) != port || !ok) continue;
        if (!reachable_locally(f[1].left(colon))) continue;
        const qint64 uid = f[7].toLongLong(&ok);
        if (ok && !owners.contains(uid)) owners << uid;
    }
    return true;
}

}  // namespace

std::optional<QList<qint64>> port_listeners(quint16 port) {
    QList<qint64> owners;
    const bool v4 = read_table("/proc/net/tcp", port, owners);
    const bool v6 = read_table("/proc/net/tcp6", port, owners);
    if (!v4 && !v6) return std::nullopt;
    return owners;
}

#endif

}  // namespace velmora::platform
