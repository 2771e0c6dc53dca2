/*
 * Appends chunks of up to 64 KiB until the cap, end or error.
 */
#include "velmora/base/read_up_to.h"

#include <algorithm>

namespace velmora {

QByteArray read_up_to(QIODevice& dev, qint64 limit) {
    const qint64 cap = limit + 1;
    QByteArray out;
    // Clamped, since a position past the end would make the difference negative.
    if (!dev.isSequential()) out.reserve(qsizetype(std::clamp<qint64>(dev.size() - dev.pos(), 0, cap)));
    char buf[64 * 1024];
    while (out.size() < cap) {
        const qint64 n = dev.read(buf, std::min<qint64>(qint64(sizeof buf), cap - out.size()));
        if (n <= 0) break;
        out.append(buf, qsizetype(n));
    }
    return out;
}

}  // namespace velmora
