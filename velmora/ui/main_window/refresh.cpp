// The status line and the refresh chain: any number of show changes before control returns to
// the event loop cost one redraw of every view.

#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/live_controls.h"
#include "velmora/ui/main_window/log.h"
#include "velmora/ui/main_window/queue_control.h"
#include "velmora/ui/main_window/rotation_control.h"

#include "velmora/base/log.h"
#include "velmora/base/threads.h"

#include <QStatusBar>
#include <QTimer>

namespace velmora::ui {

void MainWindow::status(const QString& msg) {
    log::info(lcWindow(), QStringLiteral("status: ") + log::plain(msg));
    if (msg.isEmpty())
        statusBar()->clearMessage();
    else
        statusBar()->showMessage(msg, 10000);
}

void MainWindow::schedule_refresh() {
    if (_refresh_pending) return;
    _refresh_pending = true;
    QTimer::singleShot(0, this, threads::guard([this] { refresh_all(); }));
}

void MainWindow::refresh_all() try {
    // Cleared first, so a change made while the views are redrawn schedules one more pass.
    _refresh_pending = false;
    if (_hooks.on_refresh_pass) _hooks.on_refresh_pass();
    _rotation->refresh_rotation();  // may clear the selected singer, which the queue then follows
    _queue->refresh_queue();
    refresh_next_up();
    refresh_display_content();
    _live->_update_live_labels();
} catch (...) {
    _report_failure("refresh_all", std::current_exception());
}

}  // namespace velmora::ui
