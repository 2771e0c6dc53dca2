// The two watchdogs that keep a song going on every screen without the host: the mirror lock,
// which holds the muted mirrors on the master's position, and the hang check, which questions a
// master that shows no progress and kills it when it does not answer, so that it restarts and
// the song picks up where it was.

#include "velmora/playback/engine.h"
#include "velmora/playback/log.h"

#include "velmora/base/log.h"

#include <cmath>

namespace velmora::playback {
namespace {

// The lock rests until the song is past this position; a mirror may drift this far unseen,
// and one sent back lands this far ahead of the master (the time the seek takes).
constexpr double LOCK_FROM_S = 0.5;
constexpr double DRIFT_S = 0.15;
constexpr double SEEK_LEAD_S = 0.04;

}  // namespace

void PlaybackEngine::_on_mirror_prop(const QString& mirror_name, const QString& name, const json::Json& value) {
    if (name == QLatin1String("time-pos") && value.is_number()) _mirror_time.insert(mirror_name, value.get<double>());
}

void PlaybackEngine::_on_mirror_ready(const QString& name) {
    mpvplayer::MpvProcess* player = mirror(name);
    if (!player || !_loaded || !_media || _mode != QLatin1String("video")) return;
    player->set(QStringLiteral("speed"), _tempo / 100.0);
    player->load(_media->first, std::nullopt, _time_pos, _paused);
}

void PlaybackEngine::_sync_mirrors() {
    // CD+G and audio songs keep their mirrors stopped.
    if (!_loaded || _paused || _time_pos <= LOCK_FROM_S || _mode != QLatin1String("video")) return;
    for (const auto& [name, player] : _mirrors) {
        const auto it = _mirror_time.constFind(name);
        if (it == _mirror_time.constEnd()) continue;
        // A mirror that is restarting is aligned when it is ready.
        if (!player->alive()) continue;
        if (std::abs(*it - _time_pos) > DRIFT_S) {
            player->command(json::Json::array({"seek", _time_pos + SEEK_LEAD_S, "absolute+exact"}));
            _mirror_time.insert(name, _time_pos);
        }
    }
}

void PlaybackEngine::_check_hung() {
    try {
        mpvplayer::MpvProcess* m = _master;
        const double now = _clock();
        // A player that is down is left to its own crash recovery.
        if (!m || !_loaded || _paused || _ending || !m->alive()) {
            _hang_ping_at = 0.0;
            return;
        }
        if (now - _last_tp_wall < HANG_AFTER_S) {
            _hang_ping_at = 0.0;
            return;
        }
        if (_hang_ping_at == 0.0) {
            _hang_ping_at = now;
            log::warning(lcPlayback(), QString::asprintf("No progress from the player for %.0f s - checking it's still alive",
                                                         now - _last_tp_wall));
            m->command(json::Json::array({"get_property", "pid"}),
                       [this](const json::Json& err, const json::Json& data) { _hang_pong(err, data); });
            return;
        }
        if (now - _hang_ping_at > HANG_REPLY_S) {
            log::error(lcPlayback(), QStringLiteral("Player stopped responding - restarting it (the song picks up where it was)"));
            _hang_ping_at = 0.0;
            // The restarting player gets the whole wait again before it is questioned.
            _last_tp_wall = now;
            _on_master_down();
            m->kill_hung();
        }
    } catch (...) {
        log::exception(lcPlayback(), QStringLiteral("hang check"));
    }
}

void PlaybackEngine::_hang_pong(const json::Json&, const json::Json&) {
    // Any answer, an error too, is a sign of life: a frozen player that answers is never killed.
    _hang_ping_at = 0.0;
    _last_tp_wall = _clock();
}

}  // namespace velmora::playback
