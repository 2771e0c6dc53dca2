// What moves the ticker and what it logs about its pace: the timer interval for a refresh rate,
// the vertical-blank clock taking over from the timer, and the pacing and hitch lines.

#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/display/vblank.h"
#include "velmora/ui/audience/marquee.h"
#include "tests/support/profile.h"
#include "tests/support/vblank_script.h"
#include "tests/support/wait.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using ui::MarqueeWidget;

namespace {

struct FakeTime {
    double counter = 1000.0;
    double ticks = 5000.0;
    double cpu = 2.0;
};

class PacingTest : public ::testing::Test {
protected:
    void SetUp() override {
        log::setup_logging(config::LOG_DIR());
        log_from = test::read_log().size();
        script->put_every_window_on(4);
        w = std::make_unique<MarqueeWidget>(
            nullptr, ui::MarqueeClocks{[t = t] { return t->counter; }, [t = t] { return t->ticks; },
                                       [t = t] { return t->cpu; }, nullptr});
        w->make_clock = [this](QObject* parent) {
            ++clocks_made;
            if (clock_fails) throw ValueError(QStringLiteral("no clock today"));
            return new display::VBlankClock(script->ops(), parent);
        };
        w->resize(1920, 108);
    }
    void TearDown() override {
        w.reset();
        script->finish();
        log::shutdown_logging();
    }
    QString new_log() const { return test::read_log().mid(log_from); }
    // One painted frame at the counter time `at`.
    void paint_at(double at) {
        t->counter = at;
        w->note_pacing();
    }

    std::shared_ptr<FakeTime> t = std::make_shared<FakeTime>();
    std::shared_ptr<test::VBlankScript> script = test::VBlankScript::make();
    std::unique_ptr<MarqueeWidget> w;
    int clocks_made = 0;
    bool clock_fails = false;
    qsizetype log_from = 0;
};

}  // namespace

TEST(TickerPace, TimerRunsAtAboutTwiceTheRefreshRate) {
    struct Case {
        double rate;
        int interval;
        double hz_used;
    };
    const Case cases[] = {
        {0.0, 8, 60.0},   {NAN, 8, 60.0},    {20.0, 17, 30.0},  {30.0, 17, 30.0},  {40.0, 12, 40.0},
        {50.0, 10, 50.0}, {59.94, 8, 59.94}, {60.0, 8, 60.0},   {72.0, 7, 72.0},   {75.0, 7, 75.0},
        {76.0, 7, 76.0},  {80.0, 6, 80.0},   {90.0, 6, 90.0},   {91.0, 5, 91.0},   {99.0, 5, 99.0},
        {120.0, 5, 120.0}, {144.0, 5, 144.0}, {240.0, 5, 240.0}, {500.0, 5, 360.0}, {-60.0, 17, 30.0},
    };
    for (const Case& c : cases) {
        const double period = MarqueeWidget::period_for(c.rate);
        EXPECT_DOUBLE_EQ(period, 1.0 / c.hz_used) << c.rate;
        EXPECT_EQ(MarqueeWidget::interval_for(period), c.interval) << c.rate;
    }
}

