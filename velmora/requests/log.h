// The velmora.ui.requests_inbox logger, shared by the files of this folder.
#pragma once

#include "velmora/base/log.h"

namespace velmora::requests {
VELMORA_SHARED_LOGGER(lcRequests, "velmora.ui.requests_inbox")
}  // namespace velmora::requests
