#pragma once
// The options inside the value settings, one row each, of the same kinds as the settings
// themselves (config/setting.h): its key inside the setting's object, its default and its range.
// This is the one place such an option's default and range are written; its owner reads it with
// the kind's one reader (`config::read_in(options, bgm_option::Volume)`), and a window that
// edits it takes its range from the row.
//
// The background music's options live in the setting "bgm" (setting::Bgm): the ones the engine
// plays by (BGM_OPTIONS, its defaults) and the ones its window remembers once the host has made
// them (BGM_REMEMBERED). Each audience screen's options live in its record of the setting
// "outputs" (OUTPUT_OPTIONS), the house EQ's bands in the setting "eq" (EQ_OPTIONS), and each
// pad's in its record of the settings "soundboard" and "memes" (PAD_OPTIONS, a blank pad, and
// PAD_CHOSEN, what the host gives a pad besides). A row stands in exactly one of the tables (a
// test over this file and setting_rows.h checks it, the architecture page's `rows`), and the
// tables are checked when they compile: each key once, each default within its range.

#include "velmora/config/setting.h"

#include <array>
#include <string_view>

namespace velmora::config {

namespace bgm_option {
// clang-format off
inline constexpr TextListSetting Playlist{"bgm_playlist"};
inline constexpr TextSetting Folder{"bgm_folder"};
// The music fades out for a karaoke song and comes back after it.
inline constexpr FlagSetting Auto{"bgm_auto", true};
inline constexpr FlagSetting Autoplay{"bgm_autoplay", true};
// Seconds: the overlap of two songs, the quiet after a singer, the fades.
inline constexpr DecimalSetting Xfade{"bgm_xfade", 5.0, 0.0, 15.0};
inline constexpr WholeSetting<int> Volume{"bgm_volume", 60, 0, 100};
inline constexpr DecimalSetting Delay{"bgm_delay", 2.0, 0.0, 20.0};
inline constexpr DecimalSetting FadeIn{"bgm_fade_in", 3.0, 0.2, 15.0};
inline constexpr DecimalSetting FadeOut{"bgm_fade_out", 1.0, 0.2, 5.0};
inline constexpr FlagSetting Shuffle{"bgm_shuffle", false};
inline constexpr FlagSetting Level{"bgm_level", true};
inline constexpr FlagSetting DuringPause{"bgm_during_pause", false};
// "same": the karaoke's own sound device.
inline constexpr TextSetting Device{"bgm_device", "same"};
inline constexpr FlagSetting Lyrics{"bgm_lyrics", true};
inline constexpr FlagSetting Vocals{"bgm_vocals", true};

// What the music window remembers: the saved list in use, the pinned folders, the song table's
// columns (its header's state, as hex), the waveform's zoom in seconds.
inline constexpr TextSetting ListName{"bgm_list_name"};
inline constexpr TextListSetting Pins{"bgm_pins"};
inline constexpr TextSetting Cols{"bgm_cols"};
inline constexpr ValueSetting Zoom{"bgm_zoom"};
// clang-format on
}  // namespace bgm_option

// The options of each audience screen, one record per screen in the setting "outputs"
// (setting::Outputs): whether the screen is in use and the monitor it goes on full screen.
namespace output_option {
// clang-format off
inline constexpr FlagSetting Enabled{"enabled", false};
// -1: a movable window. Anything but a whole number from -1 to 999 is a window too.
inline constexpr WholeSetting<int> Screen{"screen", -1, -1, 999, Zero::is_a_value, Unreadable::reads_default, Inexact::reads_default};
// clang-format on
}  // namespace output_option

// The house EQ's bands (setting::Eq): the three gains in whole dB and the mid band's centre in
// Hz. The player holds a stored EQ to these ranges (playback::clean_eq, which reads an empty
// value as the band's default) and the EQ window's sliders run over them; each band at its
// default is "Flat", the setting's default.
namespace eq_option {
// clang-format off
inline constexpr WholeSetting<int> Low{"low", 0, -12, 12};
inline constexpr WholeSetting<int> Mid{"mid", 0, -12, 12};
inline constexpr WholeSetting<int> MidF{"mid_f", 1000, 150, 6000, Zero::reads_default};
inline constexpr WholeSetting<int> High{"high", 0, -12, 12};
// clang-format on
}  // namespace eq_option

// The options of a pad of the soundboard and the meme board, one record per pad in the settings
// "soundboard" and "memes" (setting::Soundboard, setting::Memes): its file and its label, and
// once the host has chosen them, its own volume in percent of the board's, a sound added to a
// picture, and whether a clip loops until stopped.
namespace pad_option {
// clang-format off
inline constexpr TextSetting Path{"path"};
inline constexpr TextSetting Label{"label"};
inline constexpr WholeSetting<int> Volume{"volume", 100, 0, 100};
inline constexpr TextSetting Sound{"sound"};
inline constexpr FlagSetting Loop{"loop", false};
// clang-format on
}  // namespace pad_option

// The engine's options, in the order its defaults list them (bgm::DEFAULTS).
inline constexpr auto BGM_OPTIONS = std::to_array<SettingRow>({
    &bgm_option::Playlist, &bgm_option::Folder, &bgm_option::Auto, &bgm_option::Autoplay, &bgm_option::Xfade,
    &bgm_option::Volume, &bgm_option::Delay, &bgm_option::FadeIn, &bgm_option::FadeOut, &bgm_option::Shuffle,
    &bgm_option::Level, &bgm_option::DuringPause, &bgm_option::Device, &bgm_option::Lyrics, &bgm_option::Vocals,
});

// What the music window stores beside them once the host has made it.
inline constexpr auto BGM_REMEMBERED = std::to_array<SettingRow>({
    &bgm_option::ListName, &bgm_option::Pins, &bgm_option::Cols, &bgm_option::Zoom,
});

// A screen's record, in the order the settings file lists it.
inline constexpr auto OUTPUT_OPTIONS = std::to_array<SettingRow>({
    &output_option::Enabled, &output_option::Screen,
});

// A screen's record when it is not in use: each option at its default.
json::Json unused_output();

// The EQ record, in the order the settings file lists it: "Flat" is each band at its default.
inline constexpr auto EQ_OPTIONS = std::to_array<SettingRow>({
    &eq_option::Low, &eq_option::Mid, &eq_option::MidF, &eq_option::High,
});
// The three gains, low to high.
inline constexpr std::array<const WholeSetting<int>*, 3> EQ_GAINS{&eq_option::Low, &eq_option::Mid, &eq_option::High};

// "Flat": each band at its default (the setting eq's default).
json::Json flat_eq();

// A blank pad's record: no file, no label.
inline constexpr auto PAD_OPTIONS = std::to_array<SettingRow>({
    &pad_option::Path, &pad_option::Label,
});
// What the host gives a pad besides (its menu, the Settings dialog); missing, each reads as its
// default.
inline constexpr auto PAD_CHOSEN = std::to_array<SettingRow>({
    &pad_option::Volume, &pad_option::Sound, &pad_option::Loop,
});

// A blank pad: each option of PAD_OPTIONS at its default.
json::Json blank_pad();

namespace detail {
template <std::size_t A, std::size_t B>
constexpr bool option_tables_are_sound(const std::array<SettingRow, A>& a, const std::array<SettingRow, B>& b) {
    std::array<std::string_view, A + B> keys{};
    std::size_t n = 0;
    bool sound = true;
    for (const SettingRow& row : a) sound = sound && row_is_sound(row), keys[n++] = key_of(row);
    for (const SettingRow& row : b) sound = sound && row_is_sound(row), keys[n++] = key_of(row);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < i; ++j) sound = sound && keys[j] != keys[i];
    return sound;
}
}  // namespace detail
static_assert(detail::option_tables_are_sound(BGM_OPTIONS, BGM_REMEMBERED),
              "every background-music option is listed once, its default within its range");
static_assert(detail::option_tables_are_sound(OUTPUT_OPTIONS, std::array<SettingRow, 0>{}),
              "every option of an audience screen is listed once, its default within its range");
static_assert(detail::option_tables_are_sound(EQ_OPTIONS, std::array<SettingRow, 0>{}),
              "every band of the EQ is listed once, its default within its range");
static_assert(detail::option_tables_are_sound(PAD_OPTIONS, PAD_CHOSEN),
              "every option of a pad is listed once, its default within its range");

}  // namespace velmora::config
