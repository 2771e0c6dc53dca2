// The mirrors' reports, the mirror lock and the master's hang check. Until song playback is
// built on the engine, only each mirror's last position is kept.

#include "velmora/playback/engine.h"

namespace velmora::playback {

void PlaybackEngine::_on_mirror_prop(const QString& mirror_name, const QString& name, const json::Json& value) {
    if (name == QLatin1String("time-pos") && value.is_number()) mirror_time.insert(mirror_name, value.get<double>());
}

void PlaybackEngine::_on_mirror_ready(const QString&) {}

void PlaybackEngine::_sync_mirrors() {}

void PlaybackEngine::_check_hung() {}

}  // namespace velmora::playback
