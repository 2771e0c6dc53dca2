// The velmora.ui.requests_inbox logger, shared by the files of this folder.
#pragma once

#include "velmora/base/log.h"

namespace velmora::ui::requests_inbox {
VELMORA_SHARED_LOGGER(lcInbox, "velmora.ui.requests_inbox")
}  // namespace velmora::ui::requests_inbox
