// The velmora.bgm logger, shared by the files of this folder.
#pragma once

#include "velmora/base/log.h"

namespace velmora::bgm {
VELMORA_SHARED_LOGGER(bgm_log, "velmora.bgm")
}  // namespace velmora::bgm
