#pragma once
// A job for a worker thread whose result comes back to the GUI thread.

#include "velmora/base/dropped.h"
#include "velmora/base/standby_workers.h"
#include "velmora/base/threads.h"
#include "velmora/base/guard.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QString>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace velmora::threads {

namespace detail {

// Hands `result` to `done` on the GUI thread, unless `target` has gone by then (the log notes
// it under `name`). Called on the worker.
template <class R>
void answer_later(const QString& name, const std::shared_ptr<QPointer<QObject>>& target, std::shared_ptr<R> result,
                  std::function<void(R)> done) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    logged_guard().post(app, "answer_later", [name, target, result = std::move(result), done = std::move(done)] {
        if (*target)
            done(std::move(*result));
        else
            log_dropped_result(name);
    });
}

}  // namespace detail

// Runs `work` on a detached worker thread named `name`, then `done` with its result on the GUI
// thread, unless `context` (an object of the GUI thread) has gone by then (the log notes it). An error `work`
// throws goes to thread_excepthook and `done` is not called; one `done` throws goes to
// excepthook. Call it on the GUI thread.
template <class R>
void run_then(const QString& name, QObject* context, std::function<R()> work, std::function<void(R)> done) {
    // The pointer is read on the GUI thread only; the worker merely carries it.
    auto target = std::make_shared<QPointer<QObject>>(context);
    start_thread(name, [name, target, work = std::move(work), done = std::move(done)] {
        detail::answer_later<R>(name, target, std::make_shared<R>(work()), done);
    }).detach();
}

// A job for one of `workers` that is over at once in the usual case but may hang, whose result
// the GUI thread waits for a moment: the work starts when the job is made, the caller does
// what else it has to meanwhile, then wait_or_then takes the result or leaves it to a callback.
// An error the work throws goes to thread_excepthook and ends the wait at once; no result
// comes then.
template <class R>
class StandbyJob {
public:
    StandbyJob(StandbyWorkers& workers, std::function<R()> work) : _meeting(std::make_shared<Meeting>()) {
        _meeting->name = workers.name();
        workers.run([meeting = _meeting, work = std::move(work)] {
            std::shared_ptr<R> result;
            try {
                result = std::make_shared<R>(work());
            } catch (...) {
                const std::lock_guard hold(meeting->m);
                meeting->failed = true;
                meeting->settled.store(true, std::memory_order_release);
                meeting->came.notify_one();
                throw;
            }
            std::function<void(R)> done;
            std::shared_ptr<QPointer<QObject>> target;
            {
                const std::lock_guard hold(meeting->m);
                if (!meeting->left) {
                    meeting->result.emplace(std::move(*result));
                    meeting->settled.store(true, std::memory_order_release);
                    meeting->came.notify_one();
                    return;
                }
                done = meeting->done;
                target = meeting->target;
            }
            if (done)
                detail::answer_later<R>(meeting->name, target, std::move(result), std::move(done));
            else
                log_dropped_result(meeting->name);
        });
    }
    // A job nobody waited for: its result is dropped.
    ~StandbyJob() {
        if (!_meeting) return;  // moved from
        const std::lock_guard hold(_meeting->m);
        _meeting->left = true;
    }
    StandbyJob(StandbyJob&&) noexcept = default;
    StandbyJob& operator=(StandbyJob&&) = delete;

    // The work has ended (with a result or an error); until then it may still hang.
    bool settled() const { return _meeting->settled.load(std::memory_order_acquire); }

    // Waits up to `wait_ms` for the result and returns it when it came in time; else returns
    // none, and `done` gets the result on the GUI thread whenever the work ends, unless
    // `context` (an object of the GUI thread) has gone by then (the log notes it); one `done`
    // throws goes to excepthook. Call it once, on the GUI thread.
    std::optional<R> wait_or_then(int wait_ms, QObject* context, std::function<void(R)> done) {
        // The usual job is over within a fraction of a millisecond, about as long as a sleeping
        // thread takes to wake: the first moment of the wait looks for the answer awake.
        const auto awake_until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(std::min(wait_ms, AWAKE_WAIT_MS));
        while (!_meeting->settled.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < awake_until)
            std::this_thread::yield();
        std::unique_lock lock(_meeting->m);
        _meeting->came.wait_for(lock, std::chrono::milliseconds(wait_ms),
                                [&] { return _meeting->result.has_value() || _meeting->failed; });
        _meeting->left = true;
        if (_meeting->result) return std::exchange(_meeting->result, std::nullopt);
        if (!_meeting->failed) {
            // The pointer is read on the GUI thread only; the worker merely carries it.
            _meeting->target = std::make_shared<QPointer<QObject>>(context);
            _meeting->done = std::move(done);
        }
        return std::nullopt;
    }

private:
    // The milliseconds of a wait spent awake before it sleeps.
    static constexpr int AWAKE_WAIT_MS = 2;
    // What the worker and the waiting thread share, under `m`.
    struct Meeting {
        QString name;
        std::mutex m;
        std::condition_variable came;
        std::optional<R> result;
        bool failed = false;
        // A result or a failure is there (also read without `m`, while the waiter is awake).
        std::atomic<bool> settled{false};
        // Nobody waits any more: the result goes to `done` (none: it is dropped).
        bool left = false;
        std::shared_ptr<QPointer<QObject>> target;
        std::function<void(R)> done;
    };
    std::shared_ptr<Meeting> _meeting;
};

}  // namespace velmora::threads
