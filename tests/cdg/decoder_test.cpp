// The decoder on streams built byte by byte, checked pixel by pixel.

#include "velmora/cdg/decoder.h"
#include "tests/support/cdg_stream.h"
#include "tests/support/media.h"
#include "tests/support/profile.h"

#include <QFile>
#include <gtest/gtest.h>

#include <functional>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using cdg::CdgDecoder;
using test::CdgStream;

namespace {

using PixelFn = std::function<int(int x, int y)>;

// Expected index at one pixel after the stream's pattern() has been drawn. The tests use it as the
// background, so moved pixels can be told from untouched ones by comparing P at shifted
// coordinates.
int P(int x, int y) { return CdgStream::pattern_pixel(x, y); }

// Seeking to n_packets() puts the position just past the last whole packet, so the decoder handed
// back has applied the entire stream.
CdgDecoder decode(const QByteArray& bytes) {
    CdgDecoder d(bytes);
    d.seek_packet(d.n_packets());
    return d;
}

// Every pixel of the screen against the expected index; stops at the first few differences.
::testing::AssertionResult screen_is(const CdgDecoder& d, const PixelFn& expect) {
    // The loops visit the whole screen, so bad ends as the full count of differing pixels, while
    // first keeps just the earliest in row order.
    int bad = 0;
    QString first;
    for (int y = 0; y < cdg::H; ++y)
        for (int x = 0; x < cdg::W; ++x) {
            // The screen is one row-major array with a stride of W and one colour index per pixel,
            // so (2, 1) sits at 1 * 300 + 2 = 302.
            const int got = d.screen()[y * cdg::W + x];
            const int want = expect(x, y);
            // The order of the two tests matters: bad++ runs only after a mismatch, so it counts
            // mismatches, and the text is built when the count was still zero.
            if (got != want && bad++ == 0) first = QStringLiteral("(%1, %2) is %3, expected %4").arg(x).arg(y).arg(got).arg(want);
        }
    if (bad == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << bad << " pixels differ, first " << first.toStdString();
}

// Twelve tile rows of six pixels, with 0x20 as the leftmost. The line runs from the left edge in
// row 0 to the right edge in row 5, then back to the left by row 11, so a tile drawn mirrored left
// to right would not match.
const std::array<int, 12> DIAGONAL = {0x20, 0x10, 0x08, 0x04, 0x02, 0x01, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20};
// Tells whether column j (0-5) of row k (0-11) is set. Row 2 holds 0x08 and 0x20 >> 2 is 0x08, so
// (2, 2) is set. Neither argument is checked and k indexes the array, so callers test that the
// pixel lies inside the tile before they call this with tile-relative coordinates.
bool diagonal_bit(int j, int k) { return DIAGONAL[k] & (0x20 >> j); }

}  // namespace

// Each case adds a few packets to the same background and gives the whole expected screen as a
// function of x and y. Pixels that should not change are checked as strictly as those that should.
TEST(CdgDecoder, EachInstructionChangesExactlyItsPixels) {
    struct Case {
        const char* name;
        CdgStream stream;
        PixelFn expect;
    };
    const CdgStream base = CdgStream().pattern();
    // Works on a copy of base, so packets added for one case do not leak into the next.
    auto on_base = [&](auto add) {
        CdgStream s = base;
        add(s);
        return s;
    };
    // The border strips are 6 pixels wide at the left and right and 12 lines high at the top and
    // bottom, the size of one tile. On a 300 by 216 screen that leaves x 6-293 and y 12-203
    // inside.
    auto in_border = [](int x, int y) { return y < 12 || y >= 204 || x < 6 || x >= 294; };

    // Tiles are given as row, then column, and start at x = 6 * column, y = 12 * row, so row 17,
    // column 49 starts at (294, 204). In the scrolls 1 means right or down and 2 left or up. The
    // expectations look backwards, asking where a pixel came from: after a copy to the right, x =
    // 0 shows old pixel 294. Adding 294 rather than subtracting 6 keeps the left operand of % from
    // going negative.
    const std::vector<Case> cases = {
        {"pattern alone", base, P},
        {"memory preset fills everything, border strips too", on_base([](CdgStream& s) { s.border_preset(3).memory_preset(5); }),
         [](int, int) { return 5; }},
        {"memory preset with a repeat counter still fills", on_base([](CdgStream& s) { s.memory_preset(7, 9); }),
         [](int, int) { return 7; }},
        {"memory preset colour is masked to 4 bits", on_base([](CdgStream& s) { s.memory_preset(0xF4); }),
         [](int, int) { return 4; }},
        {"border preset paints the strips only", on_base([](CdgStream& s) { s.border_preset(3); }),
         [&](int x, int y) { return in_border(x, y) ? 3 : P(x, y); }},
        {"normal tile at the top-left", on_base([](CdgStream& s) { s.tile(0, 0, 2, 9, DIAGONAL); }),
         [](int x, int y) { return x < 6 && y < 12 ? (diagonal_bit(x, y) ? 9 : 2) : P(x, y); }},
        {"tile in the last row and column lands in the bottom-right corner",
         on_base([](CdgStream& s) { s.tile(17, 49, 2, 9, DIAGONAL); }),
         [](int x, int y) { return x >= 294 && y >= 204 ? (diagonal_bit(x - 294, y - 204) ? 9 : 2) : P(x, y); }},
        {"tile column 50 is off the grid", on_base([](CdgStream& s) { s.tile(3, 50, 2, 9, DIAGONAL); }), P},
        {"tile row 18 is off the grid", on_base([](CdgStream& s) { s.tile(18, 3, 2, 9, DIAGONAL); }), P},
        {"tile row 31 and column 63 are off the grid", on_base([](CdgStream& s) { s.tile(31, 63, 2, 9, DIAGONAL); }), P},
        {"tile row and column take their low bits only", on_base([](CdgStream& s) { s.tile(0x20 | 1, 0x40 | 2, 2, 9, DIAGONAL); }),
         [](int x, int y) {
             // Row 0x21 keeps its low 5 bits and becomes 1, and column 0x42 keeps its low 6 bits
             // and becomes 2. The tile therefore covers x 12-17 and y 12-23 instead of being
             // dropped as off the grid.
             return x >= 12 && x < 18 && y >= 12 && y < 24 ? (diagonal_bit(x - 12, y - 12) ? 9 : 2) : P(x, y);
         }},
        {"XOR tile with colours 0 and 15 inverts the set pixels",
         on_base([](CdgStream& s) { s.tile(5, 7, 0, 15, DIAGONAL, true); }),
         [](int x, int y) {
             // Column 7 starts at x = 42 and row 5 at y = 60.
             bool in = x >= 42 && x < 48 && y >= 60 && y < 72;
             // The bounds test must come first, since diagonal_bit would index outside its table
             // for other rows. Clear pixels are XORed with 0 and so keep their value, while a set
             // pixel of index 5 becomes 10.
             return in && diagonal_bit(x - 42, y - 60) ? P(x, y) ^ 15 : P(x, y);
         }},
        {"XOR tile combines clear pixels with colour 0",
         on_base([](CdgStream& s) { s.tile(5, 7, 3, 12, DIAGONAL, true); }),
         [](int x, int y) {
             bool in = x >= 42 && x < 48 && y >= 60 && y < 72;
             // Here the clear pixels change as well: an index of 5 becomes 5 ^ 3 = 6 where the bit
             // is clear and 5 ^ 12 = 9 where it is set.
             return in ? P(x, y) ^ (diagonal_bit(x - 42, y - 60) ? 12 : 3) : P(x, y);
         }},
        {"two identical XOR tiles cancel out",
         on_base([](CdgStream& s) { s.tile(9, 20, 5, 10, DIAGONAL, true).tile(9, 20, 5, 10, DIAGONAL, true); }), P},
        {"scroll copy right wraps the last 6 pixels round", on_base([](CdgStream& s) { s.scroll(true, 4, 1, 0); }),
         [](int x, int y) { return P((x + 294) % 300, y); }},
        {"scroll copy left wraps the first 6 pixels round", on_base([](CdgStream& s) { s.scroll(true, 4, 2, 0); }),
         [](int x, int y) { return P((x + 6) % 300, y); }},
        {"scroll copy down brings lines 204-215 to the top", on_base([](CdgStream& s) { s.scroll(true, 4, 0, 1); }),
         [](int x, int y) { return P(x, (y + 204) % 216); }},
        {"scroll copy up brings lines 0-11 to the bottom", on_base([](CdgStream& s) { s.scroll(true, 4, 0, 2); }),
         [](int x, int y) { return P(x, (y + 12) % 216); }},
        {"scroll copy both ways", on_base([](CdgStream& s) { s.scroll(true, 4, 2, 1); }),
         [](int x, int y) { return P((x + 6) % 300, (y + 204) % 216); }},
        {"scroll copy right then left gives the screen back",
         on_base([](CdgStream& s) { s.scroll(true, 4, 1, 0).scroll(true, 4, 2, 0); }), P},
        {"scroll preset right fills pixels 0-5", on_base([](CdgStream& s) { s.scroll(false, 7, 1, 0); }),
         [](int x, int y) { return x < 6 ? 7 : P(x - 6, y); }},
        {"scroll preset left fills pixels 294-299", on_base([](CdgStream& s) { s.scroll(false, 7, 2, 0); }),
         [](int x, int y) { return x >= 294 ? 7 : P(x + 6, y); }},
        {"scroll preset down fills lines 0-11", on_base([](CdgStream& s) { s.scroll(false, 7, 0, 1); }),
         [](int x, int y) { return y < 12 ? 7 : P(x, y - 12); }},
        {"scroll preset up fills lines 204-215", on_base([](CdgStream& s) { s.scroll(false, 7, 0, 2); }),
         [](int x, int y) { return y >= 204 ? 7 : P(x, y + 12); }},
        {"scroll preset both ways", on_base([](CdgStream& s) { s.scroll(false, 7, 1, 2); }),
         [](int x, int y) { return y >= 204 || x < 6 ? 7 : P(x - 6, y + 12); }},
        {"scroll preset right then left loses the right-hand strip",
         on_base([](CdgStream& s) { s.scroll(false, 7, 1, 0).scroll(false, 7, 2, 0); }),
         [](int x, int y) { return x >= 294 ? 7 : P(x, y); }},
        {"scroll commands 0 and 3 do not move", on_base([](CdgStream& s) { s.scroll(true, 7, 3, 0).scroll(false, 7, 0, 3); }), P},
        {"fine scroll offsets are not applied", on_base([](CdgStream& s) { s.scroll(true, 7, 0, 0, 5, 11).scroll(false, 7, 1, 0, 3, 7); }),
         [](int x, int y) { return x < 6 ? 7 : P(x - 6, y); }},
        {"define-transparent changes nothing", on_base([](CdgStream& s) { s.packet(9, 28, {5, 5, 5}); }), P},
        {"unknown instructions change nothing", on_base([](CdgStream& s) { s.packet(9, 0, {5}).packet(9, 63, {5}).packet(9, 40, {5}); }), P},
        {"command with top bits set still counts as graphics",
         on_base([](CdgStream& s) { s.packet(0x49, 1, {6}); }), [](int, int) { return 6; }},
        {"instruction with top bits set acts by its low 6 bits",
         on_base([](CdgStream& s) { s.packet(9, 0x46, {2, 9, 0, 0, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F}); }),
         [](int x, int y) { return x < 6 && y < 12 ? 9 : P(x, y); }},
        {"command other than 9 is skipped", on_base([](CdgStream& s) { s.packet(0x0A, 1, {6}).packet(0, 1, {6}).packet(8, 2, {6}); }), P},
        {"trailing partial packet is never read", on_base([](CdgStream& s) { s.memory_preset(5).tail(23); }),
         [](int, int) { return 5; }},
    };
    // A fresh decoder replays each stream from its start, so a failing case cannot disturb the
    // ones after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CdgDecoder d = decode(c.stream.bytes());
        // The counts must also agree for the stream with a 23-byte tail, which is one byte short
        // of a packet.
        EXPECT_EQ(d.n_packets(), c.stream.packets());
        EXPECT_TRUE(screen_is(d, c.expect));
    }
}

