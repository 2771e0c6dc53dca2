// The velmora.live logger, shared by the files of this folder.
#pragma once

#include "velmora/base/log.h"

namespace velmora::phone_requests {
VELMORA_SHARED_LOGGER(lcLive, "velmora.live")
}  // namespace velmora::phone_requests
