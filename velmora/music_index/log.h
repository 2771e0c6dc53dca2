// The velmora.music_index logger, shared by the files of this folder.
#pragma once

#include "velmora/base/log.h"

namespace velmora::music_index {
VELMORA_SHARED_LOGGER(lcIndex, "velmora.music_index")
}  // namespace velmora::music_index
