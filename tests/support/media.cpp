/*
 * Builds media fixtures by running ffmpeg on synthetic lavfi sources, and measures files with
 * ffprobe. The makers create the target folder, assemble an argument list and go through
 * run_ffmpeg, returning the given path on success and an empty string on failure. Calls block
 * until the child process ends or its time runs out, and both programs are looked up by bare name.
 */
#include "tests/support/media.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace velmora::test {

bool run_ffmpeg(const QStringList& args, int timeout_ms) {
    QProcess p;
    // ffmpeg's error lines go straight to the test's own stderr, so a failed call shows its reason
    // there.
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                                                  QStringLiteral("error"), QStringLiteral("-nostdin"),
                                                  QStringLiteral("-y")} + args);
    // A program that could not be started lands here too. The second wait lets the killed child
    // end before the QProcess is destroyed.
    if (!p.waitForFinished(timeout_ms)) {
        p.kill();
        p.waitForFinished(2000);
        return false;
    }
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString make_tone(const QString& path, double seconds, double silence_lead, int freq) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QStringList args;
    // With freq 440 and 2.5 seconds this gives
    // "sine=frequency=440:sample_rate=44100:duration=2.5".
    QString tone = QStringLiteral("sine=frequency=%1:sample_rate=44100:duration=%2").arg(freq).arg(seconds);
    if (silence_lead > 0) {
        // Input 0 is the silence and input 1 the tone; both are mono at 44100 Hz, so concat joins
        // matching segments.
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("anullsrc=r=44100:cl=mono:d=%1").arg(silence_lead) << QStringLiteral("-f")
             << QStringLiteral("lavfi") << QStringLiteral("-i") << tone << QStringLiteral("-filter_complex")
             << QStringLiteral("[0:a][1:a]concat=n=2:v=0:a=1[a]") << QStringLiteral("-map") << QStringLiteral("[a]");
    } else {
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i") << tone;
    }
    args << QFileInfo(path).absoluteFilePath();
    return run_ffmpeg(args) ? path : QString();
}

QString make_silent_flac(const QString& path, double seconds, int rate) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    // This source is given no duration and would run forever; -t ends the output.
    const QStringList args{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                           QStringLiteral("anullsrc=r=%1:cl=mono").arg(rate), QStringLiteral("-t"), QString::number(seconds),
                           QStringLiteral("-c:a"), QStringLiteral("flac"), QStringLiteral("-compression_level"),
                           QStringLiteral("0"), QFileInfo(path).absoluteFilePath()};
    return run_ffmpeg(args, 180000) ? path : QString();
}

QString make_video(const QString& path, double seconds, int width, int height) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QStringList args{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("testsrc=size=%1x%2:rate=25:duration=%3").arg(width).arg(height).arg(seconds),
                     QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds),
                     QStringLiteral("-shortest"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                     QFileInfo(path).absoluteFilePath()};
    return run_ffmpeg(args) ? path : QString();
}

double ffprobe_duration(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("ffprobe"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
             QStringLiteral("format=duration"), QStringLiteral("-of"), QStringLiteral("default=nw=1:nk=1"),
             QFileInfo(path).absoluteFilePath()});
    if (!p.waitForFinished(30000)) return -1;
    bool ok = false;
    // The options above leave a bare number such as "2.500000"; empty output or "N/A" does not
    // parse and gives -1.
    double d = QString::fromUtf8(p.readAllStandardOutput()).trimmed().toDouble(&ok);
    return ok ? d : -1;
}

}  // namespace velmora::test
