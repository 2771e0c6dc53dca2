// Sound pads and clips.
// Bodies are filled in as each part of the window is built; until then a method does
// nothing and gives a neutral result.

#include "velmora/ui/main_window/main_window.h"

namespace velmora::ui {

QString MainWindow::_pad_text(const QString&, const json::Json&, int) { return QString(); }
void MainWindow::_update_pad_labels() {}
json::Json MainWindow::_pad_entry(const QString&, int) { return json::Json::object(); }
void MainWindow::_save_pad(const QString&, int, const json::Json&) {}
void MainWindow::pad_menu(const QString&, int) {}
void MainWindow::_set_pad(const QString&, int, const json::Json&) {}
void MainWindow::_apply_live_pad_volume(const QString&, int) {}
void MainWindow::_rename_pad(const QString&, int) {}
void MainWindow::_pick_pad_sound(const QString&, int) {}
void MainWindow::assign_pad(const QString&, int) {}
void MainWindow::_flash(QPushButton*) {}
int MainWindow::_pad_volume(const json::Json&) { return 100; }
void MainWindow::play_pad_body(int) {}
void MainWindow::play_meme_body(int) {}
void MainWindow::_fire_pad(const QString&, int, QPushButton*, const QString&) {}
void MainWindow::_play_clip(const QString&, int, bool) {}
bool MainWindow::_effects_running() { return false; }
void MainWindow::stop_all_effects() {}

}  // namespace velmora::ui
