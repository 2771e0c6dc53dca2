/*
 * Runs a private sound server and listens to what it plays. SoundServer starts the daemons one
 * after another, waiting for the sockets that later steps need, and then drives the server through
 * pactl to add and remove sinks. The constructor changes the environment of the whole test
 * process, which is how pactl, parec and the players find the server, and the destructor puts it
 * back. SinkRecorder takes a source name, as monitor() gives it, and notes when the first loud
 * sample arrives.
 */
#include "tests/support/sound_server.h"

#include "velmora/platform/processes/child_process.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include <cstdlib>
#include <cstring>

namespace velmora::test {
namespace {

// How long the server and its parts get to come up, each.
constexpr int START_MS = 15000;

// Null means the variable was not set and removes it; an empty but non-null value is set as empty.
void put_env(const char* name, const QByteArray& value) {
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value);
}

}  // namespace

// Returns early at the first failure with _why filled in, which is what ok() tests. The object is
// still fully constructed then, so the destructor stops whatever did start and restores the
// environment.
SoundServer::SoundServer(Kind kind) : _kind(kind) {
    _old_pulse_server = qgetenv("PULSE_SERVER");
    if (!qEnvironmentVariableIsSet("PULSE_SERVER")) _old_pulse_server = QByteArray();
    _old_pipewire_dir = qEnvironmentVariableIsSet("PIPEWIRE_RUNTIME_DIR") ? qgetenv("PIPEWIRE_RUNTIME_DIR") : QByteArray();
    if (!_dir.isValid()) {
        _why = QStringLiteral("no private folder for the sound server");
        return;
    }
    const QString dir = _dir.path();
    const QStringList tools = kind == Kind::pulseaudio
                                  ? QStringList{QStringLiteral("pulseaudio"), QStringLiteral("pactl"), QStringLiteral("parec")}
                                  : QStringList{QStringLiteral("dbus-daemon"), QStringLiteral("pipewire"),
                                                QStringLiteral("wireplumber"), QStringLiteral("pipewire-pulse"),
                                                QStringLiteral("pactl"), QStringLiteral("parec")};
    for (const QString& tool : tools) {
        if (QStandardPaths::findExecutable(tool).isEmpty()) {
            _why = tool + QStringLiteral(" is not installed");
            return;
        }
    }
    // The test's own clients find this server and no other (a desktop's own included).
    const QString socket = dir + QStringLiteral("/pulse/native");
    // These are process-wide: two servers alive at once would redirect each other's clients, and
    // players must be started after this point to inherit them.
    qputenv("PULSE_SERVER", (QStringLiteral("unix:") + socket).toUtf8());
    qputenv("PIPEWIRE_RUNTIME_DIR", dir.toUtf8());
    // Only the daemons get these, through _start; HOME and the config folders keep the user's own
    // settings out.
    QHash<QString, QString> env{{QStringLiteral("XDG_RUNTIME_DIR"), dir},
                                {QStringLiteral("HOME"), dir},
                                {QStringLiteral("XDG_CONFIG_HOME"), dir + QStringLiteral("/config")},
                                {QStringLiteral("XDG_STATE_HOME"), dir + QStringLiteral("/state")},
                                {QStringLiteral("PULSE_RUNTIME_PATH"), dir + QStringLiteral("/pulse")}};
    if (kind == Kind::pulseaudio) {
        // `-n` skips the default startup script, so the socket module is the only one asked for
        // here. Staying in the foreground keeps the daemon our child, which the destructor can
        // end, and the idle time of -1 stops it from quitting while no client is connected.
        if (!_start(QStringLiteral("pulseaudio"),
                    {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                     QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-target=stderr"),
                     QStringLiteral("-L"),
                     QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socket},
                    env))
            return;
    } else {
        const QString bus = dir + QStringLiteral("/bus");
        if (!_start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                     QStringLiteral("--address=unix:path=") + bus},
                    env) ||
            !_wait_for(bus))
            return;
        // Added only once the bus exists, so that the three PipeWire programs below join it and
        // not the desktop's session bus.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + bus);
        // PipeWire's own socket has to be there first, since the session manager and the
        // PulseAudio service are both its clients.
        if (!_start(QStringLiteral("pipewire"), {}, env) || !_wait_for(dir + QStringLiteral("/pipewire-0")) ||
            !_start(QStringLiteral("wireplumber"), {}, env) || !_start(QStringLiteral("pipewire-pulse"), {}, env))
            return;
    }
    if (!_wait_for(socket)) return;
    const QDeadlineTimer deadline(START_MS);
    // A socket file can exist before the server handles requests, so only an answered request
    // counts as ready.
    while (!pactl({QStringLiteral("info")})) {
        if (deadline.hasExpired()) {
            _why = QStringLiteral("the sound server does not answer");
            return;
        }
        QThread::msleep(50);
    }
}

