// The velmora.mpvplayer logger, shared by the files of this folder.
#pragma once

#include "velmora/base/log.h"

namespace velmora::mpvplayer {
VELMORA_SHARED_LOGGER(lcMpv, "velmora.mpvplayer")
}  // namespace velmora::mpvplayer
