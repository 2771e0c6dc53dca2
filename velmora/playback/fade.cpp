// The fade-out of a song's sound and picture, and the dimming of the picture it drives: a
// video through the players' brightness, CD+G graphics through the shared renderer; an
// audio-only song keeps its picture.

#include "velmora/playback/engine.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace velmora::playback {
namespace {

// A repeated fade request sooner than this after the first is taken as a double press.
constexpr double REPEAT_IGNORED_S = 0.9;
constexpr double TICKS_PER_S = 20.0;  // the fade timer's 50 ms
constexpr double LEAST_STEP = 0.05;

// The volume sent to the master: one decimal, an exact half to the even neighbour.
double volume_tenths(double v) { return std::nearbyint(v * 10.0) / 10.0; }

}  // namespace

void PlaybackEngine::fade_stop(double seconds) {
    if (_fade_timer->isActive()) {
        // A second request later in the fade cuts the song off; the next tick restores the
        // volume and the picture.
        if (_clock() - _fade_started >= REPEAT_IGNORED_S) stop();
        return;
    }
    if (!_loaded || _paused || _muted || !(seconds > 0.0)) {
        stop();
        return;
    }
    _fade_started = _clock();
    _fade_vol = double(_volume);
    _fade_from = std::max(1.0, _fade_vol);
    _fade_dec = std::max(LEAST_STEP, _fade_vol / std::max(1.0, seconds * TICKS_PER_S));
    _fade_timer->start();
    Q_EMIT state_changed();
}

void PlaybackEngine::_fade_step() {
    if (!_loaded) {
        // The song ended another way while the fade ran.
        _fade_timer->stop();
        if (_master) _master->set(QStringLiteral("volume"), _volume);
        _reset_picture();
        Q_EMIT state_changed();
        return;
    }
    _fade_vol -= _fade_dec;
    if (_fade_vol <= 0.0) {
        _fade_timer->stop();
        stop();
        // The next song starts at the host's level.
        if (_master) _master->set(QStringLiteral("volume"), _volume);
        return;
    }
    if (_master) _master->set(QStringLiteral("volume"), volume_tenths(_fade_vol));
    if (_fade_picture) _set_picture(_fade_vol / _fade_from);
}

bool PlaybackEngine::fade_running() const { return _fade_timer->isActive(); }

void PlaybackEngine::_set_picture(double level) {
    level = std::clamp(level, 0.0, 1.0);
    if (_mode == QLatin1String("video")) {
        // Computed in exactly this order, an exact half going to the even neighbour: 1.0 - 0.975
        // is a hair above 0.025 in doubles, so 97.5 % gives -3 (and 87.5 % gives -12).
        const int b = int(std::nearbyint(-100.0 * (1.0 - level)));
        if (_pic_level == b) return;
        _pic_level = b;
        if (_master) _master->set(QStringLiteral("brightness"), b);
        for (const auto& [name, player] : _mirrors) player->set(QStringLiteral("brightness"), b);
    } else if (_mode == QLatin1String("cdg")) {
        _cdg->set_fade(level);
    }
}

void PlaybackEngine::_reset_picture() {
    if (_pic_level) {
        _pic_level.reset();
        if (_master) _master->set(QStringLiteral("brightness"), 0);
        for (const auto& [name, player] : _mirrors) player->set(QStringLiteral("brightness"), 0);
    }
    _cdg->set_fade(1.0);
}

}  // namespace velmora::playback
