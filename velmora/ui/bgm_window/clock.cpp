// The window's own playhead clock. The player reports its position in uneven steps; moving the
// Now Playing lane to each report made it jitter. So the clock runs on in real time from an
// anchor, each refresh steers it gently toward the report, and only a real jump snaps it.

#include "velmora/ui/bgm_window/bgm_window.h"

#include "velmora/bgm/engine.h"
#include "velmora/ui/bgm_window/lanes.h"

#include <QGuiApplication>

#include <cmath>

namespace velmora::ui::bgm_window {

namespace {
// A disagreement beyond this at a refresh snaps the clock to the report.
constexpr double SNAP_AT_SYNC = 0.4;
// The share of a smaller disagreement taken over at each refresh.
constexpr double STEER = 0.12;
// A disagreement beyond this at an animation tick snaps, once the song's length is known.
constexpr double SNAP_AT_TICK = 1.5;
}  // namespace

bool BgmWindow::_playing() {
    return bgm && bgm->level() > 0.0 && !bgm->player_paused() && !bgm->loading();
}

double BgmWindow::smooth_pos() {
    const auto [p, t] = _pos_at;
    return _playing() ? p + (_clock() - t) : p;
}

void BgmWindow::sync_clock() {
    if (!bgm) return;
    const double now = _clock();
    const double pos = bgm->pos();
    if (bgm->current() != _pos_track || !_playing()) {
        _pos_track = bgm->current();
        _pos_at = {pos, now};
        return;
    }
    const double smooth = smooth_pos();
    const double err = pos - smooth;
    if (std::abs(err) > SNAP_AT_SYNC)
        _pos_at = {pos, now};
    else
        _pos_at = {smooth + STEER * err, now};
}

void BgmWindow::animate() {
    if (!bgm || bgm->current().isEmpty()) return;
    // A release the lanes never got (outside the window, taken by a popup) ends the drag.
    if (zoom->_drag && !(QGuiApplication::mouseButtons() & Qt::LeftButton)) zoom->_drag.reset();
    const bool playing = _playing();
    if (playing != _was_playing) {
        _was_playing = playing;
        _pos_at = {bgm->pos(), _clock()};
    }
    // The Now Playing lane belongs to its drag until the release.
    if (zoom->_drag && zoom->_drag_lane != QLatin1String("next")) return;
    double t = smooth_pos();
    const double dur = bgm->duration();
    if (dur != 0.0 && !std::isnan(dur) && std::abs(bgm->pos() - t) > SNAP_AT_TICK) {
        _pos_at = {bgm->pos(), _clock()};
        t = bgm->pos();
    }
    zoom->pos = t;
    zoom->update();
}

}  // namespace velmora::ui::bgm_window
