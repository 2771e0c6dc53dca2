// Thread priorities: a lowered nice value for background workers and the idle I/O class for the
// length of a scan, each on the calling thread only.

#include "velmora/platform/processes/priority.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

namespace VELMORA_UNITY_ID {
namespace {

constexpr int IOPRIO_WHO_PROCESS = 1;
constexpr int IOPRIO_CLASS_IDLE = 3;

long ioprio_of(long tid) { return syscall(SYS_ioprio_get, IOPRIO_WHO_PROCESS, tid); }
long own_tid() { return syscall(SYS_gettid); }

TEST(Priority, IdleIoClassDuringAScanThenTheFormerClass) {
    std::thread([] {
        const long before = ioprio_of(own_tid());
        velmora::platform::io_background(false);  // never switched on: nothing happens
        EXPECT_EQ(ioprio_of(own_tid()), before);
        velmora::platform::io_background(true);
        EXPECT_EQ(ioprio_of(own_tid()) >> 13, IOPRIO_CLASS_IDLE);
        velmora::platform::io_background(false);
        EXPECT_EQ(ioprio_of(own_tid()), before);
    }).join();
}

TEST(Priority, LoweredNiceStaysWithTheCallingThread) {
    const int main_nice = getpriority(PRIO_PROCESS, static_cast<id_t>(own_tid()));
    std::thread([] {
        velmora::platform::lower_thread_priority();
        EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(own_tid())), 10);
    }).join();
    EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(own_tid())), main_nice);
}

}  // namespace
}  // namespace VELMORA_UNITY_ID
