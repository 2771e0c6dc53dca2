// Starting a song, to the moment it is heard: play_file of a local CD+G pair and of a video on
// a master that already runs, each beside a bare idle mpv with the same options told
// "loadfile" of the same file by a minimal channel client (its floor); and Ctrl+N in the host
// window as a show runs it (players and audience screen up, the song's file read on its
// worker), timed in turn with such a bare mpv and with a second one that is told what the
// engine sends its master before every load (its settings, then the load's own three) and
// watched as the engine watches its master: that share is the player's own work, which no
// program that speaks to mpv as the engine does can spare. A song is heard when its player's
// time-pos first turns a number, as a listener on the player's channel, on a thread of its
// own, hears it: whatever the program's GUI thread is busy with meanwhile. Ctrl+N also counts when the
// program itself learns of it (its first position report, "reported_ms"). Then the mirror
// lock's corrective seeks per minute of a video with two mirrors (counted from the recording
// relay). mpv plays without picture or sound (--vo=null --ao=null unless VELMORA_MPV_EXTRA
// says else).

#include "bench/scratch.h"
#include "velmora/base/json.h"
#include "velmora/db/sql.h"
#include "velmora/platform/processes/process.h"
#include "velmora/playback/engine.h"
#include "velmora/show/manager.h"
#include "velmora/ui/main_window/frame/menus.h"
#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/show/turn_runner.h"
#include "velmora/waveform/loader.h"
#include "tests/support/cdg_stream.h"
#include "tests/support/host_window.h"
#include "tests/support/media.h"
#include "tests/support/mpv_relay.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"
#include "tests/support/probes.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QShortcut>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

using namespace velmora;
using json::Json;
using Moment = std::chrono::steady_clock::time_point;