SoundServer::~SoundServer() {
    // The recorders go first, being clients of the server that is about to stop.
    for (QProcess* keeper : std::as_const(_keepers)) {
        keeper->kill();
        keeper->waitForFinished(5000);
        delete keeper;
    }
    // Last started, first stopped: clients of PipeWire end before it, and the bus they share ends
    // last. Each gets 5 s to leave by itself before it is killed.
    for (auto it = _procs.rbegin(); it != _procs.rend(); ++it) {
        QProcess& p = **it;
        p.terminate();
        if (!p.waitForFinished(5000)) {
            p.kill();
            p.waitForFinished(5000);
        }
    }
    put_env("PULSE_SERVER", _old_pulse_server);
    put_env("PIPEWIRE_RUNTIME_DIR", _old_pipewire_dir);
}

bool SoundServer::_start(const QString& program, const QStringList& args, const QHash<QString, QString>& env) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (auto it = env.begin(); it != env.end(); ++it) e.insert(it.key(), it.value());
    // The test's PULSE_SERVER names the very socket being created; a daemon should not inherit it
    // as a server to connect to.
    e.remove(QStringLiteral("PULSE_SERVER"));
    p->setProcessEnvironment(e);
    // Its reports stay beside it, for a failed test to read.
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->setStandardOutputFile(_dir.path() + QLatin1Char('/') + program + QStringLiteral(".log"));
    platform::end_with_program(*p);
    p->start(program, args);
    if (!p->waitForStarted(START_MS)) {
        _why = program + QStringLiteral(" does not start: ") + p->errorString();
        return false;
    }
    // Only programs that started are kept, so the destructor never has to end one that did not.
    _procs.push_back(std::move(p));
    return true;
}

bool SoundServer::_wait_for(const QString& path) {
    const QDeadlineTimer deadline(START_MS);
    while (!QFileInfo::exists(path)) {
        for (const auto& p : _procs) {
            if (p->state() == QProcess::NotRunning) {
                _why = p->program() + QStringLiteral(" ended at its start");
                return false;
            }
        }
        if (deadline.hasExpired()) {
            _why = QStringLiteral("the sound server made no ") + QFileInfo(path).fileName();
            return false;
        }
        QThread::msleep(20);
    }
    return true;
}

