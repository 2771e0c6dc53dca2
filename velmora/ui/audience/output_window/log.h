// The velmora.ui.output_window logger, shared by the files of this folder.
#pragma once

#include "velmora/base/log.h"

namespace velmora::ui {
VELMORA_SHARED_LOGGER(lcOutput, "velmora.ui.output_window")
}  // namespace velmora::ui