namespace {

constexpr int WAIT_MS = 30000;

QTemporaryDir& temp() {
    static bench::ScratchDir dir(QDir::tempPath() + QStringLiteral("/velmora-bench-XXXXXX"));
    return dir;
}

double ms_between(Moment from, Moment to) { return std::chrono::duration<double, std::milli>(to - from).count(); }

// Runs the event loop until `done` holds, looking again after every batch of events, or WAIT_MS
// have passed. It sleeps in the event loop, never in a pause of its own, so the program answers
// its players as it would at a show.
bool run_until(const std::function<bool()>& done) {
    const QDeadlineTimer deadline(WAIT_MS);
    QTimer wake;  // so that the deadline is looked at
    wake.start(100);
    while (!done()) {
        if (deadline.hasExpired()) return done();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The channel a player's mpv serves, read from its command line.
QString channel_of(const QStringList& command_line) {
    for (const QString& a : command_line)
        if (a.startsWith(QStringLiteral("--input-ipc-server="))) return a.mid(a.indexOf(QLatin1Char('=')) + 1);
    return QString();
}

// A listener on an mpv's channel, on a thread of its own: it notes the moment time-pos first
// turns a number after arm() (the song is heard) and whether the player is silent (no
// position). It posts an empty event to the GUI thread at each, so run_until looks again.
class SoundWatch {
public:
    explicit SoundWatch(const QString& channel) {
        const QByteArray path = QFile::encodeName(channel);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        if (path.size() >= qsizetype(sizeof(addr.sun_path))) return;
        std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
        _fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (_fd < 0 || ::connect(_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            if (_fd >= 0) ::close(_fd);
            _fd = -1;
            return;
        }
        const std::string observe = R"({"command": ["observe_property", 1, "time-pos"]})" "\n";
        if (::write(_fd, observe.data(), observe.size()) != ssize_t(observe.size())) return;
        _thread = std::thread([this] { _listen(); });
    }
    ~SoundWatch() {
        _stop = true;
        if (_thread.joinable()) _thread.join();
        if (_fd >= 0) ::close(_fd);
    }
    bool listening() const { return _thread.joinable(); }
    // The next time-pos that is a number counts as the song heard.
    void arm() {
        const std::lock_guard hold(_m);
        _heard.reset();
        _armed = true;
    }
    std::optional<Moment> heard() const {
        const std::lock_guard hold(_m);
        return _heard;
    }
    bool silent() const {
        const std::lock_guard hold(_m);
        return _silent;
    }

private:
    void _listen() {
        QByteArray buf;
        char chunk[4096];
        while (!_stop) {
            pollfd p{_fd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            const ssize_t n = ::read(_fd, chunk, sizeof chunk);
            if (n <= 0) return;
            const Moment at = std::chrono::steady_clock::now();
            buf.append(chunk, qsizetype(n));
            for (qsizetype nl; (nl = buf.indexOf('\n')) >= 0;) {
                const std::optional<Json> msg = json::try_loads(buf.left(nl));
                buf.remove(0, nl + 1);
                if (!msg || !msg->is_object() || msg->value("event", "") != "property-change" ||
                    msg->value("name", "") != "time-pos")
                    continue;
                const bool number = msg->contains("data") && (*msg)["data"].is_number();
                {
                    const std::lock_guard hold(_m);
                    _silent = !number;
                    if (number && _armed) {
                        _heard = at;
                        _armed = false;
                    }
                }
                QMetaObject::invokeMethod(QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
            }
        }
    }

    int _fd = -1;
    std::atomic<bool> _stop{false};
    mutable std::mutex _m;
    std::optional<Moment> _heard;
    bool _armed = false;
    bool _silent = true;
    std::thread _thread;
};

// The songs: a CD+G pair and a video, each 30 s.
struct Songs {
    QString cdg, mp3, video;
};
const Songs& songs() {
    static const Songs s = [] {
        Songs out;
        out.mp3 = test::make_tone(temp().filePath(QStringLiteral("pair.mp3")), 30.0);
        out.cdg = temp().filePath(QStringLiteral("pair.cdg"));
        QFile f(out.cdg);
        if (f.open(QIODevice::WriteOnly)) f.write(test::song_cdg(30));
        out.video = test::make_video(temp().filePath(QStringLiteral("clip.mp4")), 30.0);
        return out;
    }();
    return s;
}

// The engine with its master running.
playback::PlaybackEngine& engine() {
    static playback::PlaybackEngine* e = [] {
        auto* made = new playback::PlaybackEngine(QStringLiteral("mpv"));
        made->create_master(std::nullopt);
        test::wait_until([made] { return made->master()->alive(); }, WAIT_MS);
        return made;
    }();
    return *e;
}

void play_on_engine(benchmark::State& state, const QString& path) {
    playback::PlaybackEngine& e = engine();
    SoundWatch watch(channel_of(e.master()->command_line()));
    if (!watch.listening()) state.SkipWithError("the master's channel could not be listened to");
    for (auto _ : state) {
        // The previous song's reports are over before the clock starts.
        e.stop();
        run_until([&] { return watch.silent() && e.master()->latest(QStringLiteral("time-pos")).is_null(); });
        watch.arm();
        const Moment t = std::chrono::steady_clock::now();
        if (!e.play_file(path)) state.SkipWithError("play_file refused the song");
        if (!run_until([&] { return watch.heard().has_value(); })) {
            state.SkipWithError("the song was not heard");
            break;
        }
        state.SetIterationTime(ms_between(t, *watch.heard()) / 1e3);
    }
    e.stop();
}

void BM_PlayFileCdgPair(benchmark::State& state) { play_on_engine(state, songs().cdg); }
BENCHMARK(BM_PlayFileCdgPair)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_PlayFileVideo(benchmark::State& state) { play_on_engine(state, songs().video); }
BENCHMARK(BM_PlayFileVideo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

// The floor: a bare idle mpv with a player's options (its channel apart) and a channel client
// of a few lines, heard by the same listener.
class BareMpv {
public:
    // watched: the master's observed properties and its warnings are asked for, as the engine
    // asks for them.
    explicit BareMpv(const QStringList& player_command_line, bool watched = false) {
        const QString sock = temp().filePath(QStringLiteral("bare-%1.sock").arg(++_made));
        QStringList args = player_command_line;
        for (QString& a : args)
            if (a.startsWith(QStringLiteral("--input-ipc-server="))) a = QStringLiteral("--input-ipc-server=") + sock;
        proc.start(QStringLiteral("mpv"), args);
        test::wait_until([&] {
            if (sock_.state() != QLocalSocket::ConnectedState) sock_.connectToServer(sock);
            return sock_.waitForConnected(100);
        }, WAIT_MS);
        watch = std::make_unique<SoundWatch>(sock);
        if (watched) {
            int id = 0;
            for (const QString& prop : playback::MASTER_OBSERVE)
                send(Json::array({"observe_property", ++id, prop.toStdString()}));
            send(Json::array({"request_log_messages", "warn"}));
        }
    }
    ~BareMpv() {
        watch.reset();
        send(Json::array({"quit"}));
        proc.waitForFinished(3000);
    }
    static std::string lines_of(std::initializer_list<Json> cmds) {
        std::string lines;
        for (const Json& cmd : cmds) lines += json::dumps(Json{{"command", cmd}}) + "\n";
        return lines;
    }
    // Lines made before, in one write.
    void write(const std::string& lines) {
        sock_.readAll();  // the replies, which nobody reads
        sock_.write(QByteArray::fromStdString(lines));
        sock_.flush();
    }
    void send(const Json& cmd) { write(lines_of({cmd})); }
    // Stops the song and waits until the player is silent.
    bool stop() {
        send(Json::array({"stop"}));
        return run_until([&] { return watch->silent(); });
    }
    // Loads `path` and waits until it is heard; the milliseconds from the command, or none.
    // Told: the settings and the load's own properties go first, in the same write, as the
    // engine sends them to its master for a song at the show's defaults.
    std::optional<double> load(const QString& path, bool told = false) {
        const Json load = Json::array({"loadfile", path.toStdString(), "replace"});
        const std::string lines =
            told ? lines_of({Json::array({"set_property", "af", "@rb:rubberband=pitch=quality:formant=preserved:pitch-scale=1.000000"}),
                             Json::array({"set_property", "speed", 1.0}), Json::array({"set_property", "volume", 100}),
                             Json::array({"set_property", "mute", false}), Json::array({"set_property", "audio-delay", 0.0}),
                             Json::array({"set_property", "audio-files", Json::array()}),
                             Json::array({"set_property", "start", "none"}), Json::array({"set_property", "pause", false}), load})
                 : lines_of({load});
        watch->arm();
        const Moment t = std::chrono::steady_clock::now();
        write(lines);
        if (!run_until([&] { return watch->heard().has_value(); })) return std::nullopt;
        return ms_between(t, *watch->heard());
    }
    std::unique_ptr<SoundWatch> watch;

private:
    inline static int _made = 0;
    QProcess proc;
    QLocalSocket sock_;
};

// The host window as start-up makes it, with its players and its audience screen up and one
// singer, whose queued song each Ctrl+N starts.
struct Show {
    test::HostWindow* host = nullptr;
    qint64 singer = 0;

    Show() {
        const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        host = new test::HostWindow(R"({"crash_reports": false, "check_updates": false})", QStringLiteral("mpv"),
                                    ffmpeg, /*start_players=*/true);
        host->window().show();
        test::wait_until([&] { return engine().master() && engine().master()->alive(); }, WAIT_MS);
        singer = *host->show().add_singer(QStringLiteral("Ann"));
    }
    ui::MainWindow& window() { return host->window(); }
    playback::PlaybackEngine& engine() { return *test::probe(window()).playback(); }
    // What Ctrl+N does once Qt has matched the key: the window's shortcut fires.
    void next_singer() { Q_EMIT window().menus().key(ui::HostCommand::NextSinger)->activated(); }
};
// Made once and kept to the end (the program ends with a hard exit): the window must not
// outlive the application object a static would be destroyed after.
Show& show() {
    static Show* s = new Show;
    return *s;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// Ctrl+N, the bare mpv with the master's options told to load the same file (the one the
// master opens: the audio of a CD+G pair), and the told mpv, timed in turn in each iteration so
// that the load of the machine hits them alike; which goes first turns with each iteration, so
// that what the one before leaves behind (a warm cache, a core woken) favours none. Each Ctrl+N
// starts the singer's song, which is stopped early and so stays queued for the next; before
// each timing every player is silent, the stop's end of the turn is over and so is the waveform
// of the start before. The counters are medians, which a stall of the machine in one iteration
// does not move: "next_singer_ms" (heard), "reported_ms" (the program's own first position
// report), "bare_ms", "told_ms", and their ratios: "told_over_bare" is the player's own share,
// "next_singer_over_told" the program's.
void next_singer_on_host(benchmark::State& state, const QString& path, const QString& floor_path) {
    Show& s = show();
    playback::PlaybackEngine& e = s.engine();
    waveform::WaveformLoader* waves = test::probe(s.window()).wave_loader();
    SoundWatch watch(channel_of(e.master()->command_line()));
    BareMpv bare(e.master()->command_line());
    BareMpv told(e.master()->command_line(), /*watched=*/true);
    if (!watch.listening() || !bare.watch->listening() || !told.watch->listening())
        state.SkipWithError("a player's channel could not be listened to");
    db::SongRecord song;
    song.path = path;
    song.artist = QStringLiteral("Band");
    song.title = QStringLiteral("Song");
    s.host->show().add_song(s.singer, song);
    // The waveforms of earlier starts are drawn (each timing waits for its own).
    int waves_done = waves->token();
    std::optional<Moment> reported;
    const QMetaObject::Connection on_wave = QObject::connect(
        waves, &waveform::WaveformLoader::ready, waves, [&](int tok, const QList<double>&) { waves_done = tok; });
    const QMetaObject::Connection on_pos = QObject::connect(&e, &playback::PlaybackEngine::position, &e, [&] {
        if (!reported && e.loaded() && e.master()->latest(QStringLiteral("time-pos")).is_number())
            reported = std::chrono::steady_clock::now();
    });
    const auto quiet = [&] {
        if (e.loaded()) e.stop();
        const bool settled = bare.stop() && told.stop() && run_until([&] {
            return !s.window().turns().starting() && watch.silent() &&
                   e.master()->latest(QStringLiteral("time-pos")).is_null() && (waves->ffmpeg().isEmpty() || waves_done >= waves->token());
        });
        return settled && test::wait_for_zero_timers();
    };
    std::vector<double> heard_ms, reported_ms, bare_ms, told_ms;
    // Each timing ends with every player silent again; false when its song was not heard.
    const auto time_host = [&] {
        watch.arm();
        reported.reset();
        const Moment t = std::chrono::steady_clock::now();
        s.next_singer();
        if (!run_until([&] { return watch.heard() && reported; })) return false;
        heard_ms.push_back(ms_between(t, *watch.heard()));
        reported_ms.push_back(ms_between(t, *reported));
        return quiet();
    };
    const auto time_floor = [&](BareMpv& mpv, bool is_told, std::vector<double>& into) {
        const std::optional<double> ms = mpv.load(floor_path, is_told);
        if (!ms) return false;
        into.push_back(*ms);
        return quiet();
    };
    const std::function<bool()> jobs[] = {time_host, [&] { return time_floor(bare, false, bare_ms); },
                                           [&] { return time_floor(told, true, told_ms); }};
    int turn = 0;
    for (auto _ : state) {
        if (!quiet()) {
            state.SkipWithError("the players did not go silent");
            break;
        }
        bool heard = true;
        for (int k = 0; k < 3 && heard; ++k) heard = jobs[(turn + k) % 3]();
        turn = (turn + 1) % 3;
        if (!heard) {
            state.SkipWithError("a song was not heard, or its player did not go silent");
            break;
        }
        state.SetIterationTime(heard_ms.back() / 1e3);
    }
    const double floor = median(bare_ms);
    state.counters["next_singer_ms"] = median(heard_ms);
    state.counters["reported_ms"] = median(reported_ms);
    state.counters["bare_ms"] = floor;
    const double told_floor = median(told_ms);
    state.counters["told_ms"] = told_floor;
    state.counters["next_singer_over_bare"] = floor > 0 ? median(heard_ms) / floor : 0.0;
    state.counters["next_singer_over_told"] = told_floor > 0 ? median(heard_ms) / told_floor : 0.0;
    state.counters["told_over_bare"] = floor > 0 ? told_floor / floor : 0.0;
    state.counters["reported_over_bare"] = floor > 0 ? median(reported_ms) / floor : 0.0;
    quiet();
    QObject::disconnect(on_wave);
    QObject::disconnect(on_pos);
    db::exec(s.host->db().con(), "DELETE FROM queue");
}

void BM_NextSingerCdgPair(benchmark::State& state) { next_singer_on_host(state, songs().cdg, songs().mp3); }
BENCHMARK(BM_NextSingerCdgPair)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(90);

void BM_NextSingerVideo(benchmark::State& state) { next_singer_on_host(state, songs().video, songs().video); }
BENCHMARK(BM_NextSingerVideo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(90);

void bare_load(benchmark::State& state, const QString& path) {
    BareMpv mpv(engine().master()->command_line());
    if (!mpv.watch->listening()) state.SkipWithError("the bare mpv's channel could not be listened to");
    for (auto _ : state) {
        std::optional<double> ms;
        if (!mpv.stop() || !(ms = mpv.load(path))) {
            state.SkipWithError("the bare mpv's song was not heard");
            break;
        }
        state.SetIterationTime(*ms / 1e3);
    }
}

// The CD+G pair's floor: mpv opens the audio file (the graphics are drawn by the program).
void BM_BareMpvLoadCdgAudio(benchmark::State& state) { bare_load(state, songs().mp3); }
BENCHMARK(BM_BareMpvLoadCdgAudio)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_BareMpvLoadVideo(benchmark::State& state) { bare_load(state, songs().video); }
BENCHMARK(BM_BareMpvLoadVideo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

// Corrective mirror seeks per minute: 20 s of a video with two mirrors, every player behind
// the recording relay (which adds a hop of its own to every line).
void BM_MirrorSeeksPerMinute(benchmark::State& state) {
    double per_minute = 0.0;
    for (auto _ : state) {
        test::RelayRun run;
        playback::PlaybackEngine e(test::relay_program());
        e.create_master(std::nullopt);
        e.add_mirror(QStringLiteral("preview"), std::nullopt);
        e.add_mirror(QStringLiteral("vid2"), std::nullopt);
        test::wait_until([&] { return e.master()->alive() && e.mirror(QStringLiteral("preview"))->alive() &&
                                      e.mirror(QStringLiteral("vid2"))->alive(); }, WAIT_MS);
        e.play_file(songs().video);
        test::wait_until([&] { return e.time_pos() > 1.0; }, WAIT_MS);
        const double from = e.time_pos();
        QElapsedTimer t;
        t.start();
        test::wait_until([&] { return t.elapsed() >= 20000; }, 21000);
        const double played = e.time_pos() - from;
        e.shutdown();
        test::RelayLog log(run.log_path());
        int seeks = 0;
        for (const QString& m : {QStringLiteral("preview"), QStringLiteral("vid2")})
            for (const Json& c : log.commands(m, QStringLiteral("seek"))) seeks += c[2] == "absolute+exact";
        per_minute = played > 0 ? seeks * 60.0 / played : 0.0;
    }
    state.counters["seeks_per_min"] = per_minute;
}
BENCHMARK(BM_MirrorSeeksPerMinute)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("VELMORA_MPV_EXTRA")) qputenv("VELMORA_MPV_EXTRA", "--vo=null --ao=null");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Every per-user folder (the host window's, the relay's logs) in a profile of this run's own.
    if (!test::use_profile(temp().path())) return 1;
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::cout.flush();
    std::fflush(nullptr);
    // The host window's detached workers may still run: no static destructor runs under them.
    bench::remove_scratch_dirs();
    platform::hard_exit(0);
}
