// The menu bar, the section tabs, the background-music window's room, launchers and the theme.
// Bodies are filled in as each part of the window is built; until then a method does
// nothing and gives a neutral result.

#include "velmora/ui/main_window/main_window.h"

namespace velmora::ui {

void MainWindow::_build_menu() {}
void MainWindow::_build_section_tabs() {}
void MainWindow::_style_section_tabs() {}
void MainWindow::_show_section(int) {}
void MainWindow::_section_changed_body(int) {}
void MainWindow::_make_room_for_bgm(bool) {}
void MainWindow::_sync_preview_menu() {}
BgmWindow* MainWindow::_ensure_bgm_win() { return nullptr; }
BgmPreview* MainWindow::_bgm_pv_widget() { return nullptr; }
QList<mpvplayer::MpvProcess*> MainWindow::_bgm_pv_list() { return {}; }
void MainWindow::_bgm_pv_reattach() {}
void MainWindow::_bgm_toggle_dock() {}
void MainWindow::_bgm_pop_out() {}
void MainWindow::_bgm_dock_in() {}

}  // namespace velmora::ui
