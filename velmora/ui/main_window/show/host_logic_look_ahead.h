#pragma once
// The host window's texts and decisions as pure functions of plain values:
// Look-ahead: NEXT UP, next-song check, sign-up intake (host_logic_look_ahead.cpp).

#include "velmora/base/json.h"
#include "velmora/db/records.h"

#include <QString>

#include <optional>
#include <utility>

namespace velmora::ui::host_logic {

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
