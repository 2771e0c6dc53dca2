#pragma once
// The settings vocabulary of the program: every setting key it ships with and its default,
// the keys it stores later and theirs, the default colour theme and the ready-made colour
// presets. All four tables are built
// once, on first use, and are read-only afterwards: take a copy before changing anything.

#include "velmora/base/json.h"

#include <array>
#include <string_view>

namespace velmora::config {

// A setting read as a number, stated once: its key, its default, the range the show and the
// Settings dialog both hold it to, and the decimals it keeps (0: a whole number). DEFAULT_SETTINGS
// lists it with this default (a whole number as a JSON integer); Settings::number and
// Settings::whole read it (settings.h).
struct NumberSetting {
    const char* key;
    double fallback;
    double lo;
    double hi;
    int decimals = 0;
};

// clang-format off
inline constexpr NumberSetting LONG_SONG_SECONDS{"long_song_seconds", 300, 60, 1200};
inline constexpr NumberSetting MAX_KEY_STEPS{"max_key_steps", 4, 1, 12};
inline constexpr NumberSetting AUTO_PLAY_DELAY{"auto_play_delay", 15, 3, 300};
inline constexpr NumberSetting SUNG_THRESHOLD_SECONDS{"sung_threshold_seconds", 30, 0, 600};
inline constexpr NumberSetting STOP_FADE_SECONDS{"stop_fade_seconds", 4.0, 0, 10, 1};
inline constexpr NumberSetting MARQUEE_SPEED{"marquee_speed", 2, 1, 10};
inline constexpr NumberSetting BREAK_NAME_SCALE{"break_name_scale", 130, 70, 200};
inline constexpr NumberSetting MARQUEE_SIZE_BREAK{"marquee_size_break", 10, 4, 25};
inline constexpr NumberSetting MARQUEE_SIZE_SONG{"marquee_size_song", 8, 4, 25};
inline constexpr NumberSetting QR_SIZE{"qr_size", 100, 40, 100};
inline constexpr NumberSetting BREAK_VIDEO_DIM{"break_video_dim", 35, 0, 90};
inline constexpr NumberSetting SOUNDBOARD_VOLUME{"soundboard_volume", 90, 0, 100};
inline constexpr NumberSetting FONT_SIZE{"font_size", 10, 8, 18};
// clang-format on

// Every number setting with a range, in the order of DEFAULT_SETTINGS.
inline constexpr std::array NUMBER_SETTINGS = {
    LONG_SONG_SECONDS, MAX_KEY_STEPS,      AUTO_PLAY_DELAY,   SUNG_THRESHOLD_SECONDS, STOP_FADE_SECONDS,
    MARQUEE_SPEED,     BREAK_NAME_SCALE,   MARQUEE_SIZE_BREAK, MARQUEE_SIZE_SONG,     QR_SIZE,
    BREAK_VIDEO_DIM,   SOUNDBOARD_VOLUME,  FONT_SIZE};

namespace detail {
constexpr bool number_settings_are_sound() {
    for (std::size_t i = 0; i < NUMBER_SETTINGS.size(); ++i) {
        const NumberSetting& s = NUMBER_SETTINGS[i];
        if (!(s.lo <= s.fallback && s.fallback <= s.hi) || s.decimals < 0) return false;
        for (std::size_t j = 0; j < i; ++j)
            if (std::string_view(s.key) == NUMBER_SETTINGS[j].key) return false;
    }
    return true;
}
}  // namespace detail
static_assert(detail::number_settings_are_sound(), "every number setting is listed once, its default within its range");

// The number setting of `key`, or null when the key has no range.
constexpr const NumberSetting* number_setting_of(std::string_view key) {
    for (const NumberSetting& s : NUMBER_SETTINGS)
        if (key == s.key) return &s;
    return nullptr;
}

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
