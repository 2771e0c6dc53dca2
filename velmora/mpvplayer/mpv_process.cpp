#include "velmora/mpvplayer/mpv_process.h"
#include "velmora/mpvplayer/log.h"
#include "velmora/mpvplayer/process_reaper.h"

#include "velmora/config/paths.h"
#include "velmora/base/log.h"
#include "velmora/platform/processes/child_process.h"
#include "velmora/platform/windows/window_system.h"
#include "velmora/base/text.h"
#include "velmora/base/guard.h"

#include <QCoreApplication>
#include <QLocalSocket>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

#include <atomic>
#include <deque>
#include <chrono>

namespace velmora::mpvplayer {
namespace {

const QString CANNOT_START =
    QStringLiteral("Video engine (mpv) could not start. Check that mpv is installed (run setup).");
const QString NO_RESPONSE =
    QStringLiteral("Video engine (mpv) did not respond. Check that mpv is installed (run setup).");

QString error_kind_name(QProcess::ProcessError err) {
    switch (err) {
    case QProcess::FailedToStart: return QStringLiteral("FailedToStart");
    case QProcess::Crashed: return QStringLiteral("Crashed");
    case QProcess::Timedout: return QStringLiteral("Timedout");
    case QProcess::WriteError: return QStringLiteral("WriteError");
    case QProcess::ReadError: return QStringLiteral("ReadError");
    case QProcess::UnknownError: return QStringLiteral("UnknownError");
    }
    return QStringLiteral("UnknownError");
}

// The environment of a player that draws into an X11 window in a Wayland session: without the
// Wayland display, which mpv would take over the X11 one.
QProcessEnvironment x11_environment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_SOCKET"));
    env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("x11"));
    return env;
}

}  // namespace

double monotonic_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

qint64 next_id() {
    static std::atomic<qint64> ids{1};
    return ids.fetch_add(1);
}

MpvProcess::MpvProcess(const QString& name, const QString& mpv_path, const QStringList& args,
                       const QStringList& observe, QObject* parent)
    : QObject(parent), _name(name), _mpv_path(mpv_path), _base_args(args), _observe(observe) {
    _connect_timer = new QTimer(this);
    _connect_timer->setInterval(_timings.connect_interval_ms);
    logged_guard().connect(_connect_timer, &QTimer::timeout, this, "_try_connect", [this] { _try_connect(); });
    _restart_timer = new QTimer(this);
    _restart_timer->setSingleShot(true);
    logged_guard().connect(_restart_timer, &QTimer::timeout, this, "_spawn", [this] {
        if (!_stopping) _spawn();
    });
}

MpvProcess::~MpvProcess() {
    // The owner normally stops the player first; a process still running here is killed
    // without waiting for "quit" and left to the reaper, and none of its signals reaches the
    // half-destroyed player.
    _connect_timer->stop();
    _restart_timer->stop();
    if (sock) disconnect(sock, nullptr, this, nullptr);
    for (QProcess* p : findChildren<QProcess*>(Qt::FindDirectChildrenOnly)) {
        disconnect(p, nullptr, this, nullptr);
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            ProcessReaper::take(p, nullptr, _timings.kill_wait_ms);
        }
    }
}

void MpvProcess::set_timings(const Timings& timings) {
    _timings = timings;
    _connect_timer->setInterval(_timings.connect_interval_ms);
}

// ---- starting ------------------------------------------------------------------------------

namespace {

int paced_holds = 0;
std::deque<QPointer<MpvProcess>>& paced_queue() {
    static std::deque<QPointer<MpvProcess>> queue;
    return queue;
}
// Counts the paced starts begun; the next start follows only the latest one's first sign.
quint64 paced_turn = 0;

}  // namespace

MpvProcess::PacedStarts::PacedStarts() { ++paced_holds; }
MpvProcess::PacedStarts::~PacedStarts() { --paced_holds; }

void MpvProcess::_spawn_next_paced() {
    auto& queue = paced_queue();
    while (!queue.empty()) {
        QPointer<MpvProcess> next = queue.front();
        queue.pop_front();
        // Gone, stopped or started some other way meanwhile: nothing to start for it.
        if (!next || !next->_spawn_paced) continue;
        // Listening before the spawn: a start can fail inside it.
        if (!queue.empty()) next->_pace_next_after_start();
        next->_spawn();
        return;
    }
}

