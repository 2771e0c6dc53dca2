/*
 * Blocks the test's own thread with sleeps of known length while a FreezeWatch runs, then reads
 * the log for what it wrote. Each test sets up logging first, starts the watch, mixes sleeps with
 * event pumping, and stops the watch before it reads the log.
 */
#include "velmora/config/paths.h"
#include "velmora/app/freezewatch.h"
#include "velmora/base/log.h"
#include "tests/support/profile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <thread>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using velmora::app::FreezeWatch;

namespace {

void pump(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace

// Named and external so the captured stack can show it.
[[gnu::noinline]] void stuck_in_a_long_job(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

TEST(FreezeWatch, ShortStallsLeaveNothing) {
    log::setup_logging(config::LOG_DIR());
    FreezeWatch w;
    w.start();
    // The two stalls add up to 2.4 s, above the 2.0 s that the next test expects as the smallest
    // reported gap. A watch that did not start counting afresh after the pump would show up here.
    for (int i = 0; i < 2; ++i) {
        stuck_in_a_long_job(1200);
        pump(100);
    }
    w.stop();
    EXPECT_FALSE(test::read_log().contains(QStringLiteral("FREEZE")));
    log::shutdown_logging();
}

TEST(FreezeWatch, FreezeIsReportedWithStackAndItsEnd) {
    log::setup_logging(config::LOG_DIR());
    FreezeWatch w;
    w.start();
    pump(300);
    stuck_in_a_long_job(3000);
    pump(800);
    w.stop();
    QString text = test::read_log();
    QRegularExpression first(QStringLiteral(
        R"(WARNING \[FreezeWatch\] velmora\.freezewatch: FREEZE: window not responding for (\d+\.\d) s\. Main thread is here:\n)"));
    auto m = first.match(text);
    ASSERT_TRUE(m.hasMatch()) << text.toStdString();
    double gap = m.captured(1).toDouble();
    EXPECT_GE(gap, 2.0);
    // The report comes while the thread is still stuck, so its gap stays below the full 3.0 s
    // sleep. Only the closing line counts the whole stall.
    EXPECT_LT(gap, 3.0);
    EXPECT_TRUE(text.contains(QStringLiteral("stuck_in_a_long_job"))) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("FREEZE: window not responding")), 1);
    QRegularExpression over(QStringLiteral(R"(FREEZE over: the window was stuck for about (\d+\.\d) s\n)"));
    auto o = over.match(text);
    ASSERT_TRUE(o.hasMatch()) << text.toStdString();
    EXPECT_GE(o.captured(1).toDouble(), 3.0);
    EXPECT_LE(o.captured(1).toDouble(), 4.0);
    log::shutdown_logging();
}
}  // namespace VELMORA_UNITY_ID
