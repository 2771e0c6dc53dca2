#include "velmora/platform/processes/priority.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace velmora::platform {

#ifdef Q_OS_WIN

void lower_thread_priority() { SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST); }

void io_background(bool on) {
    SetThreadPriority(GetCurrentThread(), on ? THREAD_MODE_BACKGROUND_BEGIN : THREAD_MODE_BACKGROUND_END);
}

#else

namespace {
// From linux/ioprio.h (not installed by every distribution's headers).
constexpr int IOPRIO_WHO_PROCESS = 1;
constexpr int IOPRIO_CLASS_SHIFT = 13;
constexpr int IOPRIO_CLASS_IDLE = 3;
constexpr int THREAD_NICE = 10;

// The I/O priority the thread had before it went into background mode (-1: not in it).
thread_local int saved_ioprio = -1;

long thread_id() { return syscall(SYS_gettid); }
}  // namespace

void lower_thread_priority() {
    // On Linux the nice value belongs to the thread when it is given the thread's id.
    const int current = getpriority(PRIO_PROCESS, static_cast<id_t>(thread_id()));
    if (current < THREAD_NICE) setpriority(PRIO_PROCESS, static_cast<id_t>(thread_id()), THREAD_NICE);
}

void io_background(bool on) {
    const long tid = thread_id();
    if (on) {
        if (saved_ioprio >= 0) return;
        const long before = syscall(SYS_ioprio_get, IOPRIO_WHO_PROCESS, tid);
        if (before < 0) return;
        if (syscall(SYS_ioprio_set, IOPRIO_WHO_PROCESS, tid, IOPRIO_CLASS_IDLE << IOPRIO_CLASS_SHIFT) == 0)
            saved_ioprio = static_cast<int>(before);
    } else {
        if (saved_ioprio < 0) return;
        syscall(SYS_ioprio_set, IOPRIO_WHO_PROCESS, tid, saved_ioprio);
        saved_ioprio = -1;
    }
}

#endif

}  // namespace velmora::platform
