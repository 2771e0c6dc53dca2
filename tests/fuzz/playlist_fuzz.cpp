// Fuzz target: the playlist file reader (M3U and plain lists of paths or file addresses).

#include "tests/fuzz/fuzz_support.h"
#include "velmora/bgm/engine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)velmora::bgm::parse_playlist(velmora::fuzz::bytes(data, size), QStringLiteral("/music/lists"));
    return 0;
}
