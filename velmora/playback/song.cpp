// The master's reports while a song plays. Until song playback is built on the engine, the
// handlers only keep the position, the length and the stall watch up to date.

#include "velmora/playback/engine.h"

namespace velmora::playback {

void PlaybackEngine::_on_master_prop(const QString& name, const json::Json& value) {
    if (name == QLatin1String("time-pos") && value.is_number()) {
        const double t = value.get<double>();
        _last_tp_wall = _clock();
        _watch_stall(t);
        time_pos = t;
    } else if (name == QLatin1String("duration") && value.is_number()) {
        duration = value.get<double>();
    }
}

void PlaybackEngine::_on_master_end(const QString&, const QString&) {}

void PlaybackEngine::_on_master_ready() {}

}  // namespace velmora::playback