// A starting mpv keeps a core busy until its channel is up; the next paced start waits for
// that (or for its failure, or at most PACED_START_WAIT_MS), so that the players' start-up
// work never piles up beside the window's first frames.
void MpvProcess::_pace_next_after_start() {
    QObject* app = QCoreApplication::instance();
    const quint64 turn = ++paced_turn;
    auto next = [turn] {
        if (turn != paced_turn) return;
        ++paced_turn;
        logged_guard().later(0, QCoreApplication::instance(), "_spawn_next_paced", [] { _spawn_next_paced(); });
    };
    logged_guard().connect(this, &MpvProcess::ready, app, "_pace_next_after_start", next, Qt::SingleShotConnection);
    logged_guard().connect(this, &MpvProcess::crashed, app, "_pace_next_after_start", next, Qt::SingleShotConnection);
    logged_guard().later(PACED_START_WAIT_MS, app, "_pace_next_after_start", next);
}

void MpvProcess::start(std::optional<qint64> wid) {
    _wid = wid;
    _stopping = false;
    if (paced_holds > 0 && QCoreApplication::instance()) {
        if (_spawn_paced) return;  // already waiting; it starts drawing into the window set here
        _spawn_paced = true;
        auto& queue = paced_queue();
        queue.emplace_back(this);
        if (queue.size() == 1)
            logged_guard().later(0, QCoreApplication::instance(), "_spawn_next_paced", [] { _spawn_next_paced(); });
        return;
    }
    _spawn();
}

void MpvProcess::reattach(std::optional<qint64> wid) {
    dismiss();
    start(wid);
}

void MpvProcess::move_to_window(std::optional<qint64> wid) {
    _wid = wid;
    recycle();
}

void MpvProcess::_spawn() {
    _spawn_paced = false;
    _quit_sent = false;
    // A restart that an earlier exit scheduled must not start a second process beside this one.
    _restart_timer->stop();
    _close_socket();
    _latest.clear();
    const qint64 n = next_id();
    const qint64 pid = QCoreApplication::applicationPid();
    QString channel;
    if (config::IS_WINDOWS) {
        _ipc_name = channel_base_name(pid, _name, n);
        channel = QStringLiteral("\\\\.\\pipe\\") + _ipc_name;
    } else {
        try {
            _ipc_name = socket_path(platform::private_runtime_dir(), pid, _name, n);
        } catch (...) {
            log::exception(lcMpv(), QStringLiteral("mpv [%1] has no private folder for its channel").arg(_name));
            Q_EMIT crashed(CANNOT_START);
            return;
        }
        platform::remove_private_file(_ipc_name);
        channel = _ipc_name;
    }
    const platform::PlayerWindows windows = platform::player_windows(platform::windowing(), platform::gpu_render_node());
    _command_line = mpvplayer::command_line(channel, _wid, _base_args, extra_words(qEnvironmentVariable("VELMORA_MPV_EXTRA")),
                                            windows);

    _release_process(proc);
    auto* p = new QProcess(this);
    proc = p;
    p->setProcessChannelMode(QProcess::MergedChannels);
    platform::end_with_program(*p);
    if (_wid && (windows == platform::PlayerWindows::X11InWayland || windows == platform::PlayerWindows::X11InWaylandNoGpu))
        p->setProcessEnvironment(x11_environment());
    // The handlers are bound to their own process: a late report of an earlier process never
    // restarts or replaces this one.
    const QString socket_file = config::IS_WINDOWS ? QString() : _ipc_name;
    logged_guard().connect(p, &QProcess::readyReadStandardOutput, this, "_drain_output",
                           [this, p] { _drain_output(p); });
    logged_guard().connect(p, &QProcess::finished, this, "_on_finished",
                           [this, p, socket_file](int code, QProcess::ExitStatus) {
        if (!socket_file.isEmpty()) platform::remove_private_file(socket_file);
        _on_finished(p, code);
    });
    logged_guard().connect(p, &QProcess::errorOccurred, this, "_on_proc_error",
                           [this, p](QProcess::ProcessError err) { _on_proc_error(p, err); });
    log::info(lcMpv(), QStringLiteral("Starting mpv [%1]").arg(_name));
    p->start(_mpv_path, _command_line);
    _connect_deadline = _clock() + _timings.connect_deadline_s;
    _connect_timer->start();
}

// An earlier process object goes once it has ended; one still running keeps its own handlers,
// which let it go when it ends.
void MpvProcess::_release_process(QProcess* p) {
    if (p && p->state() == QProcess::NotRunning) {
        disconnect(p, nullptr, this, nullptr);
        p->deleteLater();
    }
}

// ---- connecting ----------------------------------------------------------------------------

