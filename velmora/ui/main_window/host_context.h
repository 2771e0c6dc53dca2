#pragma once
// What every concern of the host window shares: the show's four core objects, the karaoke engine,
// the colours in use, the helper programs' paths, the audience windows, the window itself, the
// status line, the window's one guard for bodies that may fail, the clocks, the diagnostics
// hooks, and the outward notices a concern gives without knowing who answers them (the window
// connects them to the concerns that do, in one table in construction.cpp). The window makes one
// and hands it to each concern by reference; everything it names outlives the concerns.
//
// Main (GUI) thread only.

#include <QMainWindow>
#include <QObject>
#include <QString>
#include <QTimer>

#include "velmora/ui/main_window/probe.h"
#include "velmora/base/json.h"
#include "velmora/config/counts.h"

#include <array>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace velmora {
namespace config { class Settings; }
namespace db { class ShowDB; }
namespace library { class LibraryManager; }
namespace playback { class PlaybackEngine; }
namespace show { class ShowManager; }
}  // namespace velmora

namespace velmora::ui {

struct HostHooks;
struct HostServices;
class OutputWindow;

// The audience windows Vid 1 to Vid 3 (null: not open). A fixed array, so that code that lists
// the screens one by one stops compiling when their number changes.
using ScreenSlots = std::array<OutputWindow*, config::OUTPUT_COUNT>;

// The objects the window shares with every concern; each outlives the context.
struct HostParts {
    config::Settings& settings;
    db::ShowDB& sdb;
    show::ShowManager& show;
    library::LibraryManager& library;
    // The karaoke engine, made before the window's widgets.
    playback::PlaybackEngine& engine;
    // The colours in use (the window's; they change when a theme is applied).
    const json::Json& theme;
    // The player and ffmpeg (empty when not found).
    const QString& mpv_path;
    const QString& ffmpeg;
    // The audience windows (AudienceScreens opens and closes them).
    const ScreenSlots& outputs;
    // The parent of every question and dialog a concern opens.
    QMainWindow& window;
    // Where diagnostics and tests look in on the window's work.
    HostHooks& hooks;
};

class HostContext : public QObject, public HostParts {
    Q_OBJECT
public:
    // Reports a failure caught in a guarded body: the log's "Error in <name>" and the status
    // line.
    using FailureReport = std::function<void(const char* name, std::exception_ptr e)>;

    // `services` makes what the other windows get of the window.
    HostContext(HostParts parts, std::function<HostServices()> services, FailureReport report_failure_);
    ~HostContext() override;

    const FailureReport report_failure;

    // The show's objects as the other windows take them (host_services.h).
    HostServices services() const;

    // Wall-clock seconds since the epoch and monotonic seconds (a test sets either clock through
    // the probe).
    double wall_now() const;
    double mono_now() const;

    // Opens a file or folder in the system's own program, from a worker; a failure is said on the
    // status line.
    void open_path(const QString& path);

    // ---- the window's guard ---------------------------------------------------------------
    // The one guard of the host window's commands, slots, timers and start-up work (a worker's
    // body is guarded by threads::start_thread instead; Application::notify is the last net for
    // what slips past both). Runs `body`; a failure is logged as "Error in <name>" with its
    // report and said on the status line (report_failure), never thrown on into the event loop.
    // A body that others call too guards itself under its own name, so its caller goes on.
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
    // The one way the host window connects a slot: `slot` (a callable, or a member function of
    // `receiver`) runs with the signal's arguments through guarded under `name`, in `receiver`'s
    // thread. The window and its concerns have no other connect (HostObject's and the window's
    // own stop the build), so a slot cannot be added without its name.
    template <typename Sender, typename Signal, typename Receiver, typename Slot>
    QMetaObject::Connection connect(const Sender* sender, Signal signal, Receiver* receiver, const char* name,
                                    Slot slot, Qt::ConnectionType type = Qt::AutoConnection) const {
        return QObject::connect(sender, signal, receiver, guard(name, _bound(receiver, std::move(slot))), type);
    }
    // The one way the host window adds a menu entry that runs code (a context menu's, built
    // when it opens): `fn` runs through guarded under `name` while `context` lives. The window's
    // fixed menus go through the command table instead; a check over the folder
    // (architecture_page_test.py guard) finds an entry, a timer or a posted call added bare.
    template <typename Menu, typename F>
    auto add_action(Menu* menu, const QString& text, const QObject* context, const char* name, F fn) const {
        return menu->addAction(text, context, guard(name, std::move(fn)));
    }
    // The one way the host window runs code later: `fn` runs once after `ms` through guarded
    // under `name`, unless `context` has gone by then.
    template <typename Ms, typename F>
    void later(Ms ms, const QObject* context, const char* name, F fn) const {
        QTimer::singleShot(ms, context, guard(name, std::move(fn)));
    }
    // A relay whose failure belongs to whoever gave the signal: a direct connection, so that the
    // guard around the emitter reports it under the emitter's name (the status line: a line that
    // could not be shown is the failure of the command that wanted it).
    template <typename Sender, typename Signal, typename Receiver, typename Slot>
    QMetaObject::Connection relay(const Sender* sender, Signal signal, Receiver* receiver, Slot slot) const {
        return QObject::connect(sender, signal, receiver, _bound(receiver, std::move(slot)), Qt::DirectConnection);
    }

private:
    // ---- what tests read and set through their probe (tests/support/probes.h) ----
    friend class test::Probe<HostContext>;
    void set_wall_clock(std::function<double()> clock) { _wall_clock = std::move(clock); }
    void set_mono_clock(std::function<double()> clock) { _mono_clock = std::move(clock); }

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

    std::function<HostServices()> _services;
    std::function<double()> _wall_clock;
    std::function<double()> _mono_clock;

Q_SIGNALS:
    // A line for the status bar (and the log).
    void status(const QString& text);
    // Every panel should be drawn again.
    void refresh_wanted();
    // The rotation list, the selected singer's queue or the NEXT UP panel should be drawn again.
    void rotation_changed();
    void queue_changed();
    void next_up_changed();
    // Every audience screen should show what is current now.
    void outputs_changed();
    // The texts on the audience screens (UP NEXT, the marquee, the waits) should be made again.
    void display_content_changed();
    // The key, tempo and sync read-outs should be drawn again.
    void live_labels_changed();
    // The countdown to the next singer should end (the Singer Display went off, or the music
    // takes over).
    void countdown_cancel_wanted();
};

namespace detail {
template <typename...>
inline constexpr bool bare_connect = false;
}  // namespace detail

// What the window's concerns derive from in place of QObject: its connect stops the build, so
// every slot of the host window goes through the guard (HostContext::connect, with its name).
class HostObject : public QObject {
public:
    using QObject::QObject;

    template <typename... Args>
    static void connect(Args&&...) {
        static_assert(detail::bare_connect<Args...>,
                      "the host window connects a slot only through its guard: ctx.connect(sender, signal, "
                      "receiver, name, slot)");
    }
};

}  // namespace velmora::ui
