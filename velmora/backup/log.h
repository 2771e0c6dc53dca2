// The velmora.backup logger, shared by the files of this folder.
#pragma once

#include "velmora/base/log.h"

namespace velmora::backup {
VELMORA_SHARED_LOGGER(lcBackup, "velmora.backup")
}  // namespace velmora::backup
