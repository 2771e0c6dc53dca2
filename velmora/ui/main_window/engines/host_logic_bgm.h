#pragma once
// The host window's texts and decisions as pure functions of plain values:
// Background music control (host_logic_bgm.cpp).

#include "velmora/base/json.h"

#include <QString>

namespace velmora::ui::host_logic {

// The music as the host window's indicator shows it: heard, waiting for the singer to finish,
// or off (held by the host, or nothing to play).
enum class BgmState { Playing, Waiting, Off };

// Playing above a level of 0.5 (strictly); else waiting while not held and there is a playable
// track or a track on the active deck; else off.
BgmState bgm_state(double level, bool held, bool has_ok_tracks, const QString& current);

// The pulse while playing, 0 to 1, one full swing every 1.6 s of `t` (monotonic seconds).
double bgm_pulse(double t);

// What the indicator applies: the look key (state, and while playing the alpha step; others
// step 0), the pill's and the Background Music tab's style sheets.
struct BgmLook {
    BgmState state = BgmState::Off;
    int step = 0;
    QString pill_css;
    QString tab_css;
    friend bool operator==(const BgmLook& a, const BgmLook& b) { return a.state == b.state && a.step == b.step; }
};
// The look of `state` in the colours of `theme` (colour name to colour text; missing or empty
// entries fall back to the house colours); `pulse` is bgm_pulse's value, read only while playing.
BgmLook bgm_look(BgmState state, const json::Json& theme, double pulse);

// The BGM button's tooltip: the state in words, then how the button opens the music (its own
// window when `own_window`, else the section tab).
QString bgm_tooltip(BgmState state, const QString& title, bool own_window);

// The music volume the host window's stepper shows: the option "bgm_volume" with any fraction
// dropped (60 when missing or not a number).
int bgm_stepper_value(const json::Json& opt);

}  // namespace velmora::ui::host_logic
