// What moves the ticker (the vertical-blank clock or the precise timer) and the two records of
// how evenly it moved: the pacing summary once a minute and the hitch recorder.

#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/base/numbers.h"
#include "velmora/base/threads.h"
#include "velmora/display/vblank.h"
#include "velmora/ui/audience/marquee.h"
#include "velmora/ui/guard.h"

#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace velmora::ui {
namespace {

VELMORA_LOGGER(lcWidgets, "velmora.ui.widgets")

// "%.0f" as the C library rounds it (the exact binary value, ties to even).
QString whole(double v) { return QString::fromStdString(numbers::fixed(v, 0)); }

// A timer tick is ignored while the clock has ticked within this many seconds.
constexpr double CLOCK_FRESH = 0.1;
constexpr double PACING_WINDOW = 60.0;
// At 60 Hz the limit is 26.7 ms, so one skipped frame (33.3 ms) counts as uneven and small jitter
// does not.
constexpr double UNEVEN_PERIODS = 1.6;
constexpr double LATE_GAP = 0.06;
// A gap this long is logged at once; shorter late gaps are gathered into one line per group.
constexpr double STALL_GAP = 0.25;
constexpr double HITCH_GROUP = 30.0;

}  // namespace

// A rate of 0 or NaN gives 16.7 ms. Others are clamped first: 24 Hz counts as 30 (33.3 ms) and
// 1000 Hz as 360 (2.8 ms), so the result is never zero and can be divided by.
double MarqueeWidget::period_for(double reported_rate) {
    double rate = (std::isnan(reported_rate) || reported_rate == 0.0) ? 60.0 : reported_rate;
    rate = std::max(30.0, std::min(rate, 360.0));
    return 1.0 / rate;
}

// Seconds times 500 is half the period in ms: 60 Hz gives 8.33, rounded to 8; 144 Hz gives 3.47,
// rounded to 3 and raised to 5.
int MarqueeWidget::interval_for(double period) {
    return std::max(5, int(std::nearbyint(period * 500.0)));
}

QString MarqueeWidget::_pacing_line(int frames, int uneven, double worst, double period, const QString& source) {
    return QStringLiteral("Marquee pacing: %1 frames in the last minute, %2 uneven (worst gap %3 ms, screen %4 Hz, %5)")
        .arg(frames)
        .arg(uneven)
        .arg(whole(worst * 1000.0), whole(1.0 / period), source);
}

QString MarqueeWidget::_hitch_line(int count, double worst, double cpu, double wall, double waited) {
    // The floor keeps the division below from meeting a zero span.
    const double span = std::max(wall, 0.000001);
    const double share = 100.0 * cpu / span;
    QString verdict;
    // Own waits are tested first and win over CPU use. With 0.4 s of late gaps, 0.25 s waited
    // blames the lock; with no wait, 0.1 s of CPU is 25% and counts as idle. The share can pass
    // 100%, as it sums all threads.
    if (waited >= 0.5 * span)
        verdict = QStringLiteral("Host's own wait: the window waited %1 ms of it for the show database's lock")
                      .arg(whole(waited * 1000.0));
    else if (share >= 50.0)
        verdict = QStringLiteral("Host was busy");
    else
        verdict = QStringLiteral("Host was mostly idle - something outside Host held the computer up");
    return QStringLiteral("Marquee hitch: %1 late frame(s), worst %2 ms; Host used %3% CPU meanwhile (%4)")
        .arg(count)
        .arg(whole(worst * 1000.0), whole(share), verdict);
}

