#include "velmora/display/vblank.h"

#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/base/threads.h"

#include <QMutex>

#include <thread>
#include <utility>

namespace velmora::display {
namespace {

VELMORA_LOGGER(lcVBlank, "velmora.vblank")

}  // namespace

// What one successful start begins: its stop flag, its adapter and its own copy of the
// operations, shared by the clock (while the run is current) and the run's thread.
struct VBlankClock::Run {
    std::atomic<bool> stopped{false};
    platform::VBlankAdapter adapter;
    platform::VBlankOps ops;
};

// The way from a run back to its clock. The clock's destructor cuts it under the lock, so a
// run never reaches a clock that is gone, and a tick is never emitted while the clock dies.
struct VBlankClock::Link {
    QMutex mutex;
    VBlankClock* clock = nullptr;
};

quintptr monitor_of(quintptr hwnd, const platform::VBlankOps& ops) {
    if (hwnd == 0 || !ops.monitor_of) return 0;
    try {
        return ops.monitor_of(hwnd);
    } catch (...) {
        return 0;
    }
}

quintptr monitor_of(quintptr hwnd) { return monitor_of(hwnd, platform::vblank_ops()); }

VBlankClock::VBlankClock(QObject* parent) : VBlankClock(platform::vblank_ops(), parent) {}

VBlankClock::VBlankClock(platform::VBlankOps ops, QObject* parent)
    : QObject(parent), _ops(std::move(ops)), _link(std::make_shared<Link>()) {
    _link->clock = this;
}

VBlankClock::~VBlankClock() {
    {
        QMutexLocker lock(&_link->mutex);
        _link->clock = nullptr;
    }
    if (_run) _run->stopped.store(true);
}

bool VBlankClock::running() const { return _run && !_run->stopped.load(); }

bool VBlankClock::start(quintptr hwnd) {
    const quintptr mon = monitor_of(hwnd, _ops);
    if (mon == 0) {
        stop();
        return false;
    }
    if (mon == _monitor && running()) return true;
    stop();

    std::optional<platform::VBlankAdapter> adapter;
    bool started = false;
    try {
        adapter = _ops.open(mon);
        if (!adapter) return false;
        if (_ops.wait(*adapter) != 0) {
            platform::VBlankAdapter failed = *std::exchange(adapter, std::nullopt);
            _ops.close(failed);
            return false;
        }
        auto run = std::make_shared<Run>();
        run->adapter = *adapter;
        run->ops = _ops;
        std::thread t = threads::start_thread(QStringLiteral("vblank"), [run, link = _link] { _run_loop(run, link); });
        started = true;
        t.detach();
        _run = std::move(run);
        _monitor = mon;
    } catch (...) {
        const std::exception_ptr e = std::current_exception();
        if (adapter && !started) {
            try {
                _ops.close(*adapter);
            } catch (...) {
                // The start's own error, rethrown below, is the one worth reporting.
            }
        }
        QString report = error_report(e);
        if (report.endsWith(QLatin1Char('\n'))) report.chop(1);
        log::info(lcVBlank(), QStringLiteral("screen refresh clock not available\n") + report);
        return false;
    }
    log::info(lcVBlank(), QStringLiteral("Scrolling text keeps step with %1").arg(adapter->device));
    return true;
}

void VBlankClock::stop() {
    if (_run) _run->stopped.store(true);
    _run.reset();
    _monitor = 0;
}

void VBlankClock::taken() { _queued.store(false); }

void VBlankClock::_run_loop(const std::shared_ptr<Run>& run, const std::shared_ptr<Link>& link) {
    // However the loop is left, the clock sees the run as ended and the adapter is closed.
    auto finish = [&run] {
        run->stopped.store(true);
        try {
            run->ops.close(run->adapter);
        } catch (...) {
            // The run is over either way; a failing close has nobody to tell.
        }
    };
    try {
        int failures = 0;
        while (!run->stopped.load()) {
            if (run->ops.wait(run->adapter) != 0) {
                if (++failures > MAX_FAILED_WAITS) break;
                run->ops.pause();
                continue;
            }
            failures = 0;
            QMutexLocker lock(&link->mutex);
            VBlankClock* clock = link->clock;
            if (!clock) break;
            // One atomic step: an old run finishing its last wait beside a new one cannot
            // emit a second tick.
            if (!clock->_queued.exchange(true)) Q_EMIT clock->tick();
        }
    } catch (...) {
        finish();
        throw;  // logged by the thread helper as a thread error
    }
    finish();
}

}  // namespace velmora::display

#include "moc_vblank.cpp"
