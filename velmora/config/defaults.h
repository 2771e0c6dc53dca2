#pragma once
// The settings vocabulary of the program: every setting key it ships with and its default,
// the default colour theme and the ready-made colour presets. All three tables are built
// once, on first use, and are read-only afterwards: take a copy before changing anything.

#include "velmora/base/json.h"

namespace velmora::config {

// The 21 colours of the default theme, each "#rrggbb", in their fixed order.
const json::Json& DEFAULT_THEME();

// Preset name -> complete theme (all 21 keys in the order of DEFAULT_THEME), in the order
// the Colors page lists them. The first preset is DEFAULT_THEME.
const json::Json& THEME_PRESETS();

// Setting key -> default value, in the order a fresh settings file lists them.
const json::Json& DEFAULT_SETTINGS();

}  // namespace velmora::config
