#pragma once
// One player of the show: an outside mpv process started with a fixed command line, driven over
// mpv's JSON command channel, restarted when it crashes (pausing when it keeps crashing),
// moved to another window, recycled without making the window wait, and stopped cleanly.
//
// The link is built in layers: the process and the local socket (this file), line framing and
// request lines (mpvplayer/protocol.h), then the client below, which matches replies to
// requests and turns mpv's events into signals. The rest of the program sees only the client.
//
// Lives on the GUI thread: every call, signal, timer and callback of a player runs there.

#include "velmora/base/json.h"
#include "velmora/mpvplayer/log_filter.h"
#include "velmora/mpvplayer/protocol.h"

#include <QHash>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class QLocalSocket;
class QTimer;

namespace velmora::mpvplayer {

// Seconds on a monotonic clock.
using Clock = std::function<double()>;
double monotonic_seconds();

// The waits and limits of a player; tests shorten them.
struct Timings {
    int connect_interval_ms = 100;     // one connection attempt this often after a spawn
    int connect_wait_ms = 50;          // how long one attempt waits
    double connect_deadline_s = 8.0;   // after this a failed attempt gives up
    int stop_wait_ms = 1500;           // for the process to end after "quit"
    int kill_wait_ms = 1000;           // for the process to end after a kill
    int recycle_grace_ms = 3000;       // an old process's time to quit after a recycle
    RestartRule restart;
};

class MpvProcess : public QObject {
    Q_OBJECT
public:
    // While one is held, the players asked to start are started one at a time, in the order
    // asked, from the next event-loop turn on: each in a turn of its own, once the one before
    // has its channel up (or has failed, or PACED_START_WAIT_MS have gone by). Starting a
    // process takes a moment of the window's thread, and a starting mpv keeps a processor
    // busy until its channel is up: a handful of them started in one go hold the window up.
    static constexpr int PACED_START_WAIT_MS = 1500;
    class PacedStarts {
    public:
        PacedStarts();
        ~PacedStarts();
        PacedStarts(const PacedStarts&) = delete;
        PacedStarts& operator=(const PacedStarts&) = delete;
    };

    // While one is held, the player's requests go out together, in one write, when the last one
    // held ends: each is still a line of its own, and its reply still finds its callback. A
    // player without its channel keeps them meanwhile as it keeps any request. A batch is a
    // stretch of one call on the player's thread and ends before the player does.
    class Batch {
    public:
        explicit Batch(MpvProcess& player) : _player(player) { ++_player._batch_depth; }
        ~Batch() { _player._end_batch(); }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        MpvProcess& _player;
    };

    // Called with the reply's "error" and "data" (each null when the reply lacks it).
    using Callback = std::function<void(const json::Json& error, const json::Json& data)>;

    // name: a short name (vid1, sfx, preview) in the channel name and every log line;
    // mpv_path: the program to run; args: the owner's own mpv options for every spawn;
    // observe: the properties observed after every connection, in this order.
    // Starts nothing.
    MpvProcess(const QString& name, const QString& mpv_path, const QStringList& args = {},
               const QStringList& observe = {}, QObject* parent = nullptr);
    ~MpvProcess() override;

    // --- the process ----------------------------------------------------------------------
    // Starts a process drawing into the native window wid (none: no window).
    void start(std::optional<qint64> wid = std::nullopt);
    // Lets the process go (dismiss), then starts a fresh one drawing into another window at
    // once: nothing waits for the old one to end.
    void reattach(std::optional<qint64> wid);
    // Ends the player for good: "quit", up to 1.5 s to end, then a kill. Blocks meanwhile, so
    // only the program's end (with the windows gone) calls it; a show uses dismiss.
    void stop();
    // Ends the player without waiting: a connected process is told to "quit" (one not yet
    // connected is killed) and handed to the ProcessReaper, which kills it should it outlive
    // stop_wait_ms; nothing of it reaches the player any more, no restart follows, and start
    // may come at once.
    void dismiss();
    // The first half of stop, without waiting: a connected player is told to "quit", one not
    // yet connected is killed, and nothing restarts it. Telling every player first lets them
    // end side by side; stop then only waits for what is left.
    void begin_stop();
    // Swaps in a fresh process at once; the old one is told to quit and killed after 3 s.
    void recycle();
    // Moves the player to another native window without waiting: records the window, then
    // swaps in a fresh process drawing into it as recycle does.
    void move_to_window(std::optional<qint64> wid);
    // Kills a process that runs but no longer answers, so that it restarts.
    void kill_hung();
    // The channel is up and the process runs.
    bool alive() const;

