// Starting a song: play_file of a local CD+G pair and of a video on a master that already runs,
// until the master's first position report, beside a bare idle mpv with the same options told
// "loadfile" of the same file by a minimal channel client (its floor). Then the mirror lock's
// corrective seeks per minute of a video with two mirrors (counted from the recording relay).
// mpv plays without picture or sound (--vo=null --ao=null unless VELMORA_MPV_EXTRA says else).

#include "velmora/base/json.h"
#include "velmora/playback/engine.h"
#include "tests/support/cdg_stream.h"
#include "tests/support/media.h"
#include "tests/support/mpv_relay.h"
#include "tests/support/wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

using namespace velmora;
using json::Json;

namespace {

constexpr int WAIT_MS = 30000;

QTemporaryDir& temp() {
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/velmora-bench-XXXXXX"));
    return dir;
}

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
    bool reported = false;
    QObject::connect(&e, &playback::PlaybackEngine::position, &e, [&] { reported = true; });
    for (auto _ : state) {
        // The previous song's reports are over before the clock starts.
        e.stop();
        test::wait_until([&] { return e.master()->latest(QStringLiteral("time-pos")).is_null(); }, WAIT_MS);
        QCoreApplication::processEvents();
        reported = false;
        QElapsedTimer t;
        t.start();
        if (!e.play_file(path)) state.SkipWithError("play_file refused the song");
        test::wait_until([&] { return reported; }, WAIT_MS);
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
    e.stop();
    QObject::disconnect(&e, &playback::PlaybackEngine::position, &e, nullptr);
}

void BM_PlayFileCdgPair(benchmark::State& state) { play_on_engine(state, songs().cdg); }
BENCHMARK(BM_PlayFileCdgPair)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_PlayFileVideo(benchmark::State& state) { play_on_engine(state, songs().video); }
BENCHMARK(BM_PlayFileVideo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

// The floor: a bare idle mpv with the master's options and a channel client of a few lines.
class BareMpv {
public:
    BareMpv() {
        const QString sock = temp().filePath(QStringLiteral("bare.sock"));
        QStringList args = engine().master()->command_line();
        for (QString& a : args)
            if (a.startsWith(QStringLiteral("--input-ipc-server="))) a = QStringLiteral("--input-ipc-server=") + sock;
        proc.start(QStringLiteral("mpv"), args);
        test::wait_until([&] {
            if (sock_.state() != QLocalSocket::ConnectedState) sock_.connectToServer(sock);
            return sock_.waitForConnected(100);
        }, WAIT_MS);
        send(Json::array({"observe_property", 1, "time-pos"}));
    }
    ~BareMpv() {
        send(Json::array({"quit"}));
        proc.waitForFinished(3000);
    }
    void send(const Json& cmd) {
        sock_.write(QByteArray::fromStdString(json::dumps(Json{{"command", cmd}}) + "\n"));
        sock_.flush();
    }
    // Reads until a time-pos report that is (or is not) a number.
    void wait_time_pos(bool number) {
        test::wait_until([&] {
            while (sock_.canReadLine()) {
                const Json msg = json::loads(sock_.readLine());
                if (msg.value("event", "") == "property-change" && msg.value("name", "") == "time-pos" &&
                    msg.contains("data") == number && (!number || msg["data"].is_number()))
                    return true;
            }
            return false;
        }, WAIT_MS);
    }

private:
    QProcess proc;
    QLocalSocket sock_;
};

void bare_load(benchmark::State& state, const QString& path, const QString& audio) {
    BareMpv mpv;
    for (auto _ : state) {
        mpv.send(Json::array({"stop"}));
        mpv.wait_time_pos(false);
        QElapsedTimer t;
        t.start();
        if (!audio.isEmpty()) mpv.send(Json::array({"set_property", "audio-files", Json::array({audio.toStdString()})}));
        mpv.send(Json::array({"loadfile", path.toStdString(), "replace"}));
        mpv.wait_time_pos(true);
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
}

// The CD+G pair's floor: mpv opens the audio file (the graphics are drawn by the program).
void BM_BareMpvLoadCdgAudio(benchmark::State& state) { bare_load(state, songs().mp3, QString()); }
BENCHMARK(BM_BareMpvLoadCdgAudio)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_BareMpvLoadVideo(benchmark::State& state) { bare_load(state, songs().video, QString()); }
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
    QCoreApplication app(argc, argv);
    // The relay's logs go to a folder of this run's own.
    if (qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME")) qputenv("XDG_CONFIG_HOME", QFile::encodeName(temp().path()));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
