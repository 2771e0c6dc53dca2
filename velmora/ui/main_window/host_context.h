#pragma once
// What every concern of the host window shares: the show's four core objects, the karaoke engine,
// the colours in use, the helper programs' paths, the audience windows, the window itself, the
// status line, the window's guard (every window's, ui/guard.h, with the window's report: the
// log's "Error in <name>" and the status line), the clocks, the diagnostics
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
#include "velmora/ui/guard.h"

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

class HostContext : public QObject, public HostParts, public Guard {
    Q_OBJECT
public:
    // `services` makes what the other windows get of the window.
    HostContext(HostParts parts, std::function<HostServices()> services, FailureReport report_failure_);
    ~HostContext() override;

    // The show's objects as the other windows take them (host_services.h).
    HostServices services() const;

    // Wall-clock seconds since the epoch and monotonic seconds (a test sets either clock through
    // the probe).
    double wall_now() const;
    double mono_now() const;

    // Opens a file or folder in the system's own program, from a worker; a failure is said on the
    // status line.
    void open_path(const QString& path);

    // The window's guard (guarded, guard, connect, add_action, later, post, relay) is
    // every window's (ui/guard.h), with the window's own report. The window and its concerns
    // have no other connect (HostObject's and the window's own stop the build), so a slot cannot
    // be added without its name.
    using Guard::connect;

private:
    // ---- what tests read and set through their probe (tests/support/probes.h) ----
    friend class test::Probe<HostContext>;
    void set_wall_clock(std::function<double()> clock) { _wall_clock = std::move(clock); }
    void set_mono_clock(std::function<double()> clock) { _mono_clock = std::move(clock); }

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
