#pragma once
// The windows the host window opens for the host: the singer windows (Singer Cleaner, saved
// singers, a singer's history), the Library menu's tools (the health check, kept for the run and
// never blocking the host window; the "Songs We Didn't Have" list and the small dialog that logs
// one such song), the Help menu's boxes and guides (About, Hotkeys, the free printable tools, the
// welcome screen, the tour, the video tutorials) and the feedback form. The window makes it in its
// constructor and hands it only what it uses (WindowLaunchers::Host).
//
// GUI thread only.

#include "velmora/ui/main_window/probe.h"
#include "velmora/ui/main_window/host_context.h"
#include "velmora/ui/main_window/song_list.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

class QLineEdit;
class QWidget;

namespace velmora::config { class Settings; }
namespace velmora::db { class ShowDB; }
namespace velmora::show { class ShowManager; }

namespace velmora::ui {

namespace library_tools { class HealthDialog; }
namespace onboarding { class OnboardingHost; }

class QueueControl;
class ShowSelection;
struct HostServices;

class WindowLaunchers {
public:
    // What the launchers use of the host window. The references name the window's own objects,
    // members and the queue, which outlive the launchers; the search box is made before them.
    struct Host {
        // The show's objects, the window, the status line, the guard and the notices.
        HostContext& ctx;
        // The host's selected singer (whose history opens, who asked for a missing song).
        ShowSelection& selection;
        // The window as the welcome screen, the tour and the video tutorials see it.
        onboarding::OnboardingHost& onboarding;
        // The library's search box, whose text a missing song's dialog starts with.
        const QLineEdit* search;
        // The selected singer's queue, which queues a history's songs (asking first about a song
        // already queued).
        QueueControl& queue;
        // Opens the make-a-song dialog over a window for an artist, title and singer (the
        // "Songs We Didn't Have" list's Make It).
        std::function<void(QWidget*, const QString&, const QString&, const QString&)> make_song;
    };

    explicit WindowLaunchers(Host host);

    // ---- singer windows ----
    void open_singer_cleaner();
    void open_singers_dialog();
    void open_history_selected();
    void open_history(qint64 sid);

    // ---- the Library menu's tools ----
    void open_health_check();
    void open_wanted();
    void log_wanted();

    // ---- help, guides and feedback ----
    void show_about();
    void open_free_tool(const QString& name);
    void open_welcome();
    void open_tour();
    void open_video_tutorials();
    void show_hotkeys();
    void open_feedback(const QString& topic = QStringLiteral("General"));

private:
    // ---- what tests read and set through their probe (tests/support/probes.h) ----
    friend class test::Probe<WindowLaunchers>;
    // The Library Health Check window: none until the host first opens it, then kept for the run.
    library_tools::HealthDialog* health_dialog() const { return _health_dialog; }

    Host _host;
    library_tools::HealthDialog* _health_dialog = nullptr;
};

}  // namespace velmora::ui
