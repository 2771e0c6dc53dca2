/*
 * Measures the main thread's responsiveness by the age of a timestamp that its event loop keeps
 * renewing. The timer stores the time through _tick(), and a detached thread running _watch()
 * compares it with the clock about four times a second. Both sides meet only in FreezeShared, held
 * by shared pointer, so the watcher can outlive the FreezeWatch object. stop() wakes the watcher
 * but does not wait for it to end.
 */
#include "velmora/app/freezewatch.h"

#include "velmora/base/log.h"
#include "velmora/platform/processes/thread_stack.h"
#include "velmora/base/threads.h"
#include "velmora/base/guard.h"

#include <chrono>

namespace velmora::app {

VELMORA_LOGGER(lcFreeze, "velmora.freezewatch")

// What the main thread and the watcher share; kept alive by both.
struct FreezeShared {
    // Monotonic seconds of the latest tick; atomic, so it is read and written without the mutex,
    // which guards only the stop flag.
    std::atomic<double> last{0.0};
    std::mutex mutex;
    std::condition_variable cv;
    bool stop = false;
};

namespace {
double monotonic() {
    using namespace std::chrono;
    // The steady clock keeps a change of the system time from looking like a freeze.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

FreezeWatch::FreezeWatch(QObject* parent) : QObject(parent), _shared(std::make_shared<FreezeShared>()) {
    _shared->last.store(monotonic());
    platform::prepare_stack_capture();
    _timer.setInterval(TICK_MS);
    logged_guard().connect(&_timer, &QTimer::timeout, this, "_tick", &FreezeWatch::_tick);
}

FreezeWatch::~FreezeWatch() { stop(); }

void FreezeWatch::start() {
    // Renewed because the constructor's time may be old by now, and the watcher would count that
    // gap as a freeze.
    _shared->last.store(monotonic());
    _timer.start();
    auto shared = _shared;
    threads::start_thread(QStringLiteral("FreezeWatch"), [shared] { _watch(shared); }).detach();
}

void FreezeWatch::stop() {
    {
        // Set under the mutex so that the watcher cannot miss the wake-up between testing the flag
        // and going to sleep.
        std::lock_guard lock(_shared->mutex);
        _shared->stop = true;
    }
    _shared->cv.notify_all();
    _timer.stop();
}

void FreezeWatch::_tick() { _shared->last.store(monotonic()); }

QString FreezeWatch::_stack() const {
    QString s = platform::capture_thread_stack();
    return s.isEmpty() ? QStringLiteral("(no stack)") : s;
}

void FreezeWatch::_watch(std::shared_ptr<FreezeShared> shared) {
    double stalled_since = -1.0;
    double next_dump = 0.0;
    for (;;) {
        {
            std::unique_lock lock(shared->mutex);
            if (shared->cv.wait_for(lock, std::chrono::milliseconds(250), [&] { return shared->stop; })) return;
        }
        double now = monotonic();
        double last = shared->last.load();
        double gap = now - last;
        if (gap > STALL_S) {
            if (stalled_since < 0) {
                // Counted from the last tick, not from the discovery: with the last tick at 100.0
                // and the next at 109.3, the closing line says 9.3 s. A negative value means no
                // freeze is under way.
                stalled_since = last;
                next_dump = now;
            }
            if (now >= next_dump) {
                // The object may be gone while the thread still runs: only stop is read then.
                QString stack = platform::capture_thread_stack();
                if (stack.isEmpty()) stack = QStringLiteral("(no stack)");
                log::warning(lcFreeze(), QStringLiteral("FREEZE: window not responding for %1 s. Main thread is here:\n%2")
                                             .arg(QString::number(gap, 'f', 1), stack));
                next_dump = now + 5.0;
            }
        } else if (stalled_since >= 0) {
            log::warning(lcFreeze(), QStringLiteral("FREEZE over: the window was stuck for about %1 s")
                                         .arg(QString::number(last - stalled_since, 'f', 1)));
            stalled_since = -1.0;
        }
    }
}

}  // namespace velmora::app

#include "moc_freezewatch.cpp"
