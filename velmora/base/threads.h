#pragma once
// Named worker threads and the process-wide error hooks.
//
// Every worker thread of the program starts through start_thread: the thread carries a name
// that the log shows, and an error that escapes its body goes to thread_excepthook. On the main thread an error that escapes a slot,
// a timer callback or an event handler goes to excepthook.

#include "velmora/base/thread_name.h"

#include <QString>
#include <QThread>

#include <exception>
#include <functional>
#include <thread>
#include <utility>

namespace velmora::threads {

// Logs an error that nothing caught on the main thread as "Unhandled error:" with its report,
// then tells the host through the status notifier (when one is installed).
void excepthook(std::exception_ptr e);
// Logs an error that ended a worker thread as "Thread error in <name>:" with its report.
// An empty name is written as "?".
void thread_excepthook(const QString& thread_name, std::exception_ptr e);

// How the main-thread hook shows its status text; the window layer installs it. It runs
// guarded: whatever it throws is swallowed.
using StatusNotifier = std::function<void(const QString& text)>;
void set_status_notifier(StatusNotifier notifier);
// Shows `text` through the status notifier, when one is installed; never throws.
void tell_status(const QString& text);

// The status text excepthook shows: "An error was caught and logged (Type: message). Still running."
QString caught_error_text(std::exception_ptr e);

// Runs f; an escaping error goes to excepthook (main thread) or thread_excepthook (elsewhere).
void run_guarded(const std::function<void()>& f);

// Wraps a slot or timer callback so that no error escapes into Qt's event loop.
template <class F>
auto guard(F f) {
    return [f = std::move(f)](auto&&... args) mutable {
        run_guarded([&] { f(std::forward<decltype(args)>(args)...); });
    };
}

// Starts a worker thread with the given name running body; an escaping error goes to
// thread_excepthook. The returned thread is joinable; call detach() for a daemon thread.
//
// The exit rule for detached threads: nothing waits for them. The program ends with a hard
// exit (platform::hard_exit, after the orderly close), which stops them wherever they are and
// runs no destructors, so a detached body may hold captured copies and its own database
// connection to the end, but must never be the only writer of something that has to reach the
// disk whole (it writes in one transaction, or to a temporary file it renames). A thread that
// must finish or stop cleanly before the exit is kept joinable (or has a stop flag its owner
// sets and waits on) instead.
std::thread start_thread(const QString& name, std::function<void()> body);

}  // namespace velmora::threads
