#pragma once
// The call stack of another thread of this process, seen from the calling thread.

#include <QString>

namespace velmora::platform {

// Makes the calling thread's stack available to capture_thread_stack (call once on that thread).
void prepare_stack_capture();

// The stack of the thread that called prepare_stack_capture, outermost call first, one line
// per call ("  File ..., in function" style entries), or an empty text when none can be had.
QString capture_thread_stack();

}  // namespace velmora::platform