TEST_F(PacingTest, ClockTicksDriveAndTheTimerStandsBack) {
    EXPECT_EQ(w->timer->interval(), 8);
    EXPECT_TRUE(w->timer->isActive());
    EXPECT_EQ(w->timer->timerType(), Qt::PreciseTimer);
    w->set_text(QStringLiteral("Singers: 7"));
    w->show();
    ASSERT_NE(w->_vb, nullptr);
    EXPECT_TRUE(w->_vb->running());
    EXPECT_EQ(w->_vb->monitor(), 4u);

    // A blank reaches the ticker on the GUI thread; it takes the tick and moves the text.
    w->timer->stop();
    script->blanks({0});
    ASSERT_TRUE(test::wait_until([&] { return w->_vb_at == 1000.0; }, 10000));
    EXPECT_FALSE(w->_vb->queued());
    EXPECT_DOUBLE_EQ(w->offset, 1918.0);

    // Timer ticks within 0.1 s of the clock's tick move nothing; from 0.1 s on they do.
    struct Case {
        double at;
        double offset;
    };
    for (const Case& c : {Case{1000.0625, 1918.0}, Case{1000.09375, 1918.0}, Case{1000.125, 1906.0}}) {
        t->counter = c.at;
        w->timer_tick();
        EXPECT_DOUBLE_EQ(w->offset, c.offset) << c.at;
    }

    // A tick is taken and recorded while the ticker is hidden, but moves nothing.
    w->hide();
    EXPECT_FALSE(w->_vb->running());
    t->counter = 1001.0;
    w->on_vblank();
    EXPECT_DOUBLE_EQ(w->_vb_at, 1001.0);
    EXPECT_FALSE(w->_last.has_value());
    EXPECT_DOUBLE_EQ(w->offset, 1906.0);
}

TEST_F(PacingTest, HidingStopsTheClockNotTheTimer) {
    w->show();
    display::VBlankClock* clock = w->_vb;
    ASSERT_TRUE(clock && clock->running());
    w->hide();
    EXPECT_FALSE(clock->running());
    EXPECT_TRUE(w->timer->isActive());
    script->let_through(1);  // the stopped run's last wait
    ASSERT_TRUE(test::wait_until([&] { return script->closes() == 1; }, 10000));
    w->show();
    EXPECT_EQ(w->_vb, clock);  // the same clock, started again
    EXPECT_TRUE(clock->running());
    EXPECT_EQ(script->opens(), 2);
    EXPECT_EQ(clocks_made, 1);
}

TEST_F(PacingTest, AClockThatCannotBeMadeIsLoggedAndTriedAgain) {
    clock_fails = true;
    w->show();
    EXPECT_EQ(w->_vb, nullptr);
    EXPECT_TRUE(new_log().contains(QStringLiteral("INFO [MainThread] velmora.ui.widgets: refresh clock\n")))
        << new_log().toStdString();
    EXPECT_TRUE(new_log().contains(QStringLiteral("ValueError: no clock today")));
    EXPECT_TRUE(w->timer->isActive());
    clock_fails = false;
    w->hide();
    w->show();
    EXPECT_EQ(clocks_made, 2);
    ASSERT_NE(w->_vb, nullptr);
    EXPECT_TRUE(w->_vb->running());
}

TEST_F(PacingTest, UnevenFramesAreSummedUpOnceAMinute) {
    w->show();
    w->timer->stop();
    // The counter counts from system start, so the first window (from 0.0) ends at the first
    // paint after 60 s, here at once; it is never logged, uneven frames or not.
    paint_at(30.0);
    paint_at(31.0);
    ASSERT_EQ(w->_pace_st.uneven, 1);
    const int lookups = script->lookups();
    paint_at(60.0);
    EXPECT_FALSE(new_log().contains(QStringLiteral("Marquee pacing")));
    EXPECT_EQ(script->lookups(), lookups + 1);  // the minute's end paces again
    EXPECT_DOUBLE_EQ(w->_pace_st.start, 60.0);
    EXPECT_EQ(w->_pace_st.frames, 0);

    struct Case {
        const char* what;
        bool clock_ticking;
        QString line;
    };
    const Case cases[] = {
        {"timer", false,
         QStringLiteral("velmora.ui.widgets: Marquee pacing: 3804 frames in the last minute, 2 uneven (worst gap 500 ms, "
                        "screen 60 Hz, timer 8 ms)\n")},
        {"clock", true,
         QStringLiteral("velmora.ui.widgets: Marquee pacing: 3804 frames in the last minute, 2 uneven (worst gap 500 ms, "
                        "screen 60 Hz, in step with the screen)\n")},
    };
    double at = 60.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double start = at;
        // Paints 1/64 s apart, one gap of 0.5 s and one of 0.1 s.
        paint_at(at += 0.5);
        paint_at(at += 0.1);
        while (at + 0.015625 < start + 60.0) paint_at(at += 0.015625);
        if (c.clock_ticking) w->_vb_at = start + 59.9375;
        const qsizetype before = new_log().size();
        paint_at(start + 60.0);
        EXPECT_EQ(new_log().mid(before).count(c.line), 1) << new_log().mid(before).toStdString();
        at = start + 60.0;
    }

    // A minute of even frames writes nothing, but the counts start over.
    const qsizetype before = new_log().size();
    const double start = at;
    while (at < start + 60.0) paint_at(at += 0.015625);
    EXPECT_EQ(new_log().size(), before);
    EXPECT_EQ(w->_pace_st.frames, 0);
    EXPECT_DOUBLE_EQ(w->_pace_st.start, start + 60.0);

    // Exactly 1.6 periods is not uneven, anything longer is.
    w->_period = 0.625;  // 1.6 periods = 1.0 s exactly
    paint_at(at += 1.0);
    EXPECT_EQ(w->_pace_st.uneven, 0);
    paint_at(at += 1.0000001);
    EXPECT_EQ(w->_pace_st.uneven, 1);
}

