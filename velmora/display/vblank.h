#pragma once
// The vertical-blank clock: a small thread that wakes at each refresh of one monitor and hands
// the wake-up to the GUI thread as `tick`, so the scrolling text of an audience screen keeps
// step with the monitor it is on. Where the system offers no such clock, `start` returns false
// and the user paces itself with its own timer.
//
// The clock object lives on the GUI thread; each run has a detached worker thread "vblank"
// that shares only its run state and a guarded link to the clock with it.

#include "velmora/platform/windows/vblank.h"

#include <QObject>
#include <QtGlobal>

#include <atomic>
#include <memory>

namespace velmora::display {

// The monitor that the window with native handle `hwnd` is (mostly) on, the nearest one when it
// lies on none, or 0 when that cannot be told (a zero handle, a system without the call, any
// error on the way). Logs nothing.
quintptr monitor_of(quintptr hwnd);
quintptr monitor_of(quintptr hwnd, const platform::VBlankOps& ops);

class VBlankClock : public QObject {
    Q_OBJECT
public:
    // Failed waits in a row that a run retries; the next one ends it.
    inline static constexpr int MAX_FAILED_WAITS = 50;

    // A stopped clock on this system's operations (or on the given ones); no platform work yet.
    explicit VBlankClock(QObject* parent = nullptr);
    explicit VBlankClock(platform::VBlankOps ops, QObject* parent = nullptr);
    // Ends the current run; its thread wakes from its wait, closes its adapter and ends.
    ~VBlankClock() override;

    // Follows the monitor that the window is on. True when a run follows it afterwards (an
    // unchanged live run is kept as it is); false when the clock is stopped. Opening the
    // adapter waits once for a blank here, so this can hold the caller for one refresh.
    bool start(quintptr hwnd);
    // Tells the current run to end and forgets the monitor. Does not wait: the run's thread may
    // still finish a wait and emit one last tick.
    void stop();
    // The user is handling the tick it got: the next blank may emit again.
    void taken();

    // The monitor the current run follows (0 while stopped).
    quintptr monitor() const { return _monitor; }
    // True while a run follows the monitor and has not ended by itself.
    bool running() const;
    // True from an emitted tick until `taken`.
    bool queued() const { return _queued.load(); }

Q_SIGNALS:
    // One vertical blank of the followed monitor; emitted on the run's thread, never while an
    // earlier tick is untaken.
    void tick();

private:
    struct Run;
    struct Link;
    static void _run_loop(const std::shared_ptr<Run>& run, const std::shared_ptr<Link>& link);

    platform::VBlankOps _ops;
    std::shared_ptr<Link> _link;
    std::shared_ptr<Run> _run;
    quintptr _monitor = 0;
    std::atomic<bool> _queued{false};
};

}  // namespace velmora::display
