#pragma once
// The player's sentences for what the system keeps from a song, as the host reads them after
// "Can't play '<file>': ".

#include "velmora/platform/windows/window_system.h"

#include <QString>

namespace velmora::playback {

// Why video songs can't show on the audience screens, in one sentence that says what is missing
// (`host_plugin`: the host's own QT_QPA_PLATFORM); empty where they can.
QString video_missing(platform::VideoBlock why, const QString& host_plugin);
// This process's.
QString video_missing();

}  // namespace velmora::playback
