#pragma once
// What of mpv's own warnings reaches the program's log: at most 30 messages a minute, no
// hardware-decoding noise, and audio dropouts called out and counted.

#include "velmora/base/json.h"
#include "velmora/base/log.h"

#include <QString>

#include <optional>

namespace velmora::mpvplayer {

// One line for the log: its level and text.
struct LogLine {
    log::Level level;
    QString text;
};

// The rate window and dropout count of one player. They live as long as the player, across
// restarts and recycles.
class LogFilter {
public:
    static constexpr double WINDOW_S = 60.0;
    static constexpr int WINDOW_LIMIT = 30;

    // The line to write for one "log-message" event of the player called name, read at now
    // (seconds on the monotonic clock); nothing when the message is empty, over the window's
    // limit or noise.
    std::optional<LogLine> take(const QString& name, const json::Json& msg, double now);

    int underruns() const { return _underruns; }
    double window_start() const { return _window; }
    int window_count() const { return _count; }

private:
    int _underruns = 0;
    double _window = 0.0;
    int _count = 0;
};

}  // namespace velmora::mpvplayer
