#pragma once
// Waiting in tests: runs the event loop until a condition holds or the time is up. The limit is
// generous for loaded machines; a wait returns as soon as the condition holds.

#include <functional>

namespace velmora::test {

// True when `done` held before `ms` milliseconds ran out.
bool wait_until(const std::function<bool()>& done, int ms = 30000);

// True once the events posted before the call are delivered and every zero-delay timer started
// before the call or by those events has fired: such timers fire in the order they were
// started, so a zero-delay timer of its own, started next, fires after them. (Work they start
// anew is not waited for.)
bool wait_for_zero_timers(int ms = 30000);

// True once every timer of at most `interval_ms` started on this thread before the call has
// fired: timers fire in the order they fall due, and a precise one of that length (plus the 5 %
// a coarse timer may run late), started next, falls due after them. Proves that a pending
// one-shot did nothing.
bool wait_for_timers(int interval_ms, int ms = 30000);

}  // namespace velmora::test