// Runs on each show and after each pacing window, so a changed refresh rate is picked up within
// about a minute of painting. If the clock cannot start, the failure is only logged and the timer
// goes on moving the text.
void MarqueeWidget::_pace() {
    double rate = 0.0;
    if (QScreen* s = screen()) rate = s->refreshRate();
    _period = period_for(rate);
    const int interval = interval_for(_period);
    // Setting the interval of a running timer restarts it, so an unchanged value is left alone.
    if (timer->interval() != interval) timer->setInterval(interval);
    try {
        // Made and connected once; connecting again on later calls would handle each tick twice.
        // If start throws, the clock is kept and the next call tries it again.
        if (!_vb) {
            _vb = make_clock ? make_clock(this) : new display::VBlankClock(this);
            window_guard().connect(_vb, &display::VBlankClock::tick, this, "on_vblank", [this] { on_vblank(); });
        }
        _vb->start(quintptr(window()->winId()));
    } catch (...) {
        QString report = error_report(std::current_exception());
        if (report.endsWith(QLatin1Char('\n'))) report.chop(1);
        log::info(lcWidgets(), QStringLiteral("refresh clock\n") + report);
    }
}

void MarqueeWidget::on_vblank() {
    if (_vb) _vb->taken();
    // This stamp silences timer_tick. Once the clock has been quiet for 0.1 s, the timer takes
    // over without any switch being thrown.
    _vb_at = _clocks.counter();
    advance_text();
    if (isVisible() && !text.isEmpty()) update();
}

void MarqueeWidget::hideEvent(QHideEvent* e) {
    // The timer keeps running, but advance_text does not move a hidden ticker. The next showEvent
    // starts the clock again through _pace.
    if (_vb) _vb->stop();
    QWidget::hideEvent(e);
}

void MarqueeWidget::showEvent(QShowEvent* e) {
    _pace();
    QWidget::showEvent(e);
}

void MarqueeWidget::timer_tick() {
    if (_clocks.counter() - _vb_at < CLOCK_FRESH) return;  // the clock is driving
    tick();
}

void MarqueeWidget::tick() {
    advance_text();
    if (isVisible() && !text.isEmpty()) update();
}

void MarqueeWidget::note_pacing() {
    const double now = _clocks.counter();
    MarqueePaceStats& st = _pace_st;
    // The very first paint has no predecessor, so it only sets the starting point.
    if (st.last) {
        const double gap = now - *st.last;
        ++st.frames;
        if (gap > UNEVEN_PERIODS * _period) {
            ++st.uneven;
            st.worst = std::max(st.worst, gap);
        }
    }
    st.last = now;
    // With the counter at 5000 s, the first paint closes the initial window at once (5000 - 0 is
    // over 60), and the first full minute starts there.
    if (now - st.start >= PACING_WINDOW) {
        // The first window starts at 0.0 and so never reports.
        if (st.uneven != 0 && st.start != 0.0) {
            const QString source = now - _vb_at < CLOCK_FRESH
                                       ? QStringLiteral("in step with the screen")
                                       : QStringLiteral("timer %1 ms").arg(timer->interval());
            log::info(lcWidgets(), _pacing_line(st.frames, st.uneven, st.worst, _period, source));
        }
        // The last paint time is carried over, so the gap across the border counts in the new
        // window.
        st = MarqueePaceStats{now, 0, 0, 0.0, now};
        _pace();
    }
}

void MarqueeWidget::note_hitch(double gap, double cpu, double waited) {
    if (gap < LATE_GAP) return;
    MarqueeHitch& h = _hitch;
    ++h.count;
    h.worst = std::max(h.worst, gap);
    h.cpu += cpu;
    h.wall += gap;
    h.waited += waited;
    const double now = _clocks.ticks();
    // A 0.08 s gap 10 s after the previous line is only added up; another at 31 s writes one line
    // for both. A 0.3 s gap writes immediately, including what was gathered before it.
    if (gap >= STALL_GAP || now - h.start >= HITCH_GROUP) {
        log::info(lcWidgets(), _hitch_line(h.count, h.worst, h.cpu, h.wall, h.waited));
        _hitch = MarqueeHitch{0, 0.0, 0.0, 0.0, 0.0, now};
    }
}

}  // namespace velmora::ui
