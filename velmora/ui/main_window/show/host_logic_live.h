#pragma once
// The host window's texts and decisions as pure functions of plain values:
// Song controls: key, tempo, sync, volume and the house EQ (host_logic_live.cpp).

#include "velmora/base/json.h"

#include <QString>

namespace velmora::ui::host_logic {

// The EQ button's text and style sheet: "🎚 EQ ON" in the theme's "accent" colour (or "#f2a33a"
// without one) and bold while any gain of `eq` is not 0; "🎚 EQ" and no style when flat.
struct EqButtonLook {
    QString text;
    QString style;
};
EqButtonLook eq_button_look(const json::Json& eq, const json::Json& theme);

// The live key after a step: `current` + `delta` held within -limit..+limit (a key stored
// beyond the limit comes back to it with the next step in either direction).
int live_key(int current, int delta, int limit);
// The live tempo after a step, held within 50..150 percent.
int live_tempo(int current, int delta);
// The sync offset after a step, held within -2000..2000 ms.
int live_sync(int current, int delta);
// The Mute button's text: "🔇 Muted" while muted, else "🔊 Mute".
QString mute_text(bool on);
// The box shown after the display-scaling switch changed: its title and its text.
QString dpi_title();
QString dpi_message(bool on);

}  // namespace velmora::ui::host_logic
