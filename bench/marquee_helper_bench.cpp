// A marquee helper's start: from starting the program with "--marquee" to its "ready" line (a
// ticker window shown on an X screen), beside the floor of the same program run with "--marquee"
// alone, which ends with status 2 before it makes anything. Runs on a private X server.

#include "velmora/marquee/protocol.h"
#include "tests/support/xvfb.h"

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace velmora;

namespace {

const QString PROGRAM = QStringLiteral(VELMORA_BINARY_DIR "/velmorahost");

void BM_HelperStartToReady(benchmark::State& state) {
    for (auto _ : state) {
        QLocalServer server;
        server.setSocketOptions(QLocalServer::UserAccessOption);
        const QString name = marquee::new_server_name(QCoreApplication::applicationPid());
        if (!server.listen(name)) {
            state.SkipWithError("cannot listen");
            return;
        }
        QProcess helper;
        helper.setProcessChannelMode(QProcess::MergedChannels);
        helper.start(PROGRAM, {marquee::FLAG, name, QStringLiteral("0")});
        if (!server.waitForNewConnection(20000)) {
            state.SkipWithError("the helper did not connect");
            return;
        }
        QLocalSocket* sock = server.nextPendingConnection();
        sock->write(marquee::encode(marquee::full_state(QStringLiteral("Now singing: Ann  \u2022  Up next: Bo, Cy"),
                                                        QStringLiteral("#000000"), QStringLiteral("#ffd54f"), 2.0, true)));
        sock->flush();
        QByteArray got;
        while (!got.contains('\n') && sock->waitForReadyRead(20000)) got += sock->readAll();
        state.PauseTiming();
        if (!got.startsWith("{\"ready\": true}")) {
            state.SkipWithError("no ready line");
            return;
        }
        sock->abort();
        if (!helper.waitForFinished(10000)) helper.kill();
        helper.waitForFinished(3000);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HelperStartToReady)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// The floor: the same program, which ends at once without a server name and window id.
void BM_ProgramWithMarqueeAlone(benchmark::State& state) {
    for (auto _ : state) {
        QProcess p;
        p.start(PROGRAM, {marquee::FLAG});
        if (!p.waitForFinished(20000) || p.exitCode() != 2) {
            state.SkipWithError("the program did not end with status 2");
            return;
        }
    }
}
BENCHMARK(BM_ProgramWithMarqueeAlone)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir profile;
    test::Xvfb xvfb(QStringLiteral("1920x1080x24"));
    if (!profile.isValid() || !xvfb.ok()) return 1;
    qputenv("XDG_CONFIG_HOME", profile.path().toUtf8());
    qputenv("DISPLAY", xvfb.display().toUtf8());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("VELMORA_MARQUEE_TEST", "1");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
