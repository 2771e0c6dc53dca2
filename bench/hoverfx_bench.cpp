// The hover filter sees every event of the program: what it costs ordinary events (mouse moves
// and paints sent to a plain widget, with and without the filter, in the same run), and what one
// fade tick over 20 buttons costs under the full style sheet beside a plain re-polish of them.

#include "velmora/config/defaults.h"
#include "velmora/config/theme.h"
#include "velmora/ui/widgets/hoverfx.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPushButton>
#include <QStyle>
#include <QWidget>
#include <benchmark/benchmark.h>

#include "bench/gui_bench_main.h"

#include <memory>
#include <vector>

using namespace velmora;
using ui::hoverfx::HoverFade;

namespace {

constexpr int EVENTS = 100'000;

HoverFade* fade() {
    static HoverFade* f = [] {
        HoverFade* made = ui::hoverfx::install(qApp);
        qApp->removeEventFilter(made);  // each benchmark decides whether it filters
        return made;
    }();
    return f;
}

// Sends EVENTS ordinary events, half mouse moves and half paints, to a plain widget.
void send_ordinary(QWidget& w) {
    QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), QPointF(10, 10), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QPaintEvent paint(QRect(0, 0, 10, 10));
    for (int i = 0; i < EVENTS; i += 2) {
        QCoreApplication::sendEvent(&w, &move);
        QCoreApplication::sendEvent(&w, &paint);
    }
}

void BM_OrdinaryEvents(benchmark::State& state) {
    const bool filtered = state.range(0) != 0;
    QWidget w;
    w.resize(100, 100);
    if (filtered) qApp->installEventFilter(fade());
    for (auto _ : state) send_ordinary(w);
    if (filtered) qApp->removeEventFilter(fade());
    state.SetItemsProcessed(state.iterations() * EVENTS);
    state.SetLabel(filtered ? "with the hover filter" : "without a filter");
}
BENCHMARK(BM_OrdinaryEvents)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Both runs timed alternately in each iteration, so machine load hits them alike.
void BM_FilterCostRatio(benchmark::State& state) {
    QWidget w;
    w.resize(100, 100);
    double plain_ns = 0, filtered_ns = 0;
    QElapsedTimer t;
    for (auto _ : state) {
        t.start();
        send_ordinary(w);
        plain_ns += double(t.nsecsElapsed());
        qApp->installEventFilter(fade());
        t.start();
        send_ordinary(w);
        filtered_ns += double(t.nsecsElapsed());
        qApp->removeEventFilter(fade());
    }
    state.counters["with_over_without"] = filtered_ns / plain_ns;
}
BENCHMARK(BM_FilterCostRatio)->Unit(benchmark::kMillisecond);

struct Buttons {
    QWidget window;
    std::vector<QPushButton*> list;
    Buttons() {
        qApp->setStyleSheet(config::build_qss(config::DEFAULT_THEME()));
        auto* grid = new QGridLayout(&window);
        for (int i = 0; i < 20; ++i) {
            auto* b = new QPushButton(QStringLiteral("Button %1").arg(i));
            grid->addWidget(b, i / 5, i % 5);
            list.push_back(b);
        }
        window.show();
    }
};

// One tick moving 20 fading buttons one level each (alternately up and down).
void BM_TickTwentyButtons(benchmark::State& state) {
    Buttons buttons;
    HoverFade* f = fade();
    int want = ui::hoverfx::STEPS;
    for (auto _ : state) {
        for (QPushButton* b : buttons.list) f->go(b, want);
        f->tick();
        want = want ? 0 : ui::hoverfx::STEPS;
    }
    for (QPushButton* b : buttons.list) f->go(b, 0);
    while (f->fading()) f->tick();
}
BENCHMARK(BM_TickTwentyButtons)->Unit(benchmark::kMicrosecond);

// The floor: re-polishing the same 20 buttons without touching their level.
void BM_PlainRepolishTwentyButtons(benchmark::State& state) {
    Buttons buttons;
    for (auto _ : state) {
        for (QPushButton* b : buttons.list) {
            b->style()->unpolish(b);
            b->style()->polish(b);
            b->update();
        }
    }
}
BENCHMARK(BM_PlainRepolishTwentyButtons)->Unit(benchmark::kMicrosecond);

}  // namespace

VELMORA_GUI_BENCHMARK_MAIN()
