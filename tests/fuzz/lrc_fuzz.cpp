// Fuzz target: the LRC lyrics reader and the vocal spans taken from its lines.

#include "tests/fuzz/fuzz_support.h"
#include "velmora/bgm/lyrics.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const velmora::bgm_lyrics::Lines lines = velmora::bgm_lyrics::parse_lrc(QString::fromUtf8(velmora::fuzz::bytes(data, size)));
    (void)velmora::bgm_lyrics::vocal_spans(lines);
    return 0;
}
