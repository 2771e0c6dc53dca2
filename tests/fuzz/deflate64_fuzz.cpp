// libFuzzer target for the Deflate64 decoder. Not part of the normal build; from the source
// folder, build and run it by hand:
//
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fPIC -DQT_NO_KEYWORDS -I. \
//     $(pkg-config --cflags Qt6Core libzip) tests/fuzz/deflate64_fuzz.cpp velmora/zip/deflate64.cpp \
//     velmora/zip/deflate64_tables.cpp velmora/base/errors.cpp velmora/platform/memory.cpp \
//     $(pkg-config --libs Qt6Core libzip zlib) -o /tmp/deflate64_fuzz
//   /tmp/deflate64_fuzz -max_len=70000 -rss_limit_mb=1024 -max_total_time=60
//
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
