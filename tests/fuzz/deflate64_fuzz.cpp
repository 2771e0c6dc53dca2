// Fuzz target: the Deflate64 decoder (make fuzz builds and runs it with the others).
// The first byte picks the mode (whole stream, a known size, a limit); the rest is the stream.
// Any failure must be a Deflate64Error; the decoder must neither crash nor run away.

#include <cstddef>
#include <cstdint>

#include "velmora/zip/deflate64.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const int mode = data[0] % 3;
    const qint64 number = data[1] << 8 | data[2];
    const QByteArray stream(reinterpret_cast<const char*>(data + 3), static_cast<qsizetype>(size - 3));
    try {
        QByteArray out;
        if (mode == 0) {
            out = velmora::zip::inflate64(stream);
        } else if (mode == 1) {
            out = velmora::zip::inflate64(stream, number * 16);
            if (out.size() != number * 16) __builtin_trap();
        } else {
            out = velmora::zip::inflate64(stream, {}, number);
        }
    } catch (const velmora::zip::Deflate64Error&) {
    }
    return 0;
}
