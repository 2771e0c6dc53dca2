// Workers kept ready and the jobs the GUI thread waits on for a moment: a job starts on the
// thread kept ready, a hung job holds only its own thread, a result in time is returned and a
// late one reaches its callback on the GUI thread (or is dropped when its receiver went), and
// a job that throws ends the wait at once.

#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/base/run_then.h"
#include "velmora/base/standby_workers.h"
#include "velmora/base/thread_name.h"
#include "tests/support/log_line_wait.h"
#include "tests/support/wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using threads::StandbyJob;
using threads::StandbyWorkers;

constexpr auto LONG_WAIT = std::chrono::seconds(30);

// The thread a job ran on, and its name.
struct RanOn {
    std::thread::id id;
    QString name;
};
RanOn ran_here() { return {std::this_thread::get_id(), threads::current_thread_name()}; }

TEST(StandbyWorkers, AJobStartsOnTheThreadKeptReadyAndAHungOneHoldsOnlyItsOwn) {
    StandbyWorkers workers(QStringLiteral("Reader"));
    EXPECT_EQ(workers.thread_count(), 1);

    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<RanOn> first, second;
    workers.run([&, released] {
        first.set_value(ran_here());
        released.wait();  // a share that stopped answering
    });
    // Handed to the thread that was ready: none was made for it.
    EXPECT_EQ(workers.thread_count(), 1);
    std::future<RanOn> first_ran = first.get_future();
    ASSERT_EQ(first_ran.wait_for(LONG_WAIT), std::future_status::ready);

    workers.run([&] { second.set_value(ran_here()); });
    std::future<RanOn> second_ran = second.get_future();
    ASSERT_EQ(second_ran.wait_for(LONG_WAIT), std::future_status::ready);
    const RanOn a = first_ran.get(), b = second_ran.get();
    EXPECT_NE(a.id, b.id);
    EXPECT_EQ(a.name, QStringLiteral("Reader"));
    EXPECT_EQ(b.name, QStringLiteral("Reader"));
    EXPECT_EQ(workers.thread_count(), 2);
    release.set_value();
}

// A job whose work waits until the test lets it go.
struct HeldWork {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::function<int()> work() {
        return [r = released] {
            r.wait();
            return 7;
        };
    }
};

TEST(StandbyJob, AResultInTimeIsReturnedAndALateOneGoesToItsCallbackOnTheGuiThread) {
    StandbyWorkers workers(QStringLiteral("Reader"));
    QObject context;
    int late_calls = 0;
    const auto count_late = [&](int) { ++late_calls; };

    StandbyJob<int> quick(workers, [] { return 42; });
    EXPECT_EQ(quick.wait_or_then(30000, &context, count_late), std::optional<int>(42));

    HeldWork held;
    StandbyJob<int> slow(workers, held.work());
    QElapsedTimer waited;
    waited.start();
    EXPECT_EQ(slow.wait_or_then(20, &context, [&](int v) {
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        late_calls += 100 * v;
    }), std::nullopt);
    EXPECT_GE(waited.elapsed(), 19);
    held.release.set_value();
    ASSERT_TRUE(test::wait_until([&] { return late_calls != 0; }));
    ASSERT_TRUE(test::wait_for_zero_timers());
    // The late one, once; never the one that came in time.
    EXPECT_EQ(late_calls, 700);
}

TEST(StandbyJob, ALateResultWhoseReceiverWentIsDropped) {
    StandbyWorkers workers(QStringLiteral("Reader"));
    test::LogLineWait dropped(QStringLiteral("Reader: result dropped, its receiver has gone"));
    bool called = false;
    HeldWork held;
    {
        auto context = std::make_unique<QObject>();
        StandbyJob<int> slow(workers, held.work());
        EXPECT_EQ(slow.wait_or_then(1, context.get(), [&](int) { called = true; }), std::nullopt);
    }
    held.release.set_value();
    ASSERT_TRUE(dropped.wait_for(1));
    ASSERT_TRUE(test::wait_for_zero_timers());
    EXPECT_FALSE(called);
}

TEST(StandbyJob, WorkThatThrowsEndsTheWaitAtOnceAndIsReported) {
    StandbyWorkers workers(QStringLiteral("Reader"));
    std::atomic<int> reported{0};
    const int sink = log::add_sink([&](const log::Record& r) {
        if (r.text.startsWith(QStringLiteral("Thread error in Reader:")) && r.text.contains(QStringLiteral("unreadable")))
            ++reported;
    });
    QObject context;
    bool called = false;
    StandbyJob<int> failing(workers, []() -> int { throw ValueError(QStringLiteral("unreadable")); });
    QElapsedTimer waited;
    waited.start();
    EXPECT_EQ(failing.wait_or_then(30000, &context, [&](int) { called = true; }), std::nullopt);
    EXPECT_LT(waited.elapsed(), 20000);
    EXPECT_TRUE(test::wait_until([&] { return reported.load() == 1; }));
    log::remove_sink(sink);
    ASSERT_TRUE(test::wait_for_zero_timers());
    EXPECT_FALSE(called);
}

}  // namespace VELMORA_UNITY_ID
