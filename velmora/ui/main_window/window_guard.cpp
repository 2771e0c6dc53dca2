// The window's guard report: what a failure caught by the context's guard leaves in the log and
// on the status line.

#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/log.h"

#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/ui/main_window/host_logic_frame.h"

namespace velmora::ui {

void MainWindow::_report_failure(const char* name, std::exception_ptr e) {
    const QString method = QString::fromUtf8(name);
    log::exception(lcWindow(), QStringLiteral("Error in ") + method, e);
    // A change the show could not keep is told in the host's words, as it is.
    bool told = false;
    try {
        std::rethrow_exception(e);
    } catch (const NotKeptError&) {
        told = true;
    } catch (...) {
    }
    try {
        status(told ? error_message(e) : host_logic::failure_status(method, error_message(e)));
    } catch (...) {
        // The status bar may already be gone while the window closes: the log line stands alone.
    }
}

}  // namespace velmora::ui

#include "moc_main_window.cpp"
