// Show control: live controls, crash resume and background-music control (turns, transport and the
// countdown live in show_turns.cpp, the tick and read-outs in show_tick.cpp).
// Bodies are filled in as each part of the window is built; until then a method does
// nothing and gives a neutral result.

#include "velmora/ui/main_window/main_window.h"

namespace velmora::ui {

void MainWindow::_save_play_position() {}
void MainWindow::_offer_resume() {}
bool MainWindow::_bgm_flag() { return false; }
void MainWindow::_start_bgm() {}
bool MainWindow::_bgm_busy() { return false; }
bool MainWindow::_bgm_stop_karaoke(double) { return false; }
void MainWindow::_bgm_save(const json::Json&) {}
void MainWindow::_bgm_set_volume(int) {}
void MainWindow::_bgm_glow() {}
void MainWindow::open_bgm_body() {}

}  // namespace velmora::ui
