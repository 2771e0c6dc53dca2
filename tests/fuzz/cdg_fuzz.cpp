// Fuzz target: the CD+G decoder. The input is the subcode stream; it is played through, sought
// back into the middle and drawn. No content may make the decoder fail.

#include "tests/fuzz/fuzz_support.h"
#include "velmora/cdg/decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    velmora::cdg::CdgDecoder dec(velmora::fuzz::bytes(data, size));
    const qint64 n = dec.n_packets();
    dec.seek_packet(n);
    const QImage end = dec.rgb_image();
    dec.seek_packet(n / 2);
    dec.seek_packet(n + 5);
    if (dec.pos() != n) velmora::fuzz::fail("seek past the end not clamped");
    if (dec.rgb_image() != end) velmora::fuzz::fail("replay after a rewind drew another picture");
    (void)dec.image();
    (void)dec.border_color();
    return 0;
}
