/*
 * Builds CD+G data as a growing byte array of 24-byte packets, and makes three kinds of stream
 * from it: a fixed tile pattern, seeded random packets and a song-like sequence. The drawing calls
 * return the stream so that they chain, and their order is the order in which a decoder meets the
 * packets. pattern and pattern_pixel share the same formulas, so a decoded picture can be checked
 * without a stored image. random_cdg and song_cdg count packets to know when to stop, then cut the
 * bytes to length.
 */
#include "tests/support/cdg_stream.h"

#include <random>

namespace velmora::test {

namespace {

constexpr char PARITY = char(0xAA);

int pattern_colour0(int r, int c) { return (r + c) % 16; }
// Adds 1 to 15 to colour 0, modulo 16, so the two colours of a tile always differ and each set bit
// shows. Row 1, column 12: colour 0 is 13, the offset is 1 + 17 % 15 = 3, and colour 1 wraps to 0.
int pattern_colour1(int r, int c) { return (pattern_colour0(r, c) + 1 + (r * 5 + c) % 15) % 16; }
int pattern_bits(int r, int c, int k) { return (r * 7 + c * 5 + k * 11 + 3) & 0x3F; }

}  // namespace

CdgStream& CdgStream::packet(int command, int instruction, std::initializer_list<int> data) {
    QByteArray p(24, '\0');
    p[0] = char(command);
    p[1] = char(instruction);
    p[2] = p[3] = PARITY;
    int i = 4;
    for (int v : data) {
        // Values past the sixteenth are dropped, so they can't run into the closing parity bytes.
        if (i >= 20) break;
        p[i++] = char(v);
    }
    p[20] = p[21] = p[22] = p[23] = PARITY;
    _bytes += p;
    return *this;
}

CdgStream& CdgStream::idle(int n) {
    _bytes += QByteArray(24 * n, '\0');
    return *this;
}

CdgStream& CdgStream::memory_preset(int colour, int repeat) { return packet(9, 1, {colour, repeat}); }

CdgStream& CdgStream::border_preset(int colour) { return packet(9, 2, {colour}); }

CdgStream& CdgStream::tile(int row, int column, int colour0, int colour1, const std::array<int, 12>& bits,
                           bool xor_) {
    QByteArray p(24, '\0');
    p[0] = 9;
    p[1] = char(xor_ ? 38 : 6);
    p[4] = char(colour0);
    p[5] = char(colour1);
    p[6] = char(row);
    p[7] = char(column);
    // Two colours, row, column and twelve lines of pixels fill the 16 data bytes (4 to 19)
    // exactly.
    for (int k = 0; k < 12; ++k) p[8 + k] = char(bits[k]);
    _bytes += p;
    return *this;
}

// With both colours equal the bits make no difference, so they are left at zero.
CdgStream& CdgStream::solid(int row, int column, int colour) { return tile(row, column, colour, colour, {}); }

CdgStream& CdgStream::scroll(bool copy, int fill, int hcmd, int vcmd, int hoff, int voff) {
    // The command sits above the four offset bits: command 2 with offset 3 gives 0x23. An offset
    // over 15 would spill into the command.
    return packet(9, copy ? 24 : 20, {fill, (hcmd << 4) | hoff, (vcmd << 4) | voff});
}

CdgStream& CdgStream::palette(bool high, const std::array<int, 8>& rgb) {
    QByteArray p(24, '\0');
    p[0] = 9;
    p[1] = char(high ? 31 : 30);
    for (int i = 0; i < 8; ++i) {
        const int r = (rgb[i] >> 8) & 0xF, g = (rgb[i] >> 4) & 0xF, b = rgb[i] & 0xF;
        // Twelve bits of colour go into two 6-bit values, with green split between them: 0xF96
        // becomes 0x3E (red 15, green's upper bits 2) and 0x16 (green's lower bits 1, blue 6).
        p[4 + 2 * i] = char((r << 2) | (g >> 2));
        p[5 + 2 * i] = char(((g & 3) << 4) | b);
    }
    _bytes += p;
    return *this;
}

CdgStream& CdgStream::pattern() {
    for (int r = 0; r < 18; ++r)
        for (int c = 0; c < 50; ++c) {
            std::array<int, 12> bits{};
            for (int k = 0; k < 12; ++k) bits[k] = pattern_bits(r, c, k);
            tile(r, c, pattern_colour0(r, c), pattern_colour1(r, c), bits);
        }
    return *this;
}

CdgStream& CdgStream::tail(int bytes) {
    // The filler equals the command byte of a graphics packet, so a decoder that took the partial
    // packet for a whole one would see a drawing command. packets() rounds down and doesn't count
    // a tail under 24 bytes. Call this last, since packets added after it would be out of step.
    _bytes += QByteArray(bytes, char(9));
    return *this;
}

int CdgStream::pattern_pixel(int x, int y) {
    const int r = y / 12, c = x / 6;
    const bool set = pattern_bits(r, c, y % 12) & (0x20 >> (x % 6));
    return set ? pattern_colour1(r, c) : pattern_colour0(r, c);
}

std::array<int, 8> CdgStream::distinct_colours(bool high) {
    static constexpr std::array<int, 8> LO = {0x000, 0xF00, 0x0F0, 0x00F, 0xFF0, 0x0FF, 0xF0F, 0xFFF};
    static constexpr std::array<int, 8> HI = {0x888, 0x800, 0x080, 0x008, 0x880, 0x088, 0x808, 0x444};
    return high ? HI : LO;
}

QByteArray random_cdg(std::uint32_t seed, qint64 packets, bool one_way_scrolls) {
    std::mt19937 rng(seed);
    CdgStream s;
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    // Scroll commands: 0 still, 1 right/down, 2 left/up, 3 still.
    auto scroll = [&](bool copy) {
        int h = pick(4), v = pick(4);
        if (one_way_scrolls) {
            h = pick(2) ? 1 + pick(2) : 0;
            // Vertical movement is picked only when there is no horizontal one, so exactly one of
            // the two is non-zero.
            v = h ? 0 : 1 + pick(2);
        }
        s.scroll(copy, pick(16), h, v);
    };
    s.palette(false, CdgStream::distinct_colours(false)).palette(true, CdgStream::distinct_colours(true));
    while (s.packets() < packets) {
        const int kind = pick(100);
        std::array<int, 12> bits{};
        // Drawn for every packet, tile or not, so moving this into the tile branches would change
        // the stream a seed gives.
        for (int& b : bits) b = pick(64);
        if (kind < 10) s.idle();
        else if (kind < 45) s.tile(pick(18), pick(50), pick(16), pick(16), bits);
        else if (kind < 65) s.tile(pick(18), pick(50), pick(16), pick(16), bits, true);
        else if (kind < 67) s.memory_preset(pick(16));
        else if (kind < 70) s.border_preset(pick(16));
        else if (kind < 76) {
            std::array<int, 8> rgb{};
            for (int& c : rgb) c = pick(0x1000);
            s.palette(pick(2) == 1, rgb);
        } else if (kind < 84) scroll(true);
        else if (kind < 92) scroll(false);
        else if (kind < 95) s.packet(pick(2) ? 0x0A : 0x08, 6, {1, 2, 3, 4, 0x3F, 0x3F});  // not graphics
        else if (kind < 97) s.packet(9, 28, {pick(16)});
        else s.packet(9, 40 + pick(20), {pick(16), pick(16), pick(18), pick(50)});
    }
    // Each pass adds one packet, so this cuts something off only when fewer than the two palette
    // packets were asked for.
    return s.bytes().left(packets * 24);
}

QByteArray song_cdg(int seconds, std::uint32_t seed) {
    std::mt19937 rng(seed);
    // CD+G plays 300 packets a second, so ten seconds are 3000 packets.
    const qint64 total = qint64(seconds) * 300;
    CdgStream s;
    int page = 0;
    while (s.packets() < total) {
        // One page of lyrics every four seconds: clear, colours, four lines drawn, then sung.
        const qint64 page_end = s.packets() + 1200;
        // The clear is sent eight times with a rising repeat number, as on real discs, where a
        // lost packet is then made good by the next.
        for (int i = 0; i < 8; ++i) s.memory_preset(page % 2, i);
        s.border_preset(page % 2);
        s.palette(page % 3 == 0, CdgStream::distinct_colours(page % 3 == 0));
        for (int line = 0; line < 4; ++line)
            for (int col = 5; col < 45; ++col) {
                std::array<int, 12> bits{};
                for (int& b : bits) b = int(rng() & 0x3F);
                s.tile(3 + line * 3, col, 0, 2 + line, bits);
                s.tile(4 + line * 3, col, 0, 2 + line, bits);
                s.idle();
            }
        for (int line = 0; line < 4; ++line)
            for (int col = 5; col < 45; ++col) {
                // XOR with colour 9 and all pixels set changes colour numbers in place: on the
                // first line text 2 becomes 11 and background 0 becomes 9. Only the upper of the
                // line's two tile rows is wiped.
                s.tile(3 + line * 3, col, 0, 9, {0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F},
                       true);
                s.idle();
            }
        if (page % 5 == 4) s.scroll(true, 0, 0, 2);
        while (s.packets() < page_end) s.idle();
        ++page;
    }
    // Pages are whole, so the last one may run over: ten seconds take three pages, 3600 packets,
    // cut back to 3000.
    return s.bytes().left(total * 24);
}

}  // namespace velmora::test
