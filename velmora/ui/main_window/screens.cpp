// The audience screens: players and output windows, what each screen shows, NEXT UP and the display texts.
// Bodies are filled in as each part of the window is built; until then a method does
// nothing and gives a neutral result.

#include "velmora/ui/main_window/main_window.h"

#include "velmora/config/settings.h"

namespace velmora::ui {

void MainWindow::_start_players_body() {}
void MainWindow::_create_output(int) {}
void MainWindow::_reattach_output(int) {}
void MainWindow::reset_output_windows_body() {}
void MainWindow::fullscreen_output_here_body() {}
void MainWindow::place_outputs() {}
void MainWindow::_sync_output_set() {}
void MainWindow::_configure_outputs_content() {}
void MainWindow::_apply_break_video() {}
void MainWindow::_on_bg_loaded(const QString&, const QList<QImage>&, double) {}
void MainWindow::update_outputs() {}
void MainWindow::refresh_display_content() {}

}  // namespace velmora::ui
