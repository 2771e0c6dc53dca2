#pragma once
// Reading a file of outside size into memory with a ceiling.

#include <QByteArray>
#include <QIODevice>

namespace velmora {

// Reads `dev` from where it stands to its end, stopping once more than `limit` bytes are in:
// at most limit + 1 bytes, so a caller tells a file over the limit by the size. Memory grows
// with what the device holds, never to the limit up front. A read error ends the reading early;
// the device's error() tells it.
QByteArray read_up_to(QIODevice& dev, qint64 limit);

}  // namespace velmora
