#pragma once
// The settings vocabulary of the program: every setting key it ships with and its default,
// the keys it stores later and theirs, the default colour theme and the ready-made colour
// presets. All four tables are built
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

// Keys the program stores for itself once it first needs them (remembered layout markers, a
// crash counter, a dialog's own choices), with their defaults. A fresh settings file does not
// list them, so it stays as it always was; Settings reads them from here as it reads
// DEFAULT_SETTINGS. No key is in both tables.
const json::Json& STATE_DEFAULTS();

}  // namespace velmora::config
