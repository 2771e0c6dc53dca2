#pragma once
// The points of the host window's work where diagnostics and tests may look in: each is called
// right before (or at the start of) the work it names, on the GUI thread unless it says
// otherwise. All empty by default; MainWindow::hooks() gives them.

#include <QString>

#include <functional>

namespace velmora::ui {

struct HostHooks {
    // The name of a piece of deferred start-up work (a task of the timer table, the restore's
    // column fit or re-fit) or of a screen-change placement, right before it runs.
    std::function<void(const QString& task)> on_startup_task;
    // The start of each refresh pass, after the pending flag is cleared.
    std::function<void()> on_refresh_pass;
    // A guarded close step's label, right before it runs.
    std::function<void(const QString& label)> on_close_step;
    // On the close's backup worker, right before it writes the archive.
    std::function<void()> on_close_backup;
};

}  // namespace velmora::ui
