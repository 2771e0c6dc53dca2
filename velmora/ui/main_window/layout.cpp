// Docks, block heights, keeping the window and its panels on screen, layout reset.
// Bodies are filled in as each part of the window is built; until then a method does
// nothing and gives a neutral result.

#include "velmora/ui/main_window/main_window.h"

namespace velmora::ui {

void MainWindow::_apply_block_heights() {}
void MainWindow::_fix_live_widths() {}
void MainWindow::reset_layout() {}
void MainWindow::_refit_to_screen() {}
int MainWindow::_host_screen_index() { return -1; }
int MainWindow::_safe_screen(int idx) { return idx; }
void MainWindow::_free_host_screen_body(const QString&) {}
void MainWindow::_keep_on_screen() {}

}  // namespace velmora::ui
