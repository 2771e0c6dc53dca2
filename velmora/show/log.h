// The velmora.show logger, shared by the files of this folder.
#pragma once

#include "velmora/base/log.h"

namespace velmora::show {
VELMORA_SHARED_LOGGER(lcShow, "velmora.show")
}  // namespace velmora::show
