// The velmora.ui.main_window logger, shared by the files of this folder.
#pragma once

#include "velmora/base/log.h"

namespace velmora::ui {
VELMORA_SHARED_LOGGER(lcWindow, "velmora.ui.main_window")
}  // namespace velmora::ui
