// The orderly close.
// Bodies are filled in as each part of the window is built; until then a method does
// nothing and gives a neutral result.

#include "velmora/ui/main_window/main_window.h"

#include "velmora/base/log.h"
#include "velmora/live/live_requests.h"

#include <QCloseEvent>

namespace velmora::ui {

namespace {
VELMORA_LOGGER(lcShutdown, "velmora.ui.main_window")
}  // namespace

void MainWindow::closeEvent(QCloseEvent* e) {
    _save_library_header();
    // The phone page closes requests; the wait for the service is bounded.
    if (live) {
        try {
            live->shutdown();
        } catch (...) {
            log::exception(lcShutdown(), QStringLiteral("phone requests shutdown"));
        }
    }
    QMainWindow::closeEvent(e);
}

}  // namespace velmora::ui
