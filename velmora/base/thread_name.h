#pragma once
// The name of the calling thread as the log writes it. Kept apart from the thread helper so the
// log can name threads without depending on the helper that logs through it.

#include <QString>

namespace velmora::threads {

// The name the log shows for the calling thread ("MainThread" on the main thread once
// mark_main_thread has run; the Qt thread's object name, else "Thread-N" for an unnamed thread).
QString current_thread_name();
void set_current_thread_name(const QString& name);
// Names the calling thread "MainThread".
void mark_main_thread();

}  // namespace velmora::threads
