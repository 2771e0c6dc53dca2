// Show control: transport, live controls, starting and ending turns, the countdown, background-music control.
// Bodies are filled in as each part of the window is built; until then a method does
// nothing and gives a neutral result.

#include "velmora/ui/main_window/main_window.h"

namespace velmora::ui {

void MainWindow::_save_play_position() {}
void MainWindow::_offer_resume() {}
void MainWindow::_tick() {}
void MainWindow::_time_color(const QString&) {}
void MainWindow::_update_live_labels() {}
bool MainWindow::_bgm_flag() { return false; }
void MainWindow::_start_bgm() {}
bool MainWindow::_bgm_busy() { return false; }
bool MainWindow::_bgm_stop_karaoke(double) { return false; }
void MainWindow::_bgm_save(const json::Json&) {}
void MainWindow::_bgm_set_volume(int) {}
void MainWindow::_bgm_glow() {}
void MainWindow::open_feedback_body(const QString&) {}
void MainWindow::open_bgm_body() {}
void MainWindow::_on_engine_state() {}
void MainWindow::_on_song_ended_body(const QString&, double) {}
void MainWindow::_on_wave_ready(int, const QList<double>&) {}
void MainWindow::_on_duration(const QString&, double) {}
void MainWindow::on_play_pause_body() {}
void MainWindow::on_stop_body() {}
void MainWindow::on_stop_all_body() {}
void MainWindow::on_restart_body() {}
void MainWindow::on_mute_body(bool) {}
void MainWindow::on_volume(int) {}
void MainWindow::_save_soon() {}
void MainWindow::on_next_singer_body() {}
void MainWindow::on_display_toggled_body(bool) {}
void MainWindow::on_wave_seek(double) {}
void MainWindow::adjust_live_key(int) {}
void MainWindow::adjust_live_tempo(int) {}
void MainWindow::adjust_sync(int) {}
void MainWindow::_toggle_dpi(bool) {}
void MainWindow::_status_next_has_no_song(std::optional<qint64>) {}
void MainWindow::start_next() {}
void MainWindow::start_item_body(qint64) {}
void MainWindow::_start_after_fade(qint64, double) {}
std::optional<db::QueueRow> MainWindow::_relocate_if_missing(const db::QueueRow& row) { return row; }
QString MainWindow::_wave_source(const QString& path) { return path; }
void MainWindow::start_countdown() {}
void MainWindow::cancel_countdown() {}
void MainWindow::_countdown_tick(bool) {}

}  // namespace velmora::ui
