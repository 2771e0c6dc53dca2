#pragma once
// The pieces of the mpv link that hold no state of a running player: the command line, the
// channel names, the request lines and the line framing of what comes back.

#include "velmora/base/json.h"
#include "velmora/platform/windows/window_system.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace velmora::mpvplayer {

// Most request lines kept while the channel is down, and most callbacks waiting for replies
// (past that the oldest PRUNE_CALLBACKS go).
inline constexpr int MAX_PENDING = 200;
inline constexpr int MAX_CALLBACKS = 500;
inline constexpr int PRUNE_CALLBACKS = 250;

// The options every player process gets first, in this order.
const QStringList& FIXED_OPTIONS();

// The video outputs of a player that draws into one of the program's windows: only outputs
// that can embed, the GPU output first.
const QString& EMBED_VO();

// The output of a player that draws into an X11 window through XWayland on a machine without a
// GPU's render node: X11's own (see platform::PlayerWindows).
const QString& X11_OWN_VO();

// The X11 context of a player that draws into an X11 window through XWayland: mpv's own choice
// there is its Wayland context, which opens a window of its own and ignores the one it is given.
const QString& X11_GPU_CONTEXT();

// The whole argument list of one player process: the fixed options, the channel option,
// the window options when wid has a value, the owner's options, then the extra words, which may
// override any of them. The window options are the window, its forced showing and EMBED_VO,
// through XWayland with X11_GPU_CONTEXT after them (X11_OWN_VO in place of EMBED_VO without a
// GPU's render node); where players get no window (Wayland's own
// windows), options that keep mpv from opening one of its own and from decoding any picture.
QStringList command_line(const QString& channel, std::optional<qint64> wid, const QStringList& base_args,
                         const QStringList& extra,
                         platform::PlayerWindows windows = platform::PlayerWindows::Native);

// The words of VELMORA_MPV_EXTRA: split at runs of white space, no quoting or escaping.
QStringList extra_words(const QString& value);

// "velmorahost-<pid>-<name>-<n>": the base of a player's channel name.
QString channel_base_name(qint64 pid, const QString& name, qint64 n);

// The socket file of a channel inside dir: the base name with ".sock". A name that could leave
// the folder has its slashes replaced, and when the path would be too long for a local socket
// the player's name is left out of it.
QString socket_path(const QString& dir, qint64 pid, const QString& name, qint64 n);

// One request object: {"command": [...]} with "request_id" when an id is given.
json::Json request(json::Json command, std::optional<qint64> request_id = std::nullopt);

// A request as one line on the wire: the program's compact JSON (pure ASCII) and a line feed.
QByteArray encode_line(const json::Json& request);

// The text a start offset travels as: fixed point with three decimals ("75.250"), or "none"
// for 0.05 s and less.
QString start_text(double seconds);

// The text of a message field: a string as it is, no value as "", anything else in JSON form.
QString field_text(const json::Json& msg, const char* key);

// Splits the received byte stream into lines. A line without its line feed yet is kept
// until the rest arrives; it is never handed out half.
class LineFramer {
public:
    void append(const QByteArray& bytes) { _buf.append(bytes); }
    // The next whole line, without its line feed; nothing while no whole line is buffered.
    std::optional<QByteArray> next_line();
    void clear() { _buf.clear(); }
    const QByteArray& buffered() const { return _buf; }

private:
    QByteArray _buf;
};

// How the recent unexpected exits of a player decide its next restart.
struct RestartRule {
    double window_s = 60.0;     // exits older than this are forgotten
    int quick_limit = 5;        // up to this many remembered exits restart quickly
    int quick_ms = 300;
    int paused_ms = 10000;
};

// Records an exit at now: keeps the times less than the window before now, adds now, and tells
// whether the restart is paused (more than quick_limit exits remembered).
bool note_exit(std::vector<double>& restarts, double now, const RestartRule& rule);

}  // namespace velmora::mpvplayer