TEST(CdgDecoder, BorderIndexFollowsOnlyTheBorderPresetAndItsColourFollowsThePalette) {
    // Entry 3 of the low half is blue in these colours, which is what border_color() must look up
    // for border index 3.
    CdgDecoder d = decode(CdgStream().palette(false, CdgStream::distinct_colours(false)).border_preset(3).bytes());
    EXPECT_EQ(d.border(), 3);
    EXPECT_EQ(d.border_color(), 0xFF0000FFu);

    CdgStream s;
    // The memory preset and the scroll come after the border preset on purpose: had either of them
    // touched the border index, it would no longer be 3 at the end.
    s.palette(false, CdgStream::distinct_colours(false)).border_preset(3).memory_preset(5).scroll(true, 1, 1, 1);
    d = decode(s.bytes());
    EXPECT_EQ(d.border(), 3) << "memory presets and scrolls keep the border index";
    // Appended to the same stream, so the decoder made next replays the border preset first and
    // this load after it. The fourth value lands in entry 3, and 0x0F0 widens to 0xFF00FF00.
    s.palette(false, {0, 0, 0, 0x0F0, 0, 0, 0, 0});
    d = decode(s.bytes());
    EXPECT_EQ(d.border_color(), 0xFF00FF00u) << "a palette load recolours the border without a new preset";
}

