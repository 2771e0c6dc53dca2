// The velmora.songbook logger, shared by the files of this folder.
#pragma once

#include "velmora/base/log.h"

namespace velmora::songbook {
VELMORA_SHARED_LOGGER(lcSongbook, "velmora.songbook")
}  // namespace velmora::songbook