TEST_F(PacingTest, LateFramesAreGroupedAndStallsLoggedAtOnce) {
    struct Step {
        double ticks;
        double gap;
        double cpu;
        QString line;  // empty: nothing logged
        double waited = 0.0;  // the GUI thread's own waits in the gap
    };
    const QString busy = QStringLiteral("(Host was busy)");
    const QString idle = QStringLiteral("(Host was mostly idle - something outside Host held the computer up)");
    const Step steps[] = {
        // The first late frame after construction is logged at once (the group starts at 0.0).
        {5000.0, 0.08, 0.0, QStringLiteral("Marquee hitch: 1 late frame(s), worst 80 ms; Host used 0% CPU meanwhile ") + idle},
        {5001.0, 0.0599, 0.05, QString()},  // not late
        {5002.0, 0.06, 0.03, QString()},    // late, waits in the group
        {5010.0, 0.1, 0.02, QString()},
        // A stall of 0.25 s is written at once with what was waiting; 0.125 of 0.41 s is 30%.
        {5011.0, 0.25, 0.075, QStringLiteral("Marquee hitch: 3 late frame(s), worst 250 ms; Host used 30% CPU meanwhile ") + idle},
        {5020.0, 0.125, 0.0625, QString()},
        // 30 s after the last line the next late frame writes the group: exactly 50% is busy.
        {5041.0, 0.125, 0.0625, QStringLiteral("Marquee hitch: 2 late frame(s), worst 125 ms; Host used 50% CPU meanwhile ") + busy},
        {5070.0, 0.07, 0.0, QString()},
        // An idle Host whose window waited for the database's lock says so, not "outside Host".
        {5071.0, 0.4, 0.01,
         QStringLiteral("Marquee hitch: 2 late frame(s), worst 400 ms; Host used 2% CPU meanwhile (Host's own wait: "
                        "the window waited 300 ms of it for the show database's lock)"),
         0.3},
    };
    for (const Step& s : steps) {
        t->ticks = s.ticks;
        const qsizetype before = new_log().size();
        w->note_hitch(s.gap, s.cpu, s.waited);
        const QString logged = new_log().mid(before);
        if (s.line.isEmpty())
            EXPECT_TRUE(logged.isEmpty()) << s.ticks << logged.toStdString();
        else
            EXPECT_EQ(logged.count(QStringLiteral("INFO [MainThread] velmora.ui.widgets: ") + s.line + QLatin1Char('\n')), 1)
                << s.ticks << " " << logged.toStdString();
    }
}
}  // namespace VELMORA_UNITY_ID
