#pragma once
// CD+G packet streams built byte by byte for tests and benchmarks.

#include <QByteArray>

#include <array>
#include <cstdint>
#include <initializer_list>

namespace velmora::test {

// Appends one 24-byte packet per call: command, instruction, two parity bytes, 16 data bytes
// and four parity bytes (the parity bytes are filled with 0xAA, which nothing may read).
class CdgStream {
public:
    // A raw packet; data holds up to 16 bytes, the rest are 0.
    CdgStream& packet(int command, int instruction, std::initializer_list<int> data = {});
    // n packets of all zero bytes (command 0: time passes, nothing is drawn).
    CdgStream& idle(int n = 1);
    CdgStream& memory_preset(int colour, int repeat = 0);
    CdgStream& border_preset(int colour);
    // A 6 x 12 tile; bits[k] holds line k's six pixels, bit 5 leftmost (set = colour1).
    CdgStream& tile(int row, int column, int colour0, int colour1, const std::array<int, 12>& bits, bool xor_ = false);
    // A tile of one colour.
    CdgStream& solid(int row, int column, int colour);
    // Horizontal/vertical commands 0-3 (1 = right/down, 2 = left/up) and fine offsets.
    CdgStream& scroll(bool copy, int fill, int hcmd, int vcmd, int hoff = 0, int voff = 0);
    // Eight palette entries from 0xRGB values (4 bits each), into 0-7 or 8-15.
    CdgStream& palette(bool high, const std::array<int, 8>& rgb);
    // The reference pattern: all 900 tiles drawn so that pattern_pixel gives every pixel.
    CdgStream& pattern();
    // Raw bytes after the last packet (a trailing partial packet).
    CdgStream& tail(int bytes);

    const QByteArray& bytes() const { return _bytes; }
    qint64 packets() const { return _bytes.size() / 24; }

    // The palette index that pattern() leaves at (x, y).
    static int pattern_pixel(int x, int y);
    // A palette of 16 distinct colours in 0xRGB form (entries 0-7, then 8-15).
    static std::array<int, 8> distinct_colours(bool high);

private:
    QByteArray _bytes;
};

// A random well-formed stream of n packets: every instruction the decoder knows, tiles on the
// grid, memory and border presets with repeat 0, scrolls without fine offsets, idle packets.
// With one_way_scrolls every scroll moves the picture along exactly one axis: ffmpeg's decoder
// blanks the picture on a scroll that does not move and wraps the corner of a copy scroll that
// moves both ways differently, so a stream for comparing with it leaves those out.
QByteArray random_cdg(std::uint32_t seed, qint64 packets, bool one_way_scrolls = false);

// A stream shaped like a karaoke song of the given length: a title screen, then lyric lines
// drawn tile by tile and wiped with XOR tiles, palette changes and idle packets between.
QByteArray song_cdg(int seconds, std::uint32_t seed = 1);

}  // namespace velmora::test
