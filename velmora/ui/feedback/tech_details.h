#pragma once
// The technical summary a feedback message may carry: the program's version, the operating
// system and the latest warning and error lines of the program's own log, scrubbed of names,
// paths and addresses. No widgets; reads the log afresh on every call and keeps no state.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace velmora::ui::feedback {

// How much of the log's end is read, how many of its lines are kept, how long the summary may be.
inline constexpr qint64 TAIL_BYTES = 60000;
inline constexpr int MAX_LOG_LINES = 25;
inline constexpr int MAX_SUMMARY_CHARS = 4000;

// The system as uname reports it: "Linux 6.1.0-18-amd64 (#1 SMP ...)". On Windows "Windows",
// the release of its major.minor version (10 for 10.0 and 11 alike) and "major.minor.build".
QString os_line();
// The system's name and release alone ("Linux 6.1.0-18-amd64"), at most 80 characters.
QString os_field();

// The last `max_bytes` of a file (the whole file when shorter; empty when it cannot be read).
QByteArray read_tail(const QString& path, qint64 max_bytes);

// The text split at every line boundary (LF, CR, CR LF, VT, FF, U+001C to U+001E, U+0085,
// U+2028, U+2029), without the boundaries; a boundary at the end gives no empty last line.
QStringList split_lines(const QString& text);

// The lines holding " WARNING " or " ERROR " and not "status:", in their order.
QStringList warning_lines(const QStringList& lines);

// The summary from the log at `log_path` (absent or unreadable: the first two lines only).
QString tech_details_of(const QString& log_path);
// The summary from the program's log "velmorahost.log" in the log folder.
QString tech_details();

}  // namespace velmora::ui::feedback
