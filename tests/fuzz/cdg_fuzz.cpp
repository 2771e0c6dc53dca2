// Fuzz target: the CD+G decoder. The input is the subcode stream; it is played through, sought
// back into the middle and played on again. No content may make the decoder fail, a replay
// must reach the same picture, and the picture must only use the palette's colours.

#include "tests/fuzz/fuzz_support.h"
#include "velmora/cdg/decoder.h"

#include <algorithm>
#include <cstring>

// The first MAX_PACKETS packets of the input: longer than a snapshot interval, so a rewind
// restores a snapshot and replays from it; a longer stream repeats the same paths, slower.
constexpr std::size_t MAX_PACKETS = velmora::cdg::SNAP_EVERY + velmora::cdg::SNAP_EVERY / 2;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    size = std::min(size, MAX_PACKETS * velmora::cdg::PACKET);
    velmora::cdg::CdgDecoder dec(velmora::fuzz::bytes(data, size));
    const qint64 n = dec.n_packets();
    dec.seek_packet(n);
    // The decoder's state at the end, compared whole (cheaper than pictures of it, and the same).
    const velmora::cdg::Screen screen = dec.screen();
    const velmora::cdg::Palette palette = dec.palette();
    const int border = dec.border();
    dec.seek_packet(n / 2);
    dec.seek_packet(n + 5);
    if (dec.pos() != n) velmora::fuzz::fail("seek past the end not clamped");
    if (dec.screen() != screen || dec.palette() != palette || dec.border() != border)
        velmora::fuzz::fail("replay after a rewind drew another picture");
    // Every screen entry indexes the 16-colour palette (what drawing the picture relies on),
    // looked at eight entries at a time.
    std::uint64_t high = 0;
    for (std::size_t i = 0; i + 8 <= screen.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, screen.data() + i, 8);
        high |= word;
    }
    if (high & 0xF0F0F0F0F0F0F0F0ull) velmora::fuzz::fail("a screen entry outside the palette");
    (void)dec.image();
    (void)dec.border_color();
    return 0;
}
