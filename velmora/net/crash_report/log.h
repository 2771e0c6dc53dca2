// The velmora.crash_report logger, shared by the files of this folder.
#pragma once

#include "velmora/base/log.h"

namespace velmora::net::crash_report {
VELMORA_SHARED_LOGGER(lcCrash, "velmora.crash_report")
}  // namespace velmora::net::crash_report