void MpvProcess::_try_connect() {
    if (!sock) {
        auto* s = new QLocalSocket(this);
        sock = s;
        logged_guard().connect(s, &QLocalSocket::readyRead, this, "_on_ready_read", [this] { _on_ready_read(); });
        logged_guard().connect(s, &QLocalSocket::disconnected, this, "_on_disconnected",
                               [this, s] { _on_disconnected(s); });
        // The ready sequence follows the socket's own report, so a connection that completes
        // after an attempt's short wait still makes the player ready.
        logged_guard().connect(s, &QLocalSocket::connected, this, "_ready_sequence", [this, s] {
            if (s == sock && !_connected) _ready_sequence();
        });
    }
    QLocalSocket* s = sock;
    switch (s->state()) {
    case QLocalSocket::ConnectedState:
        if (!_connected) _ready_sequence();
        return;
    case QLocalSocket::ConnectingState:
        break;  // a connection on its way is left to finish
    default:
        s->abort();
        s->connectToServer(_ipc_name);
        if (s != sock) return;  // the ready sequence ran and its receivers replaced the channel
        if (s->state() != QLocalSocket::ConnectedState) s->waitForConnected(_timings.connect_wait_ms);
        if (s != sock) return;
        if (s->state() == QLocalSocket::ConnectedState) {
            if (!_connected) _ready_sequence();
            return;
        }
    }
    if (_clock() > _connect_deadline) _connect_timeout();
}

void MpvProcess::_ready_sequence() {
    _connect_timer->stop();
    _connected = true;
    for (qsizetype i = 0; i < _observe.size(); ++i)
        _write(request(json::Json::array({"observe_property", i + 1, _observe[i].toStdString()})));
    if (watch_log) _write(request(json::Json::array({"request_log_messages", "warn"})));
    for (const auto& [prop, value] : _sticky.items()) _write(request(json::Json::array({"set_property", prop, value})));
    std::deque<QByteArray> queued;
    queued.swap(_pending);
    if (sock) {
        for (const QByteArray& line : queued) sock->write(line);
        sock->flush();
    }
    log::info(lcMpv(), QStringLiteral("mpv [%1] connected").arg(_name));
    Q_EMIT ready();
}

void MpvProcess::_connect_timeout() {
    _connect_timer->stop();
    log::error(lcMpv(), QStringLiteral("mpv [%1] IPC connect timed out").arg(_name));
    if (proc && proc->state() != QProcess::NotRunning) {
        proc->kill();  // its exit restarts it
        return;
    }
    Q_EMIT crashed(NO_RESPONSE);
}

void MpvProcess::_close_socket() {
    _connected = false;
    if (sock) {
        disconnect(sock, nullptr, this, nullptr);
        sock->abort();
        sock->deleteLater();
        sock = nullptr;
    }
    _buf.clear();
}

void MpvProcess::_on_disconnected(QLocalSocket* s) {
    if (s == sock) _connected = false;
}

// ---- ending --------------------------------------------------------------------------------

void MpvProcess::stop() {
    _stopping = true;
    _spawn_paced = false;
    _connect_timer->stop();
    _restart_timer->stop();
    if (_connected && !_quit_sent) {
        try {
            _write(request(json::Json::array({"quit"})));
            if (sock) sock->flush();
        } catch (...) {
            // A player that cannot be told to quit is killed below.
        }
    }
    if (proc) {
        // Its own signals may run inside these waits; _stopping keeps them quiet.
        if (!proc->waitForFinished(_timings.stop_wait_ms)) {
            proc->kill();
            proc->waitForFinished(_timings.kill_wait_ms);
        }
    }
    _close_socket();
}

void MpvProcess::begin_stop() {
    _stopping = true;
    _spawn_paced = false;
    _connect_timer->stop();
    _restart_timer->stop();
    if (!proc || proc->state() == QProcess::NotRunning) return;
    if (_connected) {
        try {
            _write(request(json::Json::array({"quit"})));
            if (sock) sock->flush();
            _quit_sent = true;
            return;
        } catch (...) {
            // A player that cannot be told to quit is killed.
        }
    }
    proc->kill();
}

