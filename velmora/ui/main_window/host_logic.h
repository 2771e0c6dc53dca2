#pragma once
// The host window's texts and decisions as pure functions of plain values, so a table of cases
// tests them without a window. One host_logic_<concern>.cpp per concern.

#include "velmora/base/json.h"

#include <QString>

#include <array>
#include <optional>

namespace velmora::ui::host_logic {

// ---- frame (host_logic_frame.cpp) ----

// The status line after a failed action: "Something went wrong (<name>): <message> - logged,
// still running".
QString failure_status(const QString& name, const QString& message);

}  // namespace velmora::ui::host_logic


namespace velmora::ui::host_logic {

// ---- construction (host_logic_construction.cpp) ----

// The karaoke player's audio buffer in seconds from the setting: empty, zero or missing gives
// 0.5; a number is held between 0.1 and 2.0; anything that is no number gives 0.5.
double audio_buffer_seconds(const json::Json& v);
// The lyric sync offset in whole milliseconds from the setting; anything that is no whole
// number (text, fractions, null, out of range) counts as 0.
int sync_offset_ms(const json::Json& v);
// The one-time loudness carry-forward: with the flag missing or false, the flag becomes true
// and a "tame" mode becomes "off". Answers whether anything was changed (and so must be saved).
bool carry_loudness_forward(json::Json& flag, json::Json& mode);

}  // namespace velmora::ui::host_logic


namespace velmora::ui::host_logic {

// ---- library panel (host_logic_library.cpp) ----

// The Type column of a song file's extension: leading dots removed, "cdg" and "zip" shown as
// "mp3+g" (letter case counts), anything else as it is.
QString type_text(const QString& ext);
// The count line beside the search box for a result of `total` songs of which `shown` rows
// arrived: "No exact match - 12 close matches", "45,210 songs found (showing 3,000 - type more
// to narrow)", "1 song found".
QString count_line(qint64 total, qint64 shown, bool fuzzy);
// Whether "+ Didn't have it" shows: something is typed and nothing, or only close matches, was
// found.
bool show_wanted(const QString& typed, qint64 total, bool fuzzy);
// The width of each of the six library columns fitted to a viewport `viewport` pixels wide:
// shares 0.32, 0.42, 0.13, 0.0, 0.07, 0.06, each at least 50 pixels; none below 300 pixels.
std::optional<std::array<int, 6>> fit_widths(int viewport);

}  // namespace velmora::ui::host_logic