// A colour takes two 6-bit symbols: four bits of red and the upper two of green, then the lower
// two of green and four of blue. 0x15, 0x2A is 010101 101010, which regroups to 0101 0110 1010, or
// 0x56A. Each 4-bit level is repeated to fill a byte, giving 0xFF5566AA.
TEST(CdgDecoder, PaletteLoadsDecodeTwelveBitColours) {
    struct Case {
        int hi, lo;
        QRgb rgb;
    };
    const Case cases[] = {
        {0x3C, 0x00, 0xFFFF0000}, {0x03, 0x30, 0xFF00FF00}, {0x00, 0x0F, 0xFF0000FF}, {0x3F, 0x3F, 0xFFFFFFFF},
        {0x15, 0x2A, 0xFF5566AA}, {0x00, 0x00, 0xFF000000}, {0xFC, 0xC0, 0xFFFF0000},  // top bits ignored
    };
    for (const Case& c : cases) {
        // Instruction 30 loads entries 0-7 and 31 loads entries 8-15, so each colour is tried in
        // both halves.
        for (int inst : {30, 31}) {
            SCOPED_TRACE(QStringLiteral("%1 %2 inst %3").arg(c.hi).arg(c.lo).arg(inst).toStdString());
            // Entry 5 of the half gets the colour, every other entry stays from a first load.
            CdgStream s;
            // Fills the same half beforehand, so the load under test has to replace existing
            // colours rather than write over the initial black.
            s.palette(inst == 31, {0x111, 0x222, 0x333, 0x444, 0x555, 0x666, 0x777, 0x888});
            // Written as a raw packet so that hi and lo reach the decoder unconverted, stray top
            // bits included. The last pair, 0x1E and 0x09, is 0x789; it differs from the 0x888
            // loaded before, so entry 7 shows that the second load reached the end of its half.
            s.packet(9, inst, {0x04, 0x11, 0x08, 0x22, 0x0C, 0x33, 0x11, 0x04, 0x15, 0x15, c.hi, c.lo, 0x19, 0x26, 0x1E, 0x09});
            CdgDecoder d = decode(s.bytes());
            const int base = inst == 31 ? 8 : 0;
            EXPECT_EQ(d.palette()[base + 5], c.rgb);
            EXPECT_EQ(d.palette()[base + 0], 0xFF111111u);
            EXPECT_EQ(d.palette()[base + 7], 0xFF778899u);
            // 8 - base is the first entry of the half that was not loaded: entry 8 for instruction
            // 30, entry 0 for instruction 31.
            EXPECT_EQ(d.palette()[8 - base], 0xFF000000u) << "the other half is untouched";
            EXPECT_EQ(d.screen()[0], 0) << "a palette load changes no index";
        }
    }
}

