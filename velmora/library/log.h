// The velmora.library logger, shared by the files of this folder.
#pragma once

#include "velmora/base/log.h"

namespace velmora::library {
VELMORA_SHARED_LOGGER(lcLibrary, "velmora.library")
}  // namespace velmora::library
