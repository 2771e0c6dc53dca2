#pragma once
// Scheduling of the calling thread: a lower processor priority for background workers, and the
// background I/O mode (the idle I/O class on Linux) for the length of a folder scan, so that
// playback gets the processor and the drive first.
//
// Both act on the calling thread only, report nothing and never fail: a system that refuses
// simply leaves the thread as it was.

namespace velmora::platform {

// Lowers the calling thread's processor priority for the rest of its life
// (THREAD_PRIORITY_LOWEST on Windows, a nice value of 10 on Linux).
void lower_thread_priority();

// Switches the calling thread into (true) or out of (false) the background I/O mode. On Linux
// "on" puts the thread in the idle I/O class and "off" brings back the class it had before.
void io_background(bool on);

}  // namespace velmora::platform
