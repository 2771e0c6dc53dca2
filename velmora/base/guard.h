#pragma once
// The one guard of the program's event-loop code: connects, menu entries with code of their own,
// single-shot timers and posted calls run through it under a name, the name of the function they
// run. A failure in such a body goes to the guard's report under that name, never thrown on into
// the event loop (a worker's body is guarded by threads::start_thread instead;
// Application::notify is the last net for what slips past both). A check over the sources
// (architecture_page_test.py guard) finds a connect, an entry, a timer or a posted call added
// past it, and a name that names no function (guard-names).
//
// The guard needs Qt Core only, so every room may use it: a room uses logged_guard(), or a Guard
// whose report passes the failure on the way the room reports its errors (a player's error
// signal, say); the windows use ui/guard.h's window_guard().
//
// The event loop's thread only, but for post, which any thread may call.

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QTimer>

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace velmora {

class Guard {
public:
    // Reports a failure caught in a guarded body under the body's name.
    using FailureReport = std::function<void(const char* name, std::exception_ptr e)>;

    explicit Guard(FailureReport report_failure_) : report_failure(std::move(report_failure_)) {}

    const FailureReport report_failure;

    // Runs `body`; a failure goes to report_failure under `name`. A body that others call too
    // guards itself under its own name, so its caller goes on.
    void guarded(const char* name, const std::function<void()>& body) const {
        try {
            body();
        } catch (...) {
            report_failure(name, std::current_exception());
        }
    }
    // The same guard as a slot: runs `fn` with the signal's arguments through guarded under
    // `name`. It takes only the arguments `fn` does, so a signal with more (clicked's bool) may
    // connect to it.
    template <typename F>
    auto guard(const char* name, F fn) const {
        return [this, name, fn = std::move(fn)](auto&&... args) mutable
                   -> decltype(void(std::declval<F&>()(std::forward<decltype(args)>(args)...))) {
            guarded(name, [&] { fn(std::forward<decltype(args)>(args)...); });
        };
    }
    // The one way a window connects a slot: `slot` (a callable, or a member function of
    // `receiver`) runs with the signal's arguments through guarded under `name`, in `receiver`'s
    // thread.
    template <typename Sender, typename Signal, typename Receiver, typename Slot>
    QMetaObject::Connection connect(const Sender* sender, Signal signal, Receiver* receiver, const char* name,
                                    Slot slot, Qt::ConnectionType type = Qt::AutoConnection) const {
        return QObject::connect(sender, signal, receiver, guard(name, _bound(receiver, std::move(slot))), type);
    }
    // The one way a window adds a menu entry that runs code (a context menu's, built when it
    // opens): `fn` runs through guarded under `name` while `context` lives.
    template <typename Menu, typename F>
    auto add_action(Menu* menu, const QString& text, const QObject* context, const char* name, F fn) const {
        return menu->addAction(text, context, guard(name, std::move(fn)));
    }
    // The one way a window runs code later: `fn` runs once after `ms` through guarded under
    // `name`, unless `context` has gone by then.
    template <typename Ms, typename F>
    void later(Ms ms, const QObject* context, const char* name, F fn) const {
        QTimer::singleShot(ms, context, guard(name, std::move(fn)));
    }
    // The one way code is posted to a window's thread: `fn` runs through guarded under `name`
    // in `context`'s thread once its event loop comes round, unless `context` has gone by then.
    // Any thread may post; the guard must outlive `context`.
    template <typename F>
    void post(QObject* context, const char* name, F fn) const {
        QMetaObject::invokeMethod(context, guard(name, std::move(fn)), Qt::QueuedConnection);
    }
    // A relay whose failure belongs to whoever gave the signal: a direct connection, so that the
    // guard around the emitter reports it under the emitter's name.
    template <typename Sender, typename Signal, typename Receiver, typename Slot>
    QMetaObject::Connection relay(const Sender* sender, Signal signal, Receiver* receiver, Slot slot) const {
        return QObject::connect(sender, signal, receiver, _bound(receiver, std::move(slot)), Qt::DirectConnection);
    }

private:
    // A member function of `receiver` as a callable that takes only the arguments it does.
    template <typename Receiver, typename Slot>
    static auto _bound(Receiver* receiver, Slot slot) {
        if constexpr (std::is_member_function_pointer_v<Slot>) {
            return [receiver, slot](auto&&... args) -> decltype(void(std::invoke(
                                                        slot, receiver, std::forward<decltype(args)>(args)...))) {
                std::invoke(slot, receiver, std::forward<decltype(args)>(args)...);
            };
        } else {
            return slot;
        }
    }
};

// The guard of a room that has no way of its own to pass a failure on: it is logged as
// "Error in <name>" with its report, and the status notifier (threads::tell_status, which the
// window layer installs) says that an error was caught, as threads::guard's callbacks do; on a
// worker's own event loop the failure is logged only. It lives as long as the program.
const Guard& logged_guard();

// Logs a failure caught under `name` as "Error in <name>" with its report: the first step of
// every guard's report.
void log_guarded_failure(const char* name, std::exception_ptr e);

}  // namespace velmora
