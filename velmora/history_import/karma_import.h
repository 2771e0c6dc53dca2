#pragma once
// The Karma import under its older name, for callers that still use it.

#include "velmora/history_import/access.h"

namespace velmora::karma_import {

using history_import::import_karma;

}  // namespace velmora::karma_import
