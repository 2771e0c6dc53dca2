#pragma once
// The marquee helper's wire format: what the audience strip and its helper process (a second
// copy of the program started with "--marquee") say to each other over one local socket.
//
// One JSON object per line, written by json::dumps (pure ASCII: every other character as a
// lower-case \u escape, so a raw line feed only ever ends a line) and read back without
// exceptions. Nothing here knows about widgets.

#include "velmora/base/json.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora::marquee {

using json::Json;

// The command-line switch that makes a process a marquee helper.
inline const QString FLAG = QStringLiteral("--marquee");
// The text the helper sends when it cannot sit in the strip.
inline const QString FAIL_TEXT = QStringLiteral("couldn't attach to the singer screen");

// How a helper process ends (any other status is its event loop's result, 0 after a quit).
inline constexpr int EXIT_BAD_ARGS = 2;
inline constexpr int EXIT_NO_CONNECTION = 3;
inline constexpr int EXIT_NOT_PLACED = 4;

// What a helper's command line carries after the switch.
struct HelperArgs {
    QString server;        // the strip's local server, used as written
    long long window = 0;  // the strip's native window id
};
// Reads the first "--marquee" and the two words after it; words before and after are ignored.
// Nothing when the switch or a word is missing or the id is not a decimal integer.
std::optional<HelperArgs> parse_helper_args(const QStringList& argv);

// A new local server name: "vlmh-marquee-<pid>-<first 8 hex digits of a random UUID>".
QString new_server_name(qint64 pid);

// One message as its line: the JSON text and a line feed.
QByteArray encode(const Json& msg);

// A read buffer that cuts the bytes of a connection into lines. A line is handed out only once
// its line feed has arrived; the bytes after the last line feed wait for more.
class LineBuffer {
public:
    void append(const QByteArray& bytes) { _buf += bytes; }
    // The next whole line without its line feed, or nothing when no line feed is waiting.
    std::optional<QByteArray> take_line();
    void clear() { _buf.clear(); }
    const QByteArray& pending() const { return _buf; }

private:
    QByteArray _buf;
};

// One line as a JSON value; nothing when it is not JSON (an empty line included).
std::optional<Json> parse_line(const QByteArray& line);

// The truth of msg[key] (a missing key counts as false).
bool member_true(const Json& msg, const char* key);

// The full state the strip sends to a helper as soon as it connects: "text", "bg", "fg",
// "speed", "on", "fit" (true), in that order. Colours are "#rrggbb" names.
Json full_state(const QString& text, const QString& bg, const QString& fg, double speed, bool on);

}  // namespace velmora::marquee
