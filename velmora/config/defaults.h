#pragma once
// The settings vocabulary of the program as JSON: every setting a fresh settings file lists with
// its default, the settings stored later with theirs (both made from the rows of
// config/setting_rows.h), the default colour theme and the ready-made colour presets. All four
// tables are built once, on first use, and are read-only afterwards: take a copy before changing
// anything.

#include "velmora/base/json.h"
#include "velmora/config/setting_rows.h"

namespace velmora::config {

// The 21 colours of the default theme, each "#rrggbb", in their fixed order.
const json::Json& DEFAULT_THEME();

// Preset name -> complete theme (all 21 keys in the order of DEFAULT_THEME), in the order
// the Colors page lists them. The first preset is DEFAULT_THEME.
const json::Json& THEME_PRESETS();

// Setting key -> default value, in the order a fresh settings file lists them: LISTED_SETTINGS.
const json::Json& DEFAULT_SETTINGS();

// Keys the program stores for itself once it first needs them (remembered layout markers, a
// crash counter, a dialog's own choices), with their defaults: STATE_SETTINGS. A fresh settings
// file does not list them, so it stays as it always was. No key is in both tables.
const json::Json& STATE_DEFAULTS();

// The check of stored values, for a copy of the settings about to be taken over whole (the
// Settings dialog's Save): each member of `data` that a row checks is held as that row reads it
// (config::held_value: a number to its range and decimals, a choice to its values, a text the
// dialog offers from a list to that list), so what is
// written back is what the program already used; every other member stays exactly as it was. A
// setting a fresh file lists that `data` lacks gets its default, as a loaded store always has it.
void hold_stored_values(json::Json& data);

}  // namespace velmora::config
