#pragma once
// What the house EQ window shows, without widgets: the mid-frequency slider's scale, the
// frequency and gain texts, the built-in presets, and the preset list with its match rules.
// Pure functions; GUI thread or any other.

#include "velmora/base/json.h"
#include "velmora/config/option_rows.h"

#include <QString>

#include <utility>
#include <vector>

namespace velmora::ui::eq {

// The lowest and highest mid frequency of the slider, Hz: the mid band's range, which clean_eq
// holds "mid_f" to.
inline constexpr int F_MIN = config::eq_option::MidF.lo;
inline constexpr int F_MAX = config::eq_option::MidF.hi;
// The positions of the mid-frequency slider run from 0 (F_MIN) to FREQ_STEPS (F_MAX).
inline constexpr int FREQ_STEPS = 100;
// The longest preset name, in code points.
inline constexpr int PRESET_NAME_MAX = 30;

// The slider position nearest to a frequency on the logarithmic scale (no limiting: callers
// pass cleaned frequencies, F_MIN..F_MAX).
int _f_to_pos(double f);
// The frequency of a slider position, snapped to 10 Hz below 1000 Hz and 50 Hz from there up.
int _pos_to_f(int p);
// "980 Hz", "1 kHz", "1.2 kHz" (one decimal, as fixed-point formatting of the double gives it).
QString fmt_hz(int f);
// A gain read-out: "+3 dB", "-4 dB", "0 dB".
QString gain_text(int db);

// The built-in presets, in the order the preset box lists them; each record is clean.
const std::vector<std::pair<QString, json::Json>>& BUILT_IN();

// One entry of the preset list: its name, its EQ record, and whether the host saved it.
struct Preset {
    QString name;
    json::Json eq;
    bool saved = false;
};

// The built-ins in table order, then the saved presets of `custom` (an object, name -> record)
// sorted by their lower-cased names, code point by code point; names equal after lower-casing
// keep custom's order.
std::vector<Preset> preset_list(const json::Json& custom);

// True when the preset's three gains equal eq's, and, where the preset's mid gain is not 0,
// its mid frequency too.
bool same(const json::Json& preset, const json::Json& eq);

// The preset box index to show for eq: `current` (an index of the box, entry 0 being
// "Custom (not saved)") when its preset still matches, else the first matching saved preset,
// else the first matching built-in, else 0.
int sync_index(const std::vector<Preset>& list, int current, const json::Json& eq);

// The box text of a preset: saved ones get a star in front.
QString box_text(const Preset& p);

// A typed preset name as it is stored: white space removed at both ends, then cut to its first
// PRESET_NAME_MAX code points (a cut may leave a blank at the end). Empty when nothing is left.
QString clean_name(const QString& typed);

// True when `name` is, exactly, the name of a built-in preset.
bool is_built_in(const QString& name);

}  // namespace velmora::ui::eq
