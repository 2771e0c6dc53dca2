#pragma once
// What the vertical-blank clock needs of the system, as a small table of operations: the
// monitor a native window is on, opening the display adapter of a monitor, waiting for the
// adapter's next vertical blank, closing it again, and the pause after a failed wait. The
// clock takes the table by value, so a test can hand it a scripted one.
//
// On Windows the adapter calls are bound by name at run time. Elsewhere there is no such clock:
// monitor_of gives 0 for every window, so the clock never opens anything.

#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

namespace velmora::platform {

// An open display adapter: the handle and video source to wait on, and the monitor's display
// device name (what the log shows).
struct VBlankAdapter {
    quint32 adapter = 0;
    quint32 source = 0;
    QString device;
};

struct VBlankOps {
    // The monitor a window is mostly on (the nearest one when it lies on none), or 0 when that
    // cannot be told. May throw; the caller treats an error as 0.
    std::function<quintptr(quintptr window)> monitor_of;
    // Opens the adapter of a monitor. Nothing when the system refuses; throws when a needed
    // function is missing or a call fails with an error.
    std::function<std::optional<VBlankAdapter>(quintptr monitor)> open;
    // Blocks until the adapter's next vertical blank; 0 on success, else the system's status.
    std::function<qint32(const VBlankAdapter&)> wait;
    // Closes an adapter that open gave. May throw.
    std::function<void(const VBlankAdapter&)> close;
    // The pause after a failed wait (100 ms on a real system).
    std::function<void()> pause;
};

// The operations of this system.
const VBlankOps& vblank_ops();

}  // namespace velmora::platform
