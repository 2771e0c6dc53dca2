// Settings of the song that is on besides the filter chain (tempo, volume, mute, the sync offset
// between sound and lyrics) and the stall watch, which brings sound and lyrics back into step
// after the song stopped by itself for a moment.

#include "velmora/playback/engine.h"
#include "velmora/playback/log.h"

#include "velmora/base/log.h"

#include <QTimer>

#include <algorithm>

namespace velmora::playback {
namespace {

// The least gap between two position reports that can be a stall, the share of the expected
// progress below which it is one, the delay to the re-sync, and the position it needs.
constexpr double STALL_GAP_S = 1.5;
constexpr double STALL_SHARE = 0.5;
constexpr double RESYNC_DELAY_S = 1.0;
constexpr double RESYNC_FROM_S = 1.0;

}  // namespace

void PlaybackEngine::set_tempo(double percent) {
    _tempo = truncate_int(percent);
    const double speed = _tempo / 100.0;
    if (_master) _master->set(QStringLiteral("speed"), speed);
    // The CD+G picture runs at the new speed at once, song or not.
    _cdg->clock(_time_pos, _loaded && !_paused, speed);
    for (const auto& [name, player] : _mirrors) player->set(QStringLiteral("speed"), speed);
}

void PlaybackEngine::set_volume(double vol) {
    _volume = std::clamp(truncate_int(vol), 0, 100);
    // A running fade drives the master's volume itself and restores this value when it ends.
    if (_master && !_fade_timer->isActive()) _master->set(QStringLiteral("volume"), _volume);
}

void PlaybackEngine::set_muted(bool on) {
    _muted = on;
    if (_master) _master->set(QStringLiteral("mute"), _muted);
    Q_EMIT state_changed();
}

void PlaybackEngine::set_audio_delay(double ms) {
    _audio_delay_ms = truncate_int(ms);
    _apply_sync();
}

void PlaybackEngine::_apply_sync() {
    const double offset = _audio_delay_ms / 1000.0;
    // Exactly one place carries the offset: the CD+G renderer for CD+G songs, mpv's audio delay
    // for everything else.
    if (_mode == QLatin1String("cdg")) {
        _cdg->offset = offset;
        if (_master) _master->set(QStringLiteral("audio-delay"), 0.0);
    } else {
        _cdg->offset = 0.0;
        if (_master) _master->set(QStringLiteral("audio-delay"), offset);
    }
}

void PlaybackEngine::_apply_master_settings() {
    if (!_master) return;  // nothing to send to; the next master gets them with the next song
    _master->set(QStringLiteral("af"), _af_chain().toStdString());
    _master->set(QStringLiteral("speed"), _tempo / 100.0);
    _master->set(QStringLiteral("volume"), _volume);
    _master->set(QStringLiteral("mute"), _muted);
    _apply_sync();
}

void PlaybackEngine::_watch_stall(double t) {
    const double now = _clock();
    const std::optional<std::pair<double, double>> prev = _tp_seen;
    _tp_seen = std::make_pair(t, now);
    if (!_loaded || _paused || !prev) return;
    const auto [last_t, last_wall] = *prev;
    const double gap = now - last_wall;
    if (gap > STALL_GAP_S && (t - last_t) < gap * (_tempo / 100.0) * STALL_SHARE) {
        log::warning(lcPlayback(), QString::asprintf("Song stalled for %.1f s at %.1f s - will re-sync the lyrics", gap, t));
        _resync_at = now + RESYNC_DELAY_S;
    }
    if (_resync_at != 0.0 && now >= _resync_at) {
        _resync_at = 0.0;
        if (_master && _loaded && !_paused && t > RESYNC_FROM_S) {
            _master->command(json::Json::array({"seek", t, "absolute+exact"}));
            _apply_sync();
            log::info(lcPlayback(), QStringLiteral("Re-synced lyrics after the stall"));
        }
    }
}

}  // namespace velmora::playback