void MpvProcess::dismiss() {
    _stopping = true;
    _spawn_paced = false;
    _connect_timer->stop();
    _restart_timer->stop();
    QProcess* old_proc = std::exchange(proc, nullptr);
    QLocalSocket* old_sock = std::exchange(sock, nullptr);
    if (old_sock) disconnect(old_sock, nullptr, this, nullptr);
    if (old_proc) disconnect(old_proc, nullptr, this, nullptr);
    bool told = false;
    if (old_proc && old_proc->state() != QProcess::NotRunning && old_sock && _connected) {
        try {
            if (!_quit_sent) old_sock->write(encode_line(request(json::Json::array({"quit"}))));
            old_sock->flush();
            told = true;
        } catch (...) {
            // A player that cannot be told to quit is killed.
        }
    }
    if (old_proc && !told && old_proc->state() != QProcess::NotRunning) old_proc->kill();
    ProcessReaper::take(old_proc, old_sock, _timings.stop_wait_ms, config::IS_WINDOWS ? QString() : _ipc_name);
    _connected = false;
    _quit_sent = false;
    _buf.clear();
    _callbacks.clear();
}

void MpvProcess::recycle() {
    QProcess* old_proc = proc;
    QLocalSocket* old_sock = sock;
    _connect_timer->stop();
    if (old_sock) {
        disconnect(old_sock, nullptr, this, nullptr);
        if (_connected) {
            try {
                old_sock->write(encode_line(request(json::Json::array({"quit"}))));
                old_sock->flush();
            } catch (...) {
                // A player that cannot be told to quit is killed after the grace below.
            }
        }
    }
    if (old_proc) disconnect(old_proc, nullptr, this, nullptr);
    // From here on nothing of the old process reaches the player.
    const QString old_file = config::IS_WINDOWS ? QString() : _ipc_name;
    logged_guard().later(_timings.recycle_grace_ms, this, "recycle",
                       [s = QPointer<QLocalSocket>(old_sock), p = QPointer<QProcess>(old_proc), old_file] {
                           if (s) {
                               s->abort();
                               s->deleteLater();
                           }
                           if (p) {
                               if (p->state() != QProcess::NotRunning) {
                                   logged_guard().connect(p.data(), &QProcess::finished, p.data(), "deleteLater",
                                                          &QObject::deleteLater);
                                   p->kill();
                               } else {
                                   p->deleteLater();
                               }
                           }
                           if (!old_file.isEmpty()) platform::remove_private_file(old_file);
                       });
    sock = nullptr;
    proc = nullptr;
    _connected = false;
    _buf.clear();
    _callbacks.clear();
    log::info(lcMpv(), QStringLiteral("Refreshing mpv [%1]").arg(_name));
    _stopping = false;
    _spawn();
}

void MpvProcess::kill_hung() {
    if (proc && proc->state() != QProcess::NotRunning) {
        log::error(lcMpv(), QStringLiteral("mpv [%1] is not responding - killing it so it restarts").arg(_name));
        proc->kill();
    }
}

bool MpvProcess::alive() const { return _connected && proc && proc->state() == QProcess::Running; }

void MpvProcess::_on_finished(QProcess* p, int code) {
    if (p != proc) {
        // An earlier process that outlived stop's waits: it only goes away.
        disconnect(p, nullptr, this, nullptr);
        p->deleteLater();
        return;
    }
    _connected = false;
    if (_stopping) return;
    log::error(lcMpv(), QStringLiteral("mpv [%1] exited unexpectedly (code %2) - restarting").arg(_name, QString::number(code)));
    const bool paused = note_exit(_restarts, _clock(), _timings.restart);
    // Scheduled before the owner hears of it, so that a stop, reattach or recycle from the
    // owner's handler cancels it.
    _restart_timer->start(paused ? _timings.restart.paused_ms : _timings.restart.quick_ms);
    Q_EMIT crashed(paused ? QStringLiteral("Player '%1' keeps crashing; paused auto-restart for 10s").arg(_name)
                          : QStringLiteral("Player '%1' restarted after an error").arg(_name));
}

void MpvProcess::_on_proc_error(QProcess* p, QProcess::ProcessError err) {
    if (p != proc || _stopping) return;
    log::error(lcMpv(), QStringLiteral("mpv [%1] process error: %2").arg(_name, error_kind_name(err)));
    if (err == QProcess::FailedToStart) Q_EMIT crashed(CANNOT_START);
}

void MpvProcess::_drain_output(QProcess* p) {
    try {
        const QString out = text::strip(QString::fromUtf8(p->readAllStandardOutput()));
        if (out.isEmpty()) return;
        static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
        const QStringList lines = out.split(breaks);
        for (qsizetype i = std::max<qsizetype>(0, lines.size() - 5); i < lines.size(); ++i)
            log::debug(lcMpv(), QStringLiteral("mpv[%1]: %2").arg(_name, lines[i]));
    } catch (...) {
        // Only the last lines for the debug log: unreadable output is dropped.
    }
}

}  // namespace velmora::mpvplayer

#include "moc_mpv_process.cpp"
