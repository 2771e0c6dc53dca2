// Moving the decoder through its packets: forward one packet at a time, backward through the
// snapshot at the last multiple of SNAP_EVERY not above the target. A snapshot is the state of
// a walk from the start to its key, so the result never depends on the path taken.

#include "velmora/cdg/decoder.h"

#include <algorithm>

namespace velmora::cdg {

void CdgDecoder::seek_packet(qint64 target) {
    target = std::clamp<qint64>(target, 0, _n_packets);
    if (target < _pos) {
        // Key 0 always exists here: pos only leaves 0 through a walk, whose first step stores it.
        auto it = _snaps.upper_bound(target);
        if (it == _snaps.begin()) {  // cannot happen; start over rather than trust a missing key
            reset();
        } else {
            --it;
            _restore(it->first, it->second);
        }
    }
    while (_pos < target) {
        if (_pos % SNAP_EVERY == 0 && !_snaps.contains(_pos)) _snaps.emplace(_pos, _snapshot());
        _apply(_pos);
        ++_pos;
    }
}

Snapshot CdgDecoder::_snapshot() const { return Snapshot{_screen, _palette, _border_index}; }

void CdgDecoder::_restore(qint64 pos, const Snapshot& snap) {
    _screen = snap.screen;
    _palette = snap.palette;
    _border_index = snap.border;
    _pos = pos;
    _dirty = true;
}

}  // namespace velmora::cdg
