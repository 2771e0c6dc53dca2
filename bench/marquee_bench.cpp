// The audience marquee. One ticker frame (a step and a paint of a full-HD strip with a 3,000 px
// text) beside its floor, a fill and one smooth draw of a picture at a fractional x. And a change
// of the marquee's text at 720p, 1080p and 4K with 10, 40 and 100 singers waiting: the frame that
// takes the new text (placed beyond the right edge) and the frame that then shows a screenful of
// it, beside the reference drawing of a frame of that strip (a fill and one smooth draw of a
// strip-wide picture). Each frame of a change is a stall of the window that shows the strip.

#include "velmora/ui/audience/marquee.h"
#include "velmora/ui/main_window/host_logic_audience.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <benchmark/benchmark.h>

#include "bench/gui_bench_main.h"

#include <memory>

using namespace velmora;

namespace {

constexpr int STRIP_W = 1920, STRIP_H = 108, TEXT_PX = 3000;

// A rotation text about `px` pixels wide in the ticker's font at the given height.
QString text_of_width(const QFont& font, int px) {
    const QString item = QStringLiteral("Now singing: Ann Marie  \u2022  Up next: Bo, Cy, Dee  \u2022  ");
    QString text;
    const QFontMetrics fm(font);
    while (fm.horizontalAdvance(text) < px) text += item;
    while (text.size() > 1 && fm.horizontalAdvance(text) > px) text.chop(1);
    return text;
}

// The marquee line of a show with `singers` waiting, with their waits: `round` changes the
// names, so two rounds give texts of other shapes.
QString rotation_text(int singers, int round) {
    const char* names[] = {"Jenny Alvarez", "Maria-Guadalupe Hernandez", "DJ Mike", "Bo", "Christopher Montgomery",
                           "Ann Marie", "Sam", "Priya Raghunathan"};
    ui::host_logic::MarqueeInputs in;
    in.now_name = QStringLiteral("Farouk");
    in.now_title = QStringLiteral("Bohemian Rhapsody");
    in.now_artist = QStringLiteral("Queen");
    for (int i = 0; i < singers; ++i)
        in.waiting.push_back({QString::fromLatin1(names[(i + round) % 8]) + (round % 2 ? QStringLiteral(" Jr") : QString()),
                              QStringLiteral("about %1 minutes").arg(4 * (i + 1))});
    in.prefix = QStringLiteral("UP NEXT:");
    in.message = QStringLiteral("Sign up at the bar!");
    return ui::host_logic::marquee_text(in);
}

struct Strip {
    explicit Strip(int w = STRIP_W, int h = STRIP_H) {
        ticker = std::make_unique<ui::MarqueeWidget>(
            nullptr, ui::MarqueeClocks{[this] { return now; }, [this] { return now; }, [] { return 0.0; }});
        ticker->timer->stop();
        ticker->resize(w, h);
        ticker->show();
        ticker->timer->stop();
    }
    std::unique_ptr<ui::MarqueeWidget> ticker;
    double now = 1000.0;
};

// A picture `w` wide of text in the strip's font: what the floors draw.
QPixmap strip_picture(const ui::MarqueeWidget& ticker, int w) {
    const QFont font = ticker.text_font();
    QPixmap pm(w, ticker.height());
    pm.fill(Qt::black);
    QPainter p(&pm);
    p.setFont(font);
    p.setPen(QColor(0xff, 0xd5, 0x4f));
    p.drawText(0, ticker.height() * 3 / 4, text_of_width(font, w));
    p.end();
    return pm;
}

// One frame of the ticker: a step 1/60 s on, then the paint (fill, catch-up step, picture).
void BM_TickerFrame(benchmark::State& state) {
    Strip s;
    s.ticker->set_text(text_of_width(s.ticker->text_font(), TEXT_PX));
    s.ticker->advance_text();
    QImage screen(STRIP_W, STRIP_H, QImage::Format_RGB32);
    for (auto _ : state) {
        s.now += 1.0 / 60.0;
        s.ticker->advance_text();
        s.ticker->render(&screen);
        benchmark::DoNotOptimize(screen.constBits());
    }
    state.counters["text_px"] = s.ticker->measure();
}
BENCHMARK(BM_TickerFrame)->Unit(benchmark::kMicrosecond);

// The floor: a fill and the smooth draw of a strip-wide picture at a fractional x.
void smooth_frames(benchmark::State& state, int w, int h) {
    Strip s(w, h);
    const QPixmap pm = strip_picture(*s.ticker, w + 8);
    QImage screen(w, h, QImage::Format_RGB32);
    double x = -2.25;
    for (auto _ : state) {
        x = x < -6.0 ? -2.25 : x - 2.0;
        QPainter p(&screen);
        p.fillRect(screen.rect(), QColor(0, 0, 0));
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(QPointF(x, 0.0), pm);
        p.end();
        benchmark::DoNotOptimize(screen.constBits());
    }
}

void BM_FillAndSmoothDraw(benchmark::State& state) { smooth_frames(state, STRIP_W, STRIP_H); }
BENCHMARK(BM_FillAndSmoothDraw)->Unit(benchmark::kMicrosecond);

// The strip of an UP NEXT screen `height` pixels high (16:9): a tenth of it.
QSize strip_of(int height) { return {height * 16 / 9, height / 10}; }

void BM_ReferenceDrawing(benchmark::State& state) {
    const QSize strip = strip_of(int(state.range(0)));
    smooth_frames(state, strip.width(), strip.height());
}
BENCHMARK(BM_ReferenceDrawing)->ArgName("height")->Arg(720)->Arg(1080)->Arg(2160)->Unit(benchmark::kMillisecond);

// A new text (of another shape, so it takes over at once), the frame that takes it, and the
// frame that shows a screenful of it: every tile on screen drawn at once, the worst a change
// asks of one frame. "text_px" is the new text's width, "tiles" the tiles drawn per change.
void BM_TextChange(benchmark::State& state) {
    const QSize strip = strip_of(int(state.range(0)));
    const int singers = int(state.range(1));
    Strip s(strip.width(), strip.height());
    const QString texts[] = {rotation_text(singers, 0), rotation_text(singers, 1)};
    QImage screen(strip, QImage::Format_RGB32);
    int round = 0;
    s.ticker->set_text(texts[1]);
    s.ticker->advance_text();
    int tiles = 0;
    for (auto _ : state) {
        round = 1 - round;
        s.now += 1.0 / 60.0;
        s.ticker->set_text(texts[round]);
        s.ticker->render(&screen);
        s.ticker->advance_text();
        s.ticker->offset = -0.25;
        s.ticker->render(&screen);
        benchmark::DoNotOptimize(screen.constBits());
        tiles = s.ticker->kept_picture().tiles_drawn();
    }
    state.counters["text_px"] = s.ticker->measure();
    state.counters["tiles"] = tiles;
}
BENCHMARK(BM_TextChange)
    ->ArgNames({"height", "singers"})
    ->ArgsProduct({{720, 1080, 2160}, {10, 40, 100}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

VELMORA_GUI_BENCHMARK_MAIN()
