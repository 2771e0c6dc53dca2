/*
 * Builds the default settings, themes and option records as JSON, and brings a stored settings
 * object into line with the setting rows. The settings tables take each key and value from a row
 * through key_of and listed_default, while the themes come from the colour lists here, each preset
 * being laid over a copy of the default theme. The four shared tables are built on their first
 * call and handed out by const reference for the rest of the run. The functions that return a Json
 * by value give the caller a separate one each time, which it may change freely.
 */
#include "velmora/config/defaults.h"

#include "velmora/config/counts.h"
#include "velmora/config/option_rows.h"

#include <span>
#include <utility>
#include <vector>

namespace velmora::config {
namespace {

using json::Json;

using Colours = std::vector<std::pair<const char*, const char*>>;

// One named theme. A key left out of colours follows DEFAULT_COLOURS; one listed with the same
// value, such as Silver's current_singer, stays as it is if the default is changed later. The
// pointers are kept as given, so they must point to text that lives as long as the program, as
// string literals do.
struct Preset {
    const char* name;
    Colours colours;  // set over DEFAULT_THEME
};

// clang-format off
const Colours DEFAULT_COLOURS = {
    {"window_bg",      "#15171c"},
    {"panel_bg",       "#1d2028"},
    {"input_bg",       "#262a35"},
    {"text",           "#e8eaf0"},
    {"muted_text",     "#8a90a2"},
    {"accent",         "#f0a020"},
    {"accent_text",    "#15171c"},
    {"selection",      "#3a4155"},
    {"current_singer", "#2e7d32"},
    {"next_singer",    "#1565c0"},
    {"long_song",      "#e05555"},
    {"wave_bg",        "#101216"},
    {"wave_played",    "#f0a020"},
    {"wave_unplayed",  "#4a5368"},
    {"wave_cursor",    "#ffffff"},
    {"marquee_bg",     "#000000"},
    {"marquee_text",   "#ffd54f"},
    {"break_bg",       "#0b0d12"},
    {"break_title",    "#f0a020"},
    {"break_text",     "#ffffff"},
    {"break_next",     "#ffd54f"},
};

// Names must differ, since THEME_PRESETS stores by name and a later entry would replace an earlier
// one. A misspelt colour key would not be noticed: it adds a stray entry to that theme and leaves
// the default colour in place. Keys do not follow one another either: Light changes accent to
// #a85d00, but its wave_played remains the default #f0a020. These lists are constructed at program
// start, so the theme functions must not be called from another file's static initialiser, which
// may run earlier.
const std::vector<Preset> PRESETS = {
    {FIRST_PRESET, {}},
    {"Midnight Blue", {{"window_bg", "#0e1525"}, {"panel_bg", "#16203a"}, {"input_bg", "#1f2b4a"}, {"accent", "#4fc3f7"}, {"selection", "#2a3d66"}, {"wave_played", "#4fc3f7"}, {"wave_unplayed", "#34466e"}, {"break_bg", "#0a1020"}, {"break_title", "#4fc3f7"}, {"break_next", "#81d4fa"}, {"marquee_text", "#81d4fa"}}},
    {"Neon Night", {{"window_bg", "#120b1a"}, {"panel_bg", "#1c1228"}, {"input_bg", "#2a1a3c"}, {"accent", "#ff3fa4"}, {"selection", "#45285f"}, {"wave_played", "#ff3fa4"}, {"wave_unplayed", "#4c2f66"}, {"break_bg", "#0d0614"}, {"break_title", "#ff3fa4"}, {"break_next", "#39ffd2"}, {"marquee_text", "#39ffd2"}, {"current_singer", "#7b1fa2"}}},
    {"Light", {{"window_bg", "#eef0f4"}, {"panel_bg", "#ffffff"}, {"input_bg", "#f4f5f8"}, {"text", "#1b1e26"}, {"muted_text", "#5b6275"}, {"accent", "#a85d00"}, {"accent_text", "#ffffff"}, {"selection", "#cfd8ea"}, {"wave_bg", "#e3e6ee"}, {"wave_unplayed", "#a9b2c6"}, {"wave_cursor", "#000000"}}},
    {"Silver", {{"window_bg", "#c9ced6"}, {"panel_bg", "#dde1e7"}, {"input_bg", "#eef0f3"}, {"text", "#16191f"}, {"muted_text", "#4a5160"}, {"accent", "#5b6b82"}, {"accent_text", "#ffffff"}, {"selection", "#a9b1be"}, {"current_singer", "#2e7d32"}, {"next_singer", "#1f5fa8"}, {"long_song", "#c62828"}, {"wave_bg", "#b8bec8"}, {"wave_played", "#3d4b60"}, {"wave_unplayed", "#8e97a6"}, {"wave_cursor", "#000000"}, {"marquee_bg", "#1b1f26"}, {"marquee_text", "#e3e7ee"}, {"break_bg", "#20242c"}, {"break_title", "#c7cdd6"}, {"break_text", "#ffffff"}, {"break_next", "#e8ecf2"}}},
    {"Pitch Black", {{"window_bg", "#000000"}, {"panel_bg", "#0a0a0a"}, {"input_bg", "#141414"}, {"text", "#f2f2f2"}, {"muted_text", "#8c8c8c"}, {"accent", "#ffffff"}, {"accent_text", "#000000"}, {"selection", "#2a2a2a"}, {"wave_bg", "#000000"}, {"wave_played", "#ffffff"}, {"wave_unplayed", "#3a3a3a"}, {"wave_cursor", "#f0a020"}, {"marquee_bg", "#000000"}, {"marquee_text", "#ffffff"}, {"break_bg", "#000000"}, {"break_title", "#ffffff"}, {"break_text", "#bdbdbd"}, {"break_next", "#ffffff"}}},
    {"Graphite", {{"window_bg", "#1e1f22"}, {"panel_bg", "#2a2b2f"}, {"input_bg", "#35363b"}, {"text", "#e6e6e6"}, {"muted_text", "#9a9ca3"}, {"accent", "#a8b3c4"}, {"accent_text", "#16181c"}, {"selection", "#45474e"}, {"wave_bg", "#18191b"}, {"wave_played", "#c3cbd8"}, {"wave_unplayed", "#4b4e55"}, {"marquee_bg", "#121315"}, {"marquee_text", "#d7dde7"}, {"break_bg", "#16171a"}, {"break_title", "#a8b3c4"}, {"break_text", "#ffffff"}, {"break_next", "#dfe5ee"}}},
    {"Charcoal Blue", {{"window_bg", "#141a22"}, {"panel_bg", "#1b232e"}, {"input_bg", "#243040"}, {"text", "#e3e9f2"}, {"muted_text", "#8796ab"}, {"accent", "#5aa9e6"}, {"accent_text", "#0d1520"}, {"selection", "#2f3e52"}, {"wave_bg", "#0f141b"}, {"wave_played", "#5aa9e6"}, {"wave_unplayed", "#34465d"}, {"marquee_bg", "#0b1016"}, {"marquee_text", "#9fd2ff"}, {"break_bg", "#0e141c"}, {"break_title", "#5aa9e6"}, {"break_text", "#ffffff"}, {"break_next", "#9fd2ff"}}},
    {"Gunmetal", {{"window_bg", "#22272b"}, {"panel_bg", "#2b3237"}, {"input_bg", "#353d43"}, {"text", "#e4e8ea"}, {"muted_text", "#93a0a8"}, {"accent", "#7fb3a7"}, {"accent_text", "#14191c"}, {"selection", "#465158"}, {"wave_bg", "#1b1f22"}, {"wave_played", "#7fb3a7"}, {"wave_unplayed", "#4a565d"}, {"marquee_bg", "#151a1d"}, {"marquee_text", "#bfe3da"}, {"break_bg", "#181d20"}, {"break_title", "#7fb3a7"}, {"break_text", "#ffffff"}, {"break_next", "#bfe3da"}}},
    {"Dark Ember", {{"window_bg", "#17110e"}, {"panel_bg", "#221915"}, {"input_bg", "#2e221c"}, {"text", "#f1e6df"}, {"muted_text", "#a68f82"}, {"accent", "#ff6a2b"}, {"accent_text", "#1a0f0a"}, {"selection", "#43322a"}, {"current_singer", "#8a3b12"}, {"next_singer", "#9c5a14"}, {"wave_bg", "#120d0b"}, {"wave_played", "#ff6a2b"}, {"wave_unplayed", "#4a362d"}, {"marquee_bg", "#0f0a08"}, {"marquee_text", "#ffb37f"}, {"break_bg", "#120c09"}, {"break_title", "#ff6a2b"}, {"break_text", "#ffffff"}, {"break_next", "#ffb37f"}}},
    {"Synthwave Sunset", {{"window_bg", "#1a0f2e"}, {"panel_bg", "#24163f"}, {"input_bg", "#30204f"}, {"text", "#f5e9ff"}, {"muted_text", "#a68fc4"}, {"accent", "#ff7ab6"}, {"accent_text", "#1a0f2e"}, {"selection", "#4a2f6e"}, {"current_singer", "#c2185b"}, {"next_singer", "#6a1b9a"}, {"wave_bg", "#140b24"}, {"wave_played", "#ff9e4f"}, {"wave_unplayed", "#4b3270"}, {"wave_cursor", "#2de2e6"}, {"marquee_bg", "#0f0820"}, {"marquee_text", "#2de2e6"}, {"break_bg", "#12082a"}, {"break_title", "#ff7ab6"}, {"break_text", "#ffffff"}, {"break_next", "#ffb86b"}}},
    {"Emerald Lounge", {{"window_bg", "#0d1a15"}, {"panel_bg", "#13241d"}, {"input_bg", "#1b3128"}, {"text", "#e6f4ee"}, {"muted_text", "#86a99a"}, {"accent", "#d4af37"}, {"accent_text", "#0d1a15"}, {"selection", "#24453a"}, {"current_singer", "#1b7a4f"}, {"next_singer", "#2a6f97"}, {"wave_bg", "#0a1410"}, {"wave_played", "#3ddc97"}, {"wave_unplayed", "#2c4a3f"}, {"marquee_bg", "#07110d"}, {"marquee_text", "#d4af37"}, {"break_bg", "#0a1612"}, {"break_title", "#d4af37"}, {"break_text", "#ffffff"}, {"break_next", "#3ddc97"}}},
    {"Crimson Stage", {{"window_bg", "#160a0c"}, {"panel_bg", "#221013"}, {"input_bg", "#2f171b"}, {"text", "#f7e8ea"}, {"muted_text", "#b08890"}, {"accent", "#d02a42"}, {"accent_text", "#ffffff"}, {"selection", "#4a2028"}, {"current_singer", "#2e7d32"}, {"next_singer", "#8e2433"}, {"wave_bg", "#10070a"}, {"wave_played", "#e53950"}, {"wave_unplayed", "#4d262d"}, {"marquee_bg", "#0c0507"}, {"marquee_text", "#ffd166"}, {"break_bg", "#12070a"}, {"break_title", "#e53950"}, {"break_text", "#ffffff"}, {"break_next", "#ffd166"}}},
    {"Ocean Deep", {{"window_bg", "#061a24"}, {"panel_bg", "#0a2633"}, {"input_bg", "#0f3343"}, {"text", "#e0f4fa"}, {"muted_text", "#7fa9b8"}, {"accent", "#00c2c7"}, {"accent_text", "#061a24"}, {"selection", "#14475c"}, {"current_singer", "#00897b"}, {"next_singer", "#1565c0"}, {"wave_bg", "#04131a"}, {"wave_played", "#00c2c7"}, {"wave_unplayed", "#1a4b5e"}, {"marquee_bg", "#030e14"}, {"marquee_text", "#7ff0f2"}, {"break_bg", "#04141c"}, {"break_title", "#00c2c7"}, {"break_text", "#ffffff"}, {"break_next", "#7ff0f2"}}},
    {"Honky Tonk", {{"window_bg", "#1c140d"}, {"panel_bg", "#2a1e13"}, {"input_bg", "#372819"}, {"text", "#f6eadb"}, {"muted_text", "#b39a7c"}, {"accent", "#e8a33d"}, {"accent_text", "#1c140d"}, {"selection", "#4d3824"}, {"current_singer", "#6b8e23"}, {"next_singer", "#8b5a2b"}, {"wave_bg", "#150f09"}, {"wave_played", "#e8a33d"}, {"wave_unplayed", "#4f3b27"}, {"marquee_bg", "#120c07"}, {"marquee_text", "#ffd27f"}, {"break_bg", "#140e08"}, {"break_title", "#e8a33d"}, {"break_text", "#fff6e8"}, {"break_next", "#ffd27f"}}},
    {"Royal Purple", {{"window_bg", "#150f22"}, {"panel_bg", "#1e1630"}, {"input_bg", "#2a1f42"}, {"text", "#efe8ff"}, {"muted_text", "#9d8fbf"}, {"accent", "#b388ff"}, {"accent_text", "#150f22"}, {"selection", "#3d2d63"}, {"current_singer", "#5e35b1"}, {"next_singer", "#3949ab"}, {"wave_bg", "#100b1a"}, {"wave_played", "#b388ff"}, {"wave_unplayed", "#3e2f63"}, {"marquee_bg", "#0b0714"}, {"marquee_text", "#e1d4ff"}, {"break_bg", "#0e0918"}, {"break_title", "#b388ff"}, {"break_text", "#ffffff"}, {"break_next", "#ffd54f"}}},
};
// clang-format on

Json table_of(std::span<const SettingRow> rows) {
    // Created as an object explicitly, so an empty row list still gives an object.
    Json d = Json::object();
    // Assignment by key means that if two rows shared a key, the later one would set the value.
    for (const SettingRow& row : rows) d[key_of(row)] = listed_default(row);
    return d;
}

}  // namespace

// The static is initialised once, even when several threads make the first call together. The
// reference stays valid until the program ends, and code that wants to alter a colour has to copy
// the table first.
const json::Json& DEFAULT_THEME() {
    static const Json theme = [] {
        Json t = Json::object();
        for (const auto& [key, colour] : DEFAULT_COLOURS) t[key] = colour;
        return t;
    }();
    return theme;
}

// An object from preset name to complete theme: each one carries all the keys of DEFAULT_THEME, so
// a reader of a preset needs no fallback for a colour the preset does not list.
const json::Json& THEME_PRESETS() {
    static const Json presets = [] {
        Json all = Json::object();
        for (const Preset& p : PRESETS) {
            // This has to be a copy, as the preset's colours are written into it and must not
            // reach the shared default or the next preset.
            Json t = DEFAULT_THEME();
            // For Midnight Blue this turns accent from #f0a020 into #4fc3f7, while text, which it
            // does not list, stays #e8eaf0.
            for (const auto& [key, colour] : p.colours) t[key] = colour;
            all[p.name] = std::move(t);
        }
        return all;
    }();
    return presets;
}

const json::Json& DEFAULT_SETTINGS() {
    // The rows' defaults are worked out inside this initialiser, so none of them may call
    // DEFAULT_SETTINGS itself: entering a static's initialisation again from within is undefined
    // behaviour.
    static const Json table = table_of(LISTED_SETTINGS);
    return table;
}

// Kept apart from DEFAULT_SETTINGS because state keys are treated differently: hold_stored_values
// does not add a missing one, so its default has to be looked up here.
const json::Json& STATE_DEFAULTS() {
    static const Json table = table_of(STATE_SETTINGS);
    return table;
}

// Works in place on the caller's object. Keys that belong to neither row list are left as they
// are, so unknown entries survive the call.
void hold_stored_values(json::Json& data) {
    // A value that is not an object has no keys to look up, so it is left unchanged and receives
    // no defaults; the caller has to deal with that case.
    if (!data.is_object()) return;
    for (const SettingRow& row : LISTED_SETTINGS) {
        const auto it = data.find(key_of(row));
        // A missing key takes the row's default directly; a stored value goes through held_value
        // instead, and the result replaces it.
        if (it == data.end())
            data[key_of(row)] = listed_default(row);
        else
            *it = held_value(row, *it);
    }
    // Here a missing key stays missing, so its absence can still be told from a stored value that
    // equals the default.
    for (const SettingRow& row : STATE_SETTINGS)
        if (const auto it = data.find(key_of(row)); it != data.end()) *it = held_value(row, *it);
}

namespace detail {

// An explicit array, so that the default is a list from the start and can be told from an empty
// object.
Json empty_list() { return Json::array(); }

Json empty_object() { return Json::object(); }

// Vid 1 on, the others off; each a movable window until a monitor is chosen.
Json default_outputs() {
    // The position in the list tells the screens apart: index 0 is Vid 1 and index 2 is Vid 3.
    Json outputs = Json::array();
    for (int i = 0; i < OUTPUT_COUNT; ++i) {
        Json record = unused_output();
        // Changes just this record, because unused_output built it afresh in this pass; the
        // records at index 1 and 2 keep what OUTPUT_OPTIONS gives.
        if (i == 0) store_in(record, output_option::Enabled, true);
        outputs.push_back(std::move(record));
    }
    return outputs;
}

// Nine blank pads, each an object of its own.
Json default_pads() {
    Json pads = Json::array();
    // Index 0 is the pad of F1 and index 8 that of F9. Sizing the loop by PAD_COUNT keeps the
    // default list as long as the other tables of pads.
    for (int i = 0; i < PAD_COUNT; ++i) pads.push_back(blank_pad());
    return pads;
}

// Returning by value copies the shared table, so colours changed in the settings' theme do not
// alter DEFAULT_THEME or the presets.
Json default_theme() { return DEFAULT_THEME(); }

// The house EQ's "Flat".
Json default_eq() { return flat_eq(); }

}  // namespace detail

namespace {

// A record of each option of `rows` at its default, in their order.
template <std::size_t N>
Json record_of_defaults(const std::array<SettingRow, N>& rows) {
    // The array length N is deduced, so option lists of different sizes share this one function.
    Json record = Json::object();
    // A row added to an option list appears in every record built from it: one more row in
    // PAD_OPTIONS gives each of the nine default pads that key.
    for (const SettingRow& row : rows) record[key_of(row)] = listed_default(row);
    return record;
}

}  // namespace

// default_outputs starts each screen from this record and then switches on the first.
Json unused_output() { return record_of_defaults(OUTPUT_OPTIONS); }

// Also the value of detail::default_eq, so the flat setting and the default equaliser cannot drift
// apart.
Json flat_eq() { return record_of_defaults(EQ_OPTIONS); }

// Built anew on each call, so filling one pad leaves the others blank.
Json blank_pad() { return record_of_defaults(PAD_OPTIONS); }

}  // namespace velmora::config
