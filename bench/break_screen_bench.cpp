// The UP NEXT screen's moving background: one frame painted at 1920 x 1080 from 1280 x 720 JPEG
// frames (decoded at the drawn size, dimming fill, cached foreground), for one and for three
// screens; beside it, its floor, ffmpeg decoding and scaling the same frames to 1920 x 1080.
// "per_frame" is the time of one frame on one screen.

#include "velmora/ui/audience/break_screen.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "bench/gui_bench_main.h"

#include <memory>
#include <vector>

using namespace velmora;

namespace {

constexpr int FRAMES = 48;

// Frames like a loop's: soft colour fields with fine grain, so the decoder has real work.
const QList<QByteArray>& frames() {
    static const QList<QByteArray> list = [] {
        QList<QByteArray> out;
        QRandomGenerator rng(7);
        for (int i = 0; i < FRAMES; ++i) {
            QImage img(1280, 720, QImage::Format_RGB32);
            QPainter p(&img);
            QLinearGradient g(0, 0, 1280, 720);
            g.setColorAt(0, QColor::fromHsv((i * 7) % 360, 200, 120));
            g.setColorAt(1, QColor::fromHsv((i * 7 + 120) % 360, 220, 60));
            p.fillRect(img.rect(), g);
            for (int k = 0; k < 4000; ++k)
                p.fillRect(QRect(rng.bounded(1280), rng.bounded(720), 3, 3), QColor::fromRgb(rng.generate()));
            p.end();
            QByteArray bytes;
            QBuffer buf(&bytes);
            buf.open(QIODevice::WriteOnly);
            img.save(&buf, "JPG", 85);
            out.append(bytes);
        }
        return out;
    }();
    return list;
}

void BM_BreakScreenFrame(benchmark::State& state) {
    const int screens = int(state.range(0));
    std::vector<std::unique_ptr<ui::BreakScreen>> list;
    for (int i = 0; i < screens; ++i) {
        auto s = std::make_unique<ui::BreakScreen>();
        s->configure(QString(), QStringLiteral("Sign up at the bar"), QStringLiteral("https://example.org/signup"),
                     QStringLiteral("Scan to sign up"), QString(), ui::BreakColors{});
        s->set_tips({{QStringLiteral("Venmo"), QStringLiteral("@jane")}});
        s->set_singers({QStringLiteral("Ann"), QStringLiteral("Ben"), QStringLiteral("Cleo")});
        s->resize(1920, 1080);
        s->set_background(frames(), 24, 0.35, QStringLiteral("fill"));
        list.push_back(std::move(s));
    }
    QImage target(1920, 1080, QImage::Format_RGB32);
    for (auto& s : list) s->render(&target);  // the foreground picture is made once
    for (auto _ : state) {
        for (auto& s : list) {
            s->bg_next();
            s->render(&target);
        }
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["per_frame"] =
        benchmark::Counter(double(state.iterations()) * screens, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BreakScreenFrame)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Next Singer on a UP NEXT screen at 1920 x 1080 over a moving background: the names move up
// one line and the screen is painted again, the outlined title, tip line, message and caption
// unchanged. Beside it, its floor: the same paint with nothing changed (the foreground copied).
void BM_BreakScreenNextSinger(benchmark::State& state) {
    const bool change = state.range(0) != 0;
    ui::BreakScreen s;
    s.configure(QString(), QStringLiteral("Sign up at the bar"), QStringLiteral("https://example.org/signup"),
                QStringLiteral("Scan to sign up"), QString(), ui::BreakColors{});
    s.set_tips({{QStringLiteral("Venmo"), QStringLiteral("@jane")}, {QStringLiteral("Cash App"), QStringLiteral("$jane")}});
    s.set_countdown(QStringLiteral("Next song in 0:45"));
    s.resize(1920, 1080);
    s.set_background(frames().mid(0, 1), 24, 0.35, QStringLiteral("fill"));
    QStringList names;
    for (const char* n : {"Ann", "Ben", "Cleo", "Dmitri", "Eve", "Farouk", "Gwen", "Hal", "Ines", "Jo"})
        names << QString::fromLatin1(n);
    s.set_singers(names);
    QImage target(1920, 1080, QImage::Format_RGB32);
    s.render(&target);
    for (auto _ : state) {
        if (change) {
            names.append(names.takeFirst());
            s.set_singers(names);
        }
        s.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_BreakScreenNextSinger)->ArgName("names_change")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The plain UP NEXT page (no moving background) at 1920 x 1080 painted again with nothing
// changed, with a 1600 x 700 logo and a 1000 x 1000 QR picture of the host's. Beside it, its
// floor: the same page without the two pictures.
void BM_BreakScreenPlain(benchmark::State& state) {
    const bool pictures = state.range(0) != 0;
    QTemporaryDir dir;
    QString logo, qr;
    if (pictures) {
        const auto save = [&](const char* name, QSize size) {
            QImage img(size, QImage::Format_ARGB32);
            QPainter p(&img);
            QLinearGradient g(0, 0, size.width(), size.height());
            g.setColorAt(0, QColor(250, 200, 40));
            g.setColorAt(1, QColor(120, 20, 60));
            p.fillRect(img.rect(), g);
            p.end();
            const QString path = dir.filePath(QString::fromLatin1(name));
            img.save(path);
            return path;
        };
        logo = save("logo.png", {1600, 700});
        qr = save("qr.png", {1000, 1000});
    }
    ui::BreakScreen s;
    s.configure(QString(), QStringLiteral("Sign up at the bar"), QStringLiteral("https://example.org/signup"),
                QStringLiteral("Scan to sign up"), logo, ui::BreakColors{}, 1.0, qr);
    s.set_singers({QStringLiteral("Ann"), QStringLiteral("Ben"), QStringLiteral("Cleo")});
    s.resize(1920, 1080);
    QImage target(1920, 1080, QImage::Format_RGB32);
    s.render(&target);
    for (auto _ : state) {
        s.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_BreakScreenPlain)->ArgName("pictures")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: ffmpeg decoding the same JPEG files and scaling them to 1920 x 1080.
void BM_FfmpegDecodeScale(benchmark::State& state) {
    QTemporaryDir dir;
    for (int i = 0; i < FRAMES; ++i) {
        QFile f(dir.filePath(QStringLiteral("%1.jpg").arg(i + 1, 4, 10, QLatin1Char('0'))));
        f.open(QIODevice::WriteOnly);
        f.write(frames()[i]);
    }
    for (auto _ : state) {
        QProcess p;
        p.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"),
                                           dir.filePath(QStringLiteral("%04d.jpg")), QStringLiteral("-vf"),
                                           QStringLiteral("scale=1920:1080"), QStringLiteral("-f"),
                                           QStringLiteral("null"), QStringLiteral("-")});
        if (!p.waitForFinished(120000) || p.exitCode() != 0) {
            state.SkipWithError("ffmpeg failed");
            break;
        }
    }
    state.counters["per_frame"] =
        benchmark::Counter(double(state.iterations()) * FRAMES, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FfmpegDecodeScale)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

VELMORA_GUI_BENCHMARK_MAIN()
