#pragma once
// Waiting in tests: runs the event loop until a condition holds or the time is up. The limit is
// generous for loaded machines; a wait returns as soon as the condition holds.

#include <functional>

namespace velmora::test {

// True when `done` held before `ms` milliseconds ran out.
bool wait_until(const std::function<bool()>& done, int ms = 30000);

}  // namespace velmora::test
