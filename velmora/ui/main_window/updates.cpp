// Update checks and offers.
// Bodies are filled in as each part of the window is built; until then a method does
// nothing and gives a neutral result.

#include "velmora/ui/main_window/main_window.h"

namespace velmora::ui {

void MainWindow::_start_update_checks() {}
void MainWindow::check_for_updates(bool) {}
void MainWindow::_on_update_available(const json::Json&) {}
void MainWindow::_on_up_to_date(const QString&) {}
void MainWindow::_on_update_failed(const QString&) {}
void MainWindow::_offer_update_when_idle() {}
void MainWindow::_update_button_clicked() {}

}  // namespace velmora::ui
