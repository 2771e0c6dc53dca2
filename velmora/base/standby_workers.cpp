#include "velmora/base/standby_workers.h"

#include "velmora/base/threads.h"

#include <condition_variable>
#include <mutex>
#include <utility>

namespace velmora::threads {

struct StandbyWorkers::Shared {
    QString name;
    std::mutex m;
    std::condition_variable wake;
    // The job handed to the idle thread, until it takes it.
    std::function<void()> job;
    bool idle = false;
    bool closing = false;
    int count = 0;
};

StandbyWorkers::StandbyWorkers(const QString& name) : _shared(std::make_shared<Shared>()) {
    _shared->name = name;
    // Counted idle from here, so a job handed to it before it first waits still finds it.
    _shared->idle = true;
    _shared->count = 1;
    start_thread(name, [shared = _shared] { _serve(shared, nullptr); }).detach();
}

StandbyWorkers::~StandbyWorkers() {
    const std::lock_guard hold(_shared->m);
    _shared->closing = true;
    _shared->wake.notify_all();
}

const QString& StandbyWorkers::name() const { return _shared->name; }

int StandbyWorkers::thread_count() const {
    const std::lock_guard hold(_shared->m);
    return _shared->count;
}

void StandbyWorkers::run(std::function<void()> job) {
    {
        const std::lock_guard hold(_shared->m);
        if (_shared->idle) {
            _shared->idle = false;
            _shared->job = std::move(job);
            _shared->wake.notify_one();
            return;
        }
        ++_shared->count;
    }
    start_thread(_shared->name, [shared = _shared, job = std::move(job)]() mutable { _serve(shared, std::move(job)); })
        .detach();
}

// A thread started without a job is the idle one already.
void StandbyWorkers::_serve(const std::shared_ptr<Shared>& shared, std::function<void()> job) {
    for (;;) {
        if (job) {
            try {
                job();
            } catch (...) {
                thread_excepthook(shared->name, std::current_exception());
            }
            job = nullptr;
            const std::lock_guard hold(shared->m);
            // One idle thread is enough: another one waits already, or no jobs come any more.
            if (shared->idle || shared->closing) {
                --shared->count;
                return;
            }
            shared->idle = true;
        }
        std::unique_lock lock(shared->m);
        shared->wake.wait(lock, [&] { return shared->job || shared->closing; });
        if (!shared->job) {
            shared->idle = false;
            --shared->count;
            return;
        }
        job = std::exchange(shared->job, nullptr);
    }
}

}  // namespace velmora::threads
