// The velmora.playback logger, shared by the files of this folder.
#pragma once

#include "velmora/base/log.h"

namespace velmora::playback {
VELMORA_SHARED_LOGGER(lcPlayback, "velmora.playback")
}  // namespace velmora::playback
