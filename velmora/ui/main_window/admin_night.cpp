// Show administration, the night: putting the last sung song back.

#include "velmora/ui/main_window/main_window.h"

#include "velmora/show/manager.h"
#include "velmora/ui/main_window/host_logic.h"

namespace velmora::ui {

void MainWindow::on_undo_last() { status(host_logic::undo_line(show_mgr.undo_last())); }

}  // namespace velmora::ui