// Runs with the test's own environment, so it reaches the private server once the constructor has
// set PULSE_SERVER. Blocks the calling thread until pactl ends. An empty output is still a
// success; only nullopt means failure.
std::optional<QString> SoundServer::pactl(const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(QStringLiteral("pactl"), args);
    if (!p.waitForStarted(START_MS) || !p.waitForFinished(START_MS)) {
        p.kill();
        p.waitForFinished(5000);
        return std::nullopt;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return std::nullopt;
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// For a sink "tv" this is "tv_hw.monitor" on PulseAudio, the monitor of the lasting null sink
// below the remapped one, and "tv.monitor" on PipeWire.
QString SoundServer::monitor(const QString& sink) const {
    return sink + (_kind == Kind::pulseaudio ? QStringLiteral("_hw.monitor") : QStringLiteral(".monitor"));
}

bool SoundServer::plug(const QString& sink, const QString& description) {
    const QString described = QStringLiteral("sink_properties=device.description=") + description;
    std::optional<QString> index;
    if (_kind == Kind::pulseaudio) {
        const QString hw = sink + QStringLiteral("_hw");
        // Done once per sink name: pull() unloads only the remapping, so the null sink and its
        // recorder are still there at the next plug.
        if (!_keepers.contains(sink)) {
            if (!pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"), QStringLiteral("sink_name=") + hw}))
                return false;
            auto* keeper = new QProcess;
            platform::end_with_program(*keeper);
            keeper->setStandardOutputFile(QProcess::nullDevice());
            keeper->setStandardErrorFile(QProcess::nullDevice());
            keeper->start(QStringLiteral("parec"), {QStringLiteral("-d"), hw + QStringLiteral(".monitor"), QStringLiteral("--raw"),
                                                    QStringLiteral("--latency-msec=20")});
            // Recorded before the remapping is tried, so if that fails, a new plug() does not load
            // the null sink twice.
            _keepers.insert(sink, keeper);
        }
        index = pactl({QStringLiteral("load-module"), QStringLiteral("module-remap-sink"), QStringLiteral("sink_name=") + sink,
                       QStringLiteral("master=") + hw, described});
    } else {
        index = pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"), QStringLiteral("sink_name=") + sink,
                       described});
    }
    if (!index) return false;
    // pactl prints the index of the module it loaded; pull() needs it to unload that one module.
    _modules.insert(sink, *index);
    return true;
}

bool SoundServer::pull(const QString& sink) {
    // take() forgets the index even if unloading then fails. A sink never plugged, or already
    // pulled, gives an empty index and false.
    const QString index = _modules.take(sink);
    return !index.isEmpty() && pactl({QStringLiteral("unload-module"), index});
}

QString SoundServer::default_sink() {
    const std::optional<QString> name = pactl({QStringLiteral("get-default-sink")});
    // A name such as "@DEFAULT_SINK@" is a placeholder rather than a sink, so it counts as none.
    return name && !name->startsWith(QLatin1Char('@')) ? *name : QString();
}

SinkRecorder::SinkRecorder(const QString& source) {
    _proc = new QProcess(this);
    platform::end_with_program(*_proc);
    _proc->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The signal comes through Qt's event handling: a test that blocks without running an event
    // loop hears nothing.
    connect(_proc, &QProcess::readyReadStandardOutput, this, [this] { _read(); });
    _proc->start(QStringLiteral("parec"), {QStringLiteral("-d"), source, QStringLiteral("--raw"),
                                           QStringLiteral("--format=s16le"), QStringLiteral("--channels=1"),
                                           QStringLiteral("--rate=8000"), QStringLiteral("--latency-msec=20")});
}

SinkRecorder::~SinkRecorder() {
    _proc->kill();
    _proc->waitForFinished(5000);
}

// Data arrives in chunks that may split a 2-byte sample. Of 5 bytes, 2 samples are checked and the
// last byte waits in _rest for the next chunk.
void SinkRecorder::_read() {
    _rest += _proc->readAllStandardOutput();
    // Only the first sound matters, but the output is still read and dropped so that it does not
    // pile up.
    if (_heard_at) {
        _rest.clear();
        return;
    }
    // Sound: a sample past about -40 dBFS (the test tones are far louder, silence is zeros).
    const qsizetype n = _rest.size() / 2;
    for (qsizetype i = 0; i < n; ++i) {
        qint16 s;
        std::memcpy(&s, _rest.constData() + 2 * i, 2);
        // 300 of 32768 is about 0.009, or -41 dB. Widening to int keeps abs valid for -32768,
        // which has no positive 16-bit counterpart.
        if (std::abs(int(s)) > 300) {
            // This is when the sample was read, so it includes the recording latency.
            _heard_at = std::chrono::steady_clock::now();
            break;
        }
    }
    _rest = _rest.mid(2 * n);
}

}  // namespace velmora::test
