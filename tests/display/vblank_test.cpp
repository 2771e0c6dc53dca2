// The vertical-blank clock on a scripted adapter: when start runs a thread and when it refuses,
// how a run ends, and that at most one tick is ever waiting in the GUI thread's queue.

#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/display/vblank.h"
#include "tests/support/profile.h"
#include "tests/support/vblank_script.h"
#include "tests/support/wait.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <memory>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using display::VBlankClock;
using test::VBlankScript;

namespace {

class ClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        log::setup_logging(config::LOG_DIR());
        log_from = test::read_log().size();
        script = VBlankScript::make();
        clock = std::make_unique<VBlankClock>(script->ops());
        QObject::connect(clock.get(), &VBlankClock::tick, &receiver, [this] { ++ticks; });
    }
    void TearDown() override {
        clock.reset();
        script->finish();
        log::shutdown_logging();
    }

    // The log lines written since the test began.
    QString new_log() const { return test::read_log().mid(log_from); }
    // Lets blanks of the current run through, waits until it is back in a wait, then delivers
    // the queued ticks.
    void blanks(const std::vector<qint32>& statuses) {
        script->blanks(statuses);
        ASSERT_TRUE(test::wait_until([&] { return script->idle_in_wait(); }, 10000));
        QCoreApplication::processEvents();
    }
    bool closed(int n) {
        return test::wait_until([&] { return script->closes() == n; }, 10000);
    }

    qsizetype log_from = 0;
    std::shared_ptr<VBlankScript> script;
    std::unique_ptr<VBlankClock> clock;
    QObject receiver;
    int ticks = 0;
};

}  // namespace

TEST_F(ClockTest, FollowsOneMonitorWithOneRun) {
    ASSERT_TRUE(clock->start(10));
    EXPECT_TRUE(clock->running());
    EXPECT_EQ(clock->monitor(), 1u);
    blanks({0});
    EXPECT_EQ(ticks, 1);

    // Another window on the same monitor: nothing is redone.
    EXPECT_TRUE(clock->start(11));
    EXPECT_EQ(script->opens(), 1);
    EXPECT_EQ(new_log().count(QStringLiteral("INFO [MainThread] velmora.vblank: Scrolling text keeps step with \\\\.\\DISPLAY1\n")), 1)
        << new_log().toStdString();

    // A window on another monitor: the old run ends and closes its adapter, the new one is logged.
    const quint32 old = script->latest();
    ASSERT_TRUE(clock->start(20));
    EXPECT_EQ(clock->monitor(), 2u);
    script->blanks_for(old, {0});  // the old run's wait in progress ends
    ASSERT_TRUE(closed(1));
    EXPECT_EQ(script->closed_adapters(), std::vector<quint32>{old});
    EXPECT_TRUE(new_log().contains(QStringLiteral("Scrolling text keeps step with \\\\.\\DISPLAY2\n")));
    EXPECT_EQ(script->opens(), 2);
}

