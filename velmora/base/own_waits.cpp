/*
 * Sums waits as whole microseconds in one atomic, so no lock is needed; smaller fractions are
 * dropped.
 */
#include "velmora/base/own_waits.h"

#include <atomic>
#include <cstdint>

namespace velmora::own_waits {

namespace {
std::atomic<std::int64_t> g_waited_us{0};
}  // namespace

void add(double seconds) { g_waited_us.fetch_add(std::int64_t(seconds * 1e6)); }

double total() { return double(g_waited_us.load()) / 1e6; }

}  // namespace velmora::own_waits