// The flag goes by the kind of packet, not by comparing pixels. A scroll that moves nothing still
// sets it, while a tile off the grid does not.
TEST(CdgDecoder, DirtyIsSetOnlyByPacketsThatMayChangeThePicture) {
    struct Case {
        const char* name;
        CdgStream packet;
        bool dirty;
    };
    const Case cases[] = {
        {"tile", CdgStream().solid(1, 1, 3), true},
        {"XOR tile", CdgStream().tile(1, 1, 3, 3, {}, true), true},
        {"tile off the grid", CdgStream().solid(18, 1, 3), false},
        {"memory preset", CdgStream().memory_preset(0), true},
        {"border preset", CdgStream().border_preset(0), true},
        {"palette load", CdgStream().palette(true, {}), true},
        {"scroll that does not move", CdgStream().scroll(true, 0, 0, 3), true},
        {"define-transparent", CdgStream().packet(9, 28, {1}), false},
        {"unknown instruction", CdgStream().packet(9, 7, {1}), false},
        {"other command", CdgStream().packet(0x0A, 6, {1, 1}), false},
        {"idle packet", CdgStream().idle(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CdgStream s;
        s.pattern();
        // The packet under test directly follows the pattern, so moving on by one packet applies
        // that packet alone.
        CdgDecoder d(s.bytes() + c.packet.bytes());
        d.seek_packet(s.packets());
        // Drawing the pattern has set the flag too, so it must be cleared between the two seeks or
        // the cases that expect false would fail.
        d.clear_dirty();
        d.seek_packet(s.packets() + 1);
        EXPECT_EQ(d.dirty(), c.dirty);
    }
}

TEST(CdgDecoder, PicturesAreIndependentCopiesOfTheWholeScreen) {
    CdgStream s;
    s.palette(false, CdgStream::distinct_colours(false)).palette(true, CdgStream::distinct_colours(true)).pattern();
    // The closing memory preset would turn every pixel to 1. It is held back until both pictures
    // have been taken, so a picture that shared the decoder's buffer would show it.
    CdgDecoder d(s.bytes() + CdgStream().memory_preset(1).bytes());
    d.seek_packet(s.packets());
    const QImage indexed = d.image();
    const QImage rgb = d.rgb_image();
    d.seek_packet(d.n_packets());  // the decoder moves on: the pictures must not follow

    ASSERT_EQ(indexed.format(), QImage::Format_Indexed8);
    ASSERT_EQ(indexed.size(), QSize(cdg::W, cdg::H));
    ASSERT_EQ(rgb.format(), QImage::Format_RGB32);
    ASSERT_EQ(rgb.size(), QSize(cdg::W, cdg::H));
    EXPECT_EQ(indexed.colorCount(), 16);
    int bad = 0;
    for (int y = 0; y < cdg::H; ++y)
        for (int x = 0; x < cdg::W; ++x) {
            const int want = P(x, y);
            bad += indexed.pixelIndex(x, y) != want;
            // Ties the two pictures together: the RGB one must hold the colour that the indexed
            // one's own table gives for the expected index.
            bad += rgb.pixel(x, y) != indexed.color(want);
        }
    EXPECT_EQ(bad, 0);
    // Entries 1 and 9 come from the two separate palette loads, so both halves must have reached
    // the picture's colour table.
    EXPECT_EQ(indexed.color(1), 0xFFFF0000u);
    EXPECT_EQ(indexed.color(9), 0xFF880000u);
}

TEST(CdgDecoder, DataShorterThanAPacketGivesTheInitialPicture) {
    for (int size : {0, 1, 23}) {
        // Filled with 9, the graphics command, so the bytes look like the start of a real packet
        // and still must not be applied.
        CdgDecoder d(QByteArray(size, char(9)));
        EXPECT_EQ(d.n_packets(), 0);
        // A target past the end is held to n_packets(), here 0.
        d.seek_packet(100);
        EXPECT_EQ(d.pos(), 0);
        EXPECT_EQ(d.border_color(), 0xFF000000u);
        EXPECT_TRUE(screen_is(d, [](int, int) { return 0; }));
    }
    // 24 * 7 + 5 is 173 bytes: seven whole packets, with the five bytes left over not counted.
    EXPECT_EQ(CdgDecoder(QByteArray(24 * 7 + 5, '\0')).n_packets(), 7);
}

TEST(CdgDecoder, HoldsTheCallersBytesWithoutCopying) {
    const QByteArray bytes = CdgStream().pattern().bytes();
    CdgDecoder d(bytes);
    d.seek_packet(d.n_packets());
    // QByteArray copies share one buffer until one of them is modified. Equal pointers after a
    // full decode show that neither construction nor seeking made a private copy.
    EXPECT_EQ(d.data().constData(), bytes.constData());
}

// ffmpeg's own CD+G decoder as a second opinion on streams without fine scroll offsets, whose
// scrolls move along one axis (see random_cdg). ffmpeg makes one frame per graphics packet; only
// the last one, the picture after the whole stream, is written out.
TEST(CdgDecoder, AgreesWithFfmpegOnRandomStreams) {
    const QString dir = test::make_temp_dir(QStringLiteral("cdg"));
    // Fixed seeds make a failure repeatable, and the trace names the seed.
    for (std::uint32_t seed : {7u, 8u, 9u}) {
        SCOPED_TRACE(seed);
        // The solid tile at the end makes the last packet a graphics packet, so the last frame
        // from ffmpeg shows the finished stream.
        const QByteArray bytes = test::random_cdg(seed, 3000, true) + CdgStream().solid(8, 20, 3).bytes();
        int graphics = 0;
        // Counts packets the way the decoder recognises them, by the low 6 bits of the first byte,
        // since this total decides which frame is selected.
        for (qsizetype i = 0; i < bytes.size(); i += cdg::PACKET) graphics += (bytes[i] & 0x3F) == cdg::CMD_CDG;
        const QString in = test::write_file(dir + QStringLiteral("/r%1.cdg").arg(seed), bytes);
        const QString out = dir + QStringLiteral("/r%1.rgb").arg(seed);
        // Frames are numbered from 0, so gte(n, graphics - 1) passes just the last. The comma is
        // escaped because a bare one would end the filter, and passthrough keeps ffmpeg from
        // repeating or dropping frames to hold a steady rate.
        ASSERT_TRUE(test::run_ffmpeg({QStringLiteral("-i"), in, QStringLiteral("-vf"),
                                      QStringLiteral("select=gte(n\\,%1)").arg(graphics - 1),
                                      QStringLiteral("-fps_mode"), QStringLiteral("passthrough"), QStringLiteral("-f"),
                                      QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"), out}));
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray frame = f.readAll();
        // Exactly one frame of 300 * 216 * 3 = 194400 bytes. A wrong packet count above would give
        // no frame or several, and the pixel loop relies on this size to stay within the buffer.
        ASSERT_EQ(frame.size(), qsizetype(cdg::W) * cdg::H * 3);
        const auto* px = reinterpret_cast<const uchar*>(frame.constData());

        const QImage ours = decode(bytes).rgb_image();
        int bad = 0;
        // px moves on by three bytes per pixel in the same row order as ffmpeg writes them. qRgb
        // sets full alpha, so the whole 32-bit value can be compared.
        for (int y = 0; y < cdg::H; ++y)
            for (int x = 0; x < cdg::W; ++x, px += 3) bad += ours.pixel(x, y) != qRgb(px[0], px[1], px[2]);
        EXPECT_EQ(bad, 0);
    }
}
}  // namespace VELMORA_UNITY_ID
