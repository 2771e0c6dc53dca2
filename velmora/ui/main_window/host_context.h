#pragma once
// What every concern of the host window shares: the show's four core objects, the window itself,
// the status line, the guard for bodies that may fail, the diagnostics hooks, and the outward
// notices a concern gives without knowing who answers them (the window connects them to the
// concerns that do, in one table in construction.cpp). The window makes one and hands it to each
// concern by reference; everything it names outlives the concerns.
//
// Main (GUI) thread only.

#include <QMainWindow>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>

namespace velmora {
namespace config { class Settings; }
namespace db { class ShowDB; }
namespace library { class LibraryManager; }
namespace show { class ShowManager; }
}  // namespace velmora

namespace velmora::ui {

struct HostHooks;

class HostContext : public QObject {
    Q_OBJECT
public:
    // Reports a failure caught in a guarded body: the log's "Error in <name>" and the status
    // line.
    using FailureReport = std::function<void(const char* name, std::exception_ptr e)>;

    HostContext(config::Settings& settings_, db::ShowDB& sdb_, show::ShowManager& show_,
                library::LibraryManager& library_, QMainWindow& window_, HostHooks& hooks_,
                FailureReport report_failure_)
        : settings(settings_),
          sdb(sdb_),
          show(show_),
          library(library_),
          window(window_),
          hooks(hooks_),
          report_failure(std::move(report_failure_)) {}

    config::Settings& settings;
    db::ShowDB& sdb;
    show::ShowManager& show;
    library::LibraryManager& library;
    // The parent of every question and dialog a concern opens.
    QMainWindow& window;
    // Where diagnostics and tests look in on the window's work.
    HostHooks& hooks;
    const FailureReport report_failure;

    // Runs `body`; a failure is reported under `name`, never thrown on.
    void guarded(const char* name, const std::function<void()>& body) const {
        try {
            body();
        } catch (...) {
            report_failure(name, std::current_exception());
        }
    }

Q_SIGNALS:
    // A line for the status bar (and the log).
    void status(const QString& text);
    // Every panel should be drawn again.
    void refresh_wanted();
    // Every audience screen should show what is current now.
    void outputs_changed();
    // The texts on the audience screens (UP NEXT, the marquee, the waits) should be made again.
    void display_content_changed();
    // The key, tempo and sync read-outs should be drawn again.
    void live_labels_changed();
};

}  // namespace velmora::ui
