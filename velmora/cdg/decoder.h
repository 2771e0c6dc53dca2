#pragma once
// CD+G graphics: the subcode stream of a karaoke disc turned into a 300 x 216 picture in 16
// colours. The stream is a flat run of 24-byte packets, 300 per second of audio; the decoder is
// positioned by packet index (packet n belongs to the time n / 300 s) and keeps snapshots of its
// state every four seconds so that it can go back without decoding from the start.
//
// Used by one thread at a time (the renderer's on the GUI thread, a preview's on its worker);
// no locking. No content of the stream makes it fail: every field is masked to its width,
// unknown commands and instructions are skipped and tiles off the grid are dropped.

#include <QByteArray>
#include <QImage>
#include <QRgb>

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace velmora::cdg {

inline constexpr int W = 300;               // 50 tile columns of 6 pixels
inline constexpr int H = 216;               // 18 tile rows of 12 lines
inline constexpr int PACKET = 24;           // bytes per packet
inline constexpr int PPS = 300;             // packets per second of audio
inline constexpr int SNAP_EVERY = 4 * PPS;  // snapshot interval in packets (four seconds)

inline constexpr int CMD_CDG = 9;
inline constexpr int MEMORY_PRESET = 1;
inline constexpr int BORDER_PRESET = 2;
inline constexpr int TILE_NORMAL = 6;
inline constexpr int SCROLL_PRESET = 20;
inline constexpr int SCROLL_COPY = 24;
inline constexpr int DEFINE_TRANSPARENT = 28;  // known, but it changes nothing here
inline constexpr int LOAD_CLUT_LO = 30;
inline constexpr int LOAD_CLUT_HI = 31;
inline constexpr int TILE_XOR = 38;

using Screen = std::vector<std::uint8_t>;  // W x H palette indices, line by line
using Palette = std::array<QRgb, 16>;      // opaque ARGB colours

// The decoder state after a given packet: screen, palette and border index (independent copies).
struct Snapshot {
    Screen screen;
    Palette palette{};
    int border = 0;
};

class CdgDecoder {
public:
    // Holds the caller's bytes (shared, never copied or modified); a trailing partial packet is
    // never read.
    explicit CdgDecoder(QByteArray data);

    // Back to the initial picture: all index 0, every colour opaque black, border 0, pos 0,
    // dirty set. The snapshots stay.
    void reset();

    // Advances (or rewinds) so the screen reflects packets [0, target); the target is clamped
    // to [0, n_packets]. A rewind restores the nearest snapshot at or below the target.
    void seek_packet(qint64 target);

    // The picture as 300 x 216 Format_Indexed8 with the 16 palette colours (an independent copy).
    QImage image() const;
    // The same picture with its colours resolved, Format_RGB32 (an independent copy): what the
    // screens draw, so the colour lookup is done once per frame and not once per view.
    QImage rgb_image() const;
    // ARGB of the border entry in the current palette.
    QRgb border_color() const;

    const QByteArray& data() const { return _data; }
    qint64 n_packets() const { return _n_packets; }
    qint64 pos() const { return _pos; }
    const Screen& screen() const { return _screen; }
    const Palette& palette() const { return _palette; }
    int border() const { return _border_index; }
    // True when the screen, palette or border may have changed since the flag was cleared.
    bool dirty() const { return _dirty; }
    void clear_dirty() { _dirty = false; }
    const std::map<qint64, Snapshot>& snaps() const { return _snaps; }
    // How many packets have been applied over the decoder's life (a measure of seek cost).
    std::uint64_t packets_applied() const { return _applied; }

private:
    void _apply(qint64 p);
    void _exec(int inst, const std::uint8_t* d);
    void _tile(const std::uint8_t* d, bool xor_);
    void _border(int c);
    void _scroll(const std::uint8_t* d, bool copy);
    void _load_clut(const std::uint8_t* d, int base);
    Snapshot _snapshot() const;
    void _restore(qint64 pos, const Snapshot& snap);

    QByteArray _data;
    qint64 _n_packets = 0;
    Screen _screen;
    Screen _scratch;  // the next screen of a moving scroll, swapped in
    Palette _palette{};
    int _border_index = 0;
    qint64 _pos = 0;
    bool _dirty = true;
    std::map<qint64, Snapshot> _snaps;
    std::uint64_t _applied = 0;
};

}  // namespace velmora::cdg
