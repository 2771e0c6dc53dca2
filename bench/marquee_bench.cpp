// The audience marquee: one ticker frame (a step and a paint of a full-HD strip with a 3,000 px
// text) beside its floor, a fill and one smooth draw of the same picture at a fractional x; and
// building the picture of a long text for a 4K strip.

#include "velmora/ui/audience/marquee.h"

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

struct Strip {
    Strip() {
        w = std::make_unique<ui::MarqueeWidget>(nullptr, ui::MarqueeClocks{[this] { return now; }, [this] { return now; },
                                                                           [] { return 0.0; }});
        w->timer->stop();
        w->resize(STRIP_W, STRIP_H);
        w->show();
        w->timer->stop();
        w->set_text(text_of_width(w->_font(), TEXT_PX));
        w->_advance();
    }
    std::unique_ptr<ui::MarqueeWidget> w;
    double now = 1000.0;
};

// One frame of the ticker: a step 1/60 s on, then the paint (fill, catch-up step, picture).
void BM_TickerFrame(benchmark::State& state) {
    Strip s;
    QImage screen(STRIP_W, STRIP_H, QImage::Format_RGB32);
    for (auto _ : state) {
        s.now += 1.0 / 60.0;
        s.w->_advance();
        s.w->render(&screen);
        benchmark::DoNotOptimize(screen.constBits());
    }
    state.counters["text_px"] = s.w->_measure();
}
BENCHMARK(BM_TickerFrame)->Unit(benchmark::kMicrosecond);

// The floor: the same fill and the same smooth draw of the same picture at a fractional x.
void BM_FillAndSmoothDraw(benchmark::State& state) {
    Strip s;
    const QPixmap pm = s.w->_picture();
    QImage screen(STRIP_W, STRIP_H, QImage::Format_RGB32);
    double x = 1500.25;
    for (auto _ : state) {
        x -= 2.0;
        if (x < -TEXT_PX) x = STRIP_W + 0.25;
        QPainter p(&screen);
        p.fillRect(screen.rect(), QColor(0, 0, 0));
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(QPointF(x, 0.0), pm);
        p.end();
        benchmark::DoNotOptimize(screen.constBits());
    }
}
BENCHMARK(BM_FillAndSmoothDraw)->Unit(benchmark::kMicrosecond);

// The picture of a long text at a 4K strip's height: what a new text or colour costs once.
void BM_PictureOf4KStrip(benchmark::State& state) {
    Strip s;
    s.w->resize(3840, 216);
    const QFont font = s.w->_font();
    const QString text = text_of_width(font, 2 * TEXT_PX);
    const int text_w = QFontMetrics(font).horizontalAdvance(text);
    const ui::MarqueePictureKey key{text, QStringLiteral("#ffd54f"), QStringLiteral("#000000"), 216, 1.0};
    for (auto _ : state) {
        QPixmap pm = ui::MarqueeWidget::_draw_picture(key, text_w, font);
        benchmark::DoNotOptimize(pm.cacheKey());
    }
    state.counters["text_px"] = text_w;
}
BENCHMARK(BM_PictureOf4KStrip)->Unit(benchmark::kMillisecond);

}  // namespace

VELMORA_GUI_BENCHMARK_MAIN()
