// The effect of each CD+G instruction on the decoder's screen, palette and border.

#include "velmora/cdg/decoder.h"

#include <algorithm>
#include <cstring>

namespace velmora::cdg {

namespace {

constexpr QRgb OPAQUE_BLACK = 0xFF000000u;
constexpr int TILE_W = 6;
constexpr int TILE_H = 12;
constexpr int BORDER_W = 6;   // left and right border strips
constexpr int BORDER_H = 12;  // top and bottom border strips

}  // namespace

// A trailing partial packet is lost in the integer division: 50 bytes give 2 packets. _data is
// declared before _n_packets, so its size is read after the move has filled it.
CdgDecoder::CdgDecoder(QByteArray data)
    : _data(std::move(data)), _n_packets(_data.size() / PACKET), _screen(W * H, 0), _scratch(W * H, 0) {
    reset();
}

void CdgDecoder::reset() {
    std::fill(_screen.begin(), _screen.end(), std::uint8_t{0});
    _palette.fill(OPAQUE_BLACK);
    _border_index = 0;
    _pos = 0;
    _dirty = true;
}

QImage CdgDecoder::image() const {
    QImage img(W, H, QImage::Format_Indexed8);
    // Copied line by line because QImage chooses its own line stride, while _screen is packed at
    // exactly W bytes a line.
    for (int y = 0; y < H; ++y) std::memcpy(img.scanLine(y), _screen.data() + y * W, W);
    img.setColorTable(QList<QRgb>(_palette.begin(), _palette.end()));
    return img;
}

QImage CdgDecoder::rgb_image() const {
    QImage img(W, H, QImage::Format_RGB32);
    const std::uint8_t* src = _screen.data();
    for (int y = 0; y < H; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        // The lookup has no bounds check: it relies on every write to _screen storing an index
        // under 16, which the 0x0F masks ensure and an XOR of two such values keeps.
        for (int x = 0; x < W; ++x) line[x] = _palette[*src++];
    }
    return img;
}

QRgb CdgDecoder::border_color() const { return _palette[_border_index]; }

// Needs 0 <= p < _n_packets, which seek_packet ensures by clamping. The packet counts as applied
// even when its command is not CMD_CDG.
void CdgDecoder::_apply(qint64 p) {
    const auto* pkt = reinterpret_cast<const std::uint8_t*>(_data.constData()) + p * PACKET;
    ++_applied;
    if ((pkt[0] & 0x3F) != CMD_CDG) return;
    _exec(pkt[1] & 0x3F, pkt + 4);
}

void CdgDecoder::_exec(int inst, const std::uint8_t* d) {
    switch (inst) {
    case MEMORY_PRESET:
        // The repeat counter in d[1] is not read: every memory preset refills the screen.
        std::fill(_screen.begin(), _screen.end(), std::uint8_t(d[0] & 0x0F));
        _dirty = true;
        break;
    case BORDER_PRESET: _border(d[0] & 0x0F); break;
    case TILE_NORMAL: _tile(d, false); break;
    case TILE_XOR: _tile(d, true); break;
    case SCROLL_PRESET: _scroll(d, false); break;
    case SCROLL_COPY: _scroll(d, true); break;
    case LOAD_CLUT_LO: _load_clut(d, 0); break;
    case LOAD_CLUT_HI: _load_clut(d, 8); break;
    default: break;  // DEFINE_TRANSPARENT and unknown values change nothing
    }
}

// The strips are painted into the screen as well as recorded in _border_index, so later tiles and
// scrolls can change those pixels while border_color() still gives the preset's colour.
void CdgDecoder::_border(int c) {
    _border_index = c;
    const auto v = std::uint8_t(c);
    std::uint8_t* s = _screen.data();
    std::memset(s, v, BORDER_H * W);
    std::memset(s + (H - BORDER_H) * W, v, BORDER_H * W);
    for (int y = BORDER_H; y < H - BORDER_H; ++y) {
        std::memset(s + y * W, v, BORDER_W);
        std::memset(s + y * W + W - BORDER_W, v, BORDER_W);
    }
    _dirty = true;
}

void CdgDecoder::_tile(const std::uint8_t* d, bool xor_) {
    const std::uint8_t c0 = d[0] & 0x0F;
    const std::uint8_t c1 = d[1] & 0x0F;
    const int x = (d[3] & 0x3F) * TILE_W;
    const int y = (d[2] & 0x1F) * TILE_H;
    // Columns 0 to 49 and rows 0 to 17 fit. Column 50 gives x = 300, and 306 > 300 drops the tile
    // before any write.
    if (x + TILE_W > W || y + TILE_H > H) return;  // off the grid: dropped whole
    for (int k = 0; k < TILE_H; ++k) {
        const int bits = d[4 + k] & 0x3F;
        std::uint8_t* line = _screen.data() + (y + k) * W + x;
        for (int j = 0; j < TILE_W; ++j) {
            // The highest of the six bits is the leftmost pixel: bits 0x21 puts c1 at both ends
            // and c0 between.
            const std::uint8_t v = (bits & (0x20 >> j)) ? c1 : c0;
            line[j] = xor_ ? std::uint8_t(line[j] ^ v) : v;
        }
    }
    _dirty = true;
}

void CdgDecoder::_load_clut(const std::uint8_t* d, int base) {
    for (int i = 0; i < 8; ++i) {
        const int hi = d[2 * i] & 0x3F;
        const int lo = d[2 * i + 1] & 0x3F;
        // Two six-bit values hold RRRRGG and GGBBBB. With hi 0x3D and lo 0x2A, red is 15, green 6
        // and blue 10; times 17, which stretches 0..15 to 0..255, that makes 0xFFFF66AA.
        const int red = (hi & 0x3C) >> 2;
        const int green = ((hi & 0x03) << 2) | ((lo & 0x30) >> 4);
        const int blue = lo & 0x0F;
        _palette[base + i] = OPAQUE_BLACK | QRgb(red * 17) << 16 | QRgb(green * 17) << 8 | QRgb(blue * 17);
    }
    _dirty = true;
}

void CdgDecoder::_scroll(const std::uint8_t* d, bool copy) {
    // Only whole steps of 6 pixels or 12 lines move the picture; the fine offsets
    // (h & 0x07, v & 0x0F) are not applied.
    static constexpr int STEP[4] = {0, 1, -1, 0};
    const std::uint8_t fill = d[0] & 0x0F;
    const int dx = STEP[(d[1] & 0x30) >> 4] * TILE_W;
    const int dy = STEP[(d[2] & 0x30) >> 4] * TILE_H;
    _dirty = true;
    if (dx == 0 && dy == 0) return;

    for (int y = 0; y < H; ++y) {
        std::uint8_t* out = _scratch.data() + y * W;
        // Row sy lands on row y. With dy = 12, row 0 asks for row -12: a copy wraps it to 204, a
        // preset fills it.
        int sy = y - dy;
        if (copy) {
            // H is added because % keeps the sign of a negative sy.
            sy = (sy % H + H) % H;
        } else if (sy < 0 || sy >= H) {
            std::memset(out, fill, W);
            continue;
        }
        const std::uint8_t* src = _screen.data() + sy * W;
        if (dx > 0) {  // content moves right
            if (copy) std::memcpy(out, src + W - dx, dx);
            else std::memset(out, fill, dx);
            std::memcpy(out + dx, src, W - dx);
        } else if (dx < 0) {  // content moves left
            std::memcpy(out, src - dx, W + dx);
            if (copy) std::memcpy(out + W + dx, src, -dx);
            else std::memset(out + W + dx, fill, -dx);
        } else {
            std::memcpy(out, src, W);
        }
    }
    // Each line of _scratch was written in full above, so none of its older content shows after
    // the swap.
    _screen.swap(_scratch);
}

}  // namespace velmora::cdg
