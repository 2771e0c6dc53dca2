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


#include "velmora/db/records.h"

#include <utility>

namespace velmora::ui::host_logic {

// ---- look-ahead: NEXT UP, next-song check, sign-up intake (host_logic_look_ahead.cpp) ----

// A problem the next-song check recorded: (queue item id, text).
using NextProblem = std::pair<qint64, QString>;

// The NEXT UP panel's rich text. `singer` is the next singer in turn (none: nobody waits),
// `row` that singer's next queued song (none: no song yet). Every outside text is escaped; the
// theme's colours "muted_text", "long_song" and "text" are required (a missing one throws
// ValueError). The problem shows only when it was recorded for this row.
QString next_up_html(std::optional<qint64> singer, const QString& singer_name, const std::optional<db::QueueRow>& row,
                     const json::Json& theme, double long_song_seconds, const std::optional<NextProblem>& problem);
// The next song's length for the clock: only a known length above zero.
std::optional<double> next_duration(std::optional<qint64> singer, const std::optional<db::QueueRow>& row);

// What the next-song check finds wrong with a song file: "" when it passes, "missing" when the
// file is not there (or cannot be read), otherwise the text shown to the host.
QString next_song_file_problem(const QString& path);
// The text recorded in place of "missing" when the file was not found elsewhere either.
inline constexpr const char* NOT_FOUND_PROBLEM =
    "Song file not found (moved or deleted?) - pick another version before they're up";

// A download error as the request state records it: whole below 120 characters, else its
// first 117 characters and "..." (cut by code points).
QString recorded_error(const QString& err);
// "📥 2 new requests: Sam - Wagon Wheel"; without a waiting request only the count part.
QString new_requests_status(int added, const std::optional<std::pair<QString, QString>>& newest);
// The Requests button's four looks: waiting count and whether a sign-up form is not connected.
struct BadgeLook {
    QString text;
    QString tooltip;
    QString style;
};
BadgeLook badge_look(qint64 waiting, bool not_connected);
// "Key set to -2 for Sam's song (from their note)".
QString key_note_status(int semitones, const QString& singer_name);
// The warning the intake records while a sign-up form exists but its sheet is not connected.
inline constexpr const char* FORM_NOT_CONNECTED =
    "Google Form not connected: sign-ups typed into it won't show up. Show > Connect Google Form";

}  // namespace velmora::ui::host_logic