    // --- the client ---------------------------------------------------------------------
    // Sends one mpv command: args is the array of the command's name and its arguments (a single
    // text is taken as a command without arguments). With a callback the reply is handed to it.
    void command(json::Json args, Callback callback = nullptr);
    // Sets a property, and sets it again on every later connection ("start", "pause" and
    // "audio-files" excepted).
    void set(const QString& prop, json::Json value);
    // Opens a file in place of what plays, with an optional separate audio file, a start
    // position in seconds and whether to stay paused; callback gets the reply to the loading.
    void load(const QString& path, const std::optional<QString>& audio_file = std::nullopt, double start = 0.0,
              bool pause = false, Callback callback = nullptr);
    // Ends the current file; the process stays, idle, ready for the next load.
    void stop_playback();

    // --- state ----------------------------------------------------------------------------
    const QString& name() const { return _name; }
    std::optional<qint64> wid() const { return _wid; }
    // The latest value an observed property reported since the current process started (null
    // when none came yet). High-rate values such as time-pos are read from here on the owner's
    // tick rather than handled change by change.
    json::Json latest(const QString& property) const { return _latest.value(property); }
    // Audio dropouts written to the log since construction.
    int underruns() const { return _log.underruns(); }
    // When set (before start), every connection asks mpv for its warnings for the log.
    bool watch_log = false;

    // What the last spawn used: the channel's name and the argument list.
    const QString& ipc_name() const { return _ipc_name; }
    const QStringList& command_line() const { return _command_line; }
    QProcess* process() const { return proc; }
    bool stopping() const { return _stopping; }
    qsizetype pending_count() const { return qsizetype(_pending.size()); }
    qsizetype callback_count() const { return qsizetype(_callbacks.size()); }
    // The remembered properties, in order of first setting.
    const json::Json& sticky() const { return _sticky; }
    const LogFilter& log_filter() const { return _log; }

    void set_timings(const Timings& timings);
    const Timings& timings() const { return _timings; }
    void set_clock(Clock clock) { _clock = std::move(clock); }

Q_SIGNALS:
    void property_changed(const QString& name, const velmora::json::Json& value);
    void file_loaded();
    void end_file(const QString& reason, const QString& error);
    void ready();
    void crashed(const QString& text);

private:
    // process and connection (mpv_process.cpp)
    void _spawn();
    static void _spawn_next_paced();
    void _pace_next_after_start();
    void _try_connect();
    void _ready_sequence();
    void _connect_timeout();
    void _close_socket();
    void _on_disconnected(QLocalSocket* s);
    void _on_finished(QProcess* p, int code);
    void _on_proc_error(QProcess* p, QProcess::ProcessError err);
    void _drain_output(QProcess* p);
    void _release_process(QProcess* p);
    // channel (mpvplayer/channel.cpp)
    void _write(const json::Json& obj);
    void _send(QByteArray lines);
    void _end_batch();
    void _on_ready_read();
    void _dispatch(const json::Json& msg);
    void _on_log_message(const json::Json& msg);

    QString _name;
    QString _mpv_path;
    QStringList _base_args;
    QStringList _observe;
    std::optional<qint64> _wid;
    QProcess* proc = nullptr;
    QLocalSocket* sock = nullptr;
    LineFramer _buf;
    std::deque<QByteArray> _pending;
    int _batch_depth = 0;
    QByteArray _batched;  // the lines of the batch held, in order
    std::map<qint64, Callback> _callbacks;  // ids grow, so this is the order of registration
    bool _connected = false;
    bool _stopping = false;
    bool _quit_sent = false;  // begin_stop told the running process to quit
    bool _spawn_paced = false;  // waits for its turn among the paced starts
    double _connect_deadline = 0.0;
    std::vector<double> _restarts;
    QTimer* _connect_timer = nullptr;
    QTimer* _restart_timer = nullptr;
    QString _ipc_name;
    QStringList _command_line;
    json::Json _sticky = json::Json::object();
    QHash<QString, json::Json> _latest;
    LogFilter _log;
    Timings _timings;
    Clock _clock = monotonic_seconds;
};

// Draws the next number of the program-wide counter shared by channel names and request ids.
qint64 next_id();

}  // namespace velmora::mpvplayer

namespace velmora {
using mpvplayer::MpvProcess;
}
