// The Night Recap picture as one venue keystroke makes it: the layout plan (which measures the
// names up to some 120 times) and the full drawing, and the drawing alone as the dialog does it
// with the plan kept, for a 300-singer night that lands on the
// tallest height (1080 x 1920). Beside it, its floor: one QPainter fill of an image of that size
// and one drawText of the same names at the chosen size.

#include "velmora/recap/layout.h"
#include "velmora/recap/picture.h"

#include <QImage>
#include <QPainter>
#include <QTimeZone>
#include <benchmark/benchmark.h>

#include "bench/gui_bench_main.h"

using namespace velmora;

namespace {

recap::Performances night() {
    recap::Performances perf;
    const QDateTime start(QDate(2025, 3, 7), QTime(20, 0), QTimeZone::utc());
    for (int i = 0; i < 300; ++i)
        perf.append({QStringLiteral("Singer Name %1").arg(i + 1), i + 1, QStringLiteral("Artist %1").arg(i % 40),
                     QStringLiteral("Song %1").arg(i % 90), start.addSecs(i * 60)});
    return perf;
}

const json::Json THEME{{"break_bg", "#0b0d12"}, {"break_title", "#f0a020"}, {"break_next", "#ffd54f"},
                       {"break_text", "#ffffff"}};

void BM_RecapKeystroke(benchmark::State& state) {
    recap::register_font_substitute();
    const recap::Performances perf = night();
    const recap::Plan pl = recap::plan(perf, true, QString());
    state.counters["height"] = pl.height;
    state.counters["name_px"] = pl.name_px;
    for (auto _ : state) {
        QImage img = recap::render(perf, QStringLiteral("The Blue Room"), true, THEME, QString());
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_RecapKeystroke)->Unit(benchmark::kMillisecond);

void BM_RecapPlanOnly(benchmark::State& state) {
    recap::register_font_substitute();
    const recap::Performances perf = night();
    for (auto _ : state) benchmark::DoNotOptimize(recap::plan(perf, true, QString()));
}
BENCHMARK(BM_RecapPlanOnly)->Unit(benchmark::kMillisecond);

// What the dialog does per keystroke: the plan and logo kept from its first draw.
void BM_RecapKeystrokePrepared(benchmark::State& state) {
    recap::register_font_substitute();
    const recap::Performances perf = night();
    const recap::Prepared prepared = recap::prepare(perf, true, QString());
    for (auto _ : state) {
        QImage img = recap::draw(perf, QStringLiteral("The Blue Room"), true, THEME, prepared);
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_RecapKeystrokePrepared)->Unit(benchmark::kMillisecond);

// Floor: fill the picture once and draw the names once at the size the plan chose.
void BM_RecapFloor(benchmark::State& state) {
    recap::register_font_substitute();
    const recap::Performances perf = night();
    const recap::Plan pl = recap::plan(perf, true, QString());
    const QString names = recap::_names_text(recap::stats(perf).singers);
    for (auto _ : state) {
        QImage img(recap::W, pl.height, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&img);
        p.fillRect(img.rect(), QColor(11, 13, 18));
        p.setFont(recap::font(pl.name_px, false));
        p.setPen(Qt::white);
        p.drawText(QRectF(70, 700, recap::W - 140, pl.height - 900), Qt::TextWordWrap | Qt::AlignHCenter | Qt::AlignTop,
                   names);
        p.end();
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_RecapFloor)->Unit(benchmark::kMillisecond);

}  // namespace

VELMORA_GUI_BENCHMARK_MAIN();
