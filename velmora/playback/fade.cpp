// The fade-out of a song's sound and picture. Until it is built, a fade step ends the fade.

#include "velmora/playback/engine.h"

#include <QTimer>

namespace velmora::playback {

void PlaybackEngine::_fade_step() { _fade_timer->stop(); }

}  // namespace velmora::playback
