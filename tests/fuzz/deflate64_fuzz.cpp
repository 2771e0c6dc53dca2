// Fuzz target: the Deflate64 decoder (make fuzz builds and runs it with the others).
// The first byte picks the mode (whole stream, a known size, a limit), the next two a size; the
// rest is the stream.
// Any failure must be a Deflate64Error; the decoder must neither crash nor run away.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "velmora/zip/deflate64.h"

// Output looked at per input: small, as a run decodes thousands of inputs a second; a stream
// that would decode to more is cut there by the decoder's own limit or expected size. Every
// code path of the decoder shows within a few kilobytes (a longest match is cut by the limit
// as any other).
constexpr qint64 OUT_LIMIT = 1 << 12;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const int mode = data[0] % 3;
    const qint64 number = (data[1] << 8 | data[2]) % (OUT_LIMIT + 1);
    const QByteArray stream(reinterpret_cast<const char*>(data + 3), static_cast<qsizetype>(size - 3));
    try {
        QByteArray out;
        if (mode == 0) {
            // The stream handed over piece by piece and decoded up to OUT_LIMIT; the sink also
            // asks to stop there.
            qsizetype read = 0;
            qint64 got = 0;
            const velmora::zip::Source source = [&](char* buf, qint64 n) {
                const qint64 take = std::min<qint64>(n, stream.size() - read);
                std::memcpy(buf, stream.constData() + read, size_t(take));
                read += take;
                return take;
            };
            velmora::zip::inflate64(source, [&](const char*, qint64 n) { return (got += n) < OUT_LIMIT; }, {},
                                    OUT_LIMIT);
        } else if (mode == 1) {
            out = velmora::zip::inflate64(stream, number);
            if (out.size() != number) __builtin_trap();
        } else {
            out = velmora::zip::inflate64(stream, {}, number);
        }
    } catch (const velmora::zip::Deflate64Error&) {
    }
    return 0;
}
