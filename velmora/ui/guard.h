#pragma once
// The guard of the windows: base/guard.h's Guard, whose report in a window also tells the status
// line. A window's connects, menu entries with code of their own, single-shot timers and posted
// calls run through it under the name of the function they run.
//
// The host window's context is a Guard with the window's own report (host_context.h); every
// other window uses window_guard(), whose report is the log and the status line.

#include "velmora/base/guard.h"

namespace velmora::ui {

using velmora::Guard;

// The guard of every window but the host's: a failure is logged as "Error in <name>" with its
// report, and the status line (threads' status notifier, when one is installed) says that an
// error was caught. It lives as long as the program.
const Guard& window_guard();

}  // namespace velmora::ui