TEST_F(ClockTest, StartRefusesWithoutARunAndLogsOnlyErrors) {
    struct Case {
        const char* what;
        quintptr window;
        VBlankScript::Open open;
        qint32 probe;
        bool opened;
        bool logged;
    };
    const Case cases[] = {
        {"no window", 0, VBlankScript::Open::Ok, 0, false, false},
        {"window on no monitor", 5, VBlankScript::Open::Ok, 0, false, false},
        {"adapter refused", 10, VBlankScript::Open::Refuse, 0, false, false},
        {"probe wait fails", 10, VBlankScript::Open::Ok, -5, true, false},
        {"adapter call missing", 10, VBlankScript::Open::Throw, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a running clock: a refusal also stops it.
        script->set_open(VBlankScript::Open::Ok);
        ASSERT_TRUE(clock->start(30));
        const quint32 old = script->latest();
        const int opens = script->opens(), closes = script->closes();
        const qsizetype log_before = new_log().size();

        script->set_open(c.open, c.probe);
        EXPECT_FALSE(clock->start(c.window));
        EXPECT_FALSE(clock->running());
        EXPECT_EQ(clock->monitor(), 0u);
        EXPECT_EQ(script->opens() - opens, c.opened ? 1 : 0);
        script->blanks_for(old, {0});  // the old run's wait ends
        EXPECT_TRUE(closed(closes + 1 + (c.opened ? 1 : 0)));
        const QString logged = new_log().mid(log_before);
        if (c.logged) {
            EXPECT_TRUE(logged.contains(QStringLiteral(
                "INFO [MainThread] velmora.vblank: screen refresh clock not available\n")))
                << logged.toStdString();
            EXPECT_TRUE(logged.contains(QStringLiteral("OSError: D3DKMTOpenAdapterFromHdc is not available")));
        } else {
            EXPECT_FALSE(logged.contains(QStringLiteral("velmora.vblank: screen"))) << logged.toStdString();
        }
    }
    clock->stop();  // harmless on a stopped clock
    EXPECT_FALSE(clock->running());
}

TEST_F(ClockTest, FailedWaitsAreRetriedUntilTheFiftyFirstInARow) {
    ASSERT_TRUE(clock->start(10));
    // 50 failures, a blank, 50 failures, a blank: the count starts again after each blank.
    std::vector<qint32> run(50, 31);
    run.push_back(0);
    run.insert(run.end(), 50, 31);
    run.push_back(0);
    blanks(run);
    EXPECT_TRUE(clock->running());
    EXPECT_EQ(script->pauses(), 100);
    EXPECT_EQ(ticks, 1);  // the second blank found the first tick untaken
    EXPECT_TRUE(clock->queued());
    clock->taken();

    // The 51st failure in a row ends the run at once, with no 51st pause.
    script->let_through(51, 31);
    ASSERT_TRUE(closed(1));
    EXPECT_EQ(script->pauses(), 150);
    EXPECT_FALSE(clock->running());
    EXPECT_EQ(clock->monitor(), 1u);  // ended by itself: the monitor is kept...

    // ...but the same monitor starts a new run.
    ASSERT_TRUE(clock->start(10));
    EXPECT_EQ(script->opens(), 2);
    blanks({0});
    EXPECT_EQ(ticks, 2);
}

TEST_F(ClockTest, AtMostOneTickFollowsStop) {
    ASSERT_TRUE(clock->start(10));
    blanks({0});
    clock->taken();
    ASSERT_EQ(ticks, 1);
    clock->stop();  // the run is inside its next wait
    script->let_through(3);
    ASSERT_TRUE(closed(1));
    QCoreApplication::processEvents();
    EXPECT_EQ(ticks, 2);
}

TEST_F(ClockTest, AnUntakenTickHoldsBackTicksAcrossRuns) {
    ASSERT_TRUE(clock->start(10));
    blanks({0, 0, 0});
    EXPECT_EQ(ticks, 1);
    const quint32 old = script->latest();
    ASSERT_TRUE(clock->start(20));  // a new run on another monitor
    blanks({0, 0});
    script->blanks_for(old, {0});  // the old run's last blank
    ASSERT_TRUE(closed(1));
    QCoreApplication::processEvents();
    EXPECT_EQ(ticks, 1);
    clock->taken();
    clock->taken();  // taking twice changes nothing
    blanks({0, 0});
    EXPECT_EQ(ticks, 2);
}

TEST_F(ClockTest, DestroyingTheClockEndsARunBlockedInAWait) {
    ASSERT_TRUE(clock->start(10));
    ASSERT_TRUE(test::wait_until([&] { return script->idle_in_wait(); }, 10000));
    clock.reset();
    script->let_through(1);  // the wait returns a blank for a clock that is gone
    ASSERT_TRUE(closed(1));
    EXPECT_TRUE(test::wait_until([&] { return script->waiting() == 0; }, 10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(ticks, 0);
}
}  // namespace VELMORA_UNITY_ID
