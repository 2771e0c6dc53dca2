// The rotation and queue panel: lists, singer and queue actions, queueing with duplicate checks, waits.
// Bodies are filled in as each part of the window is built; until then a method does
// nothing and gives a neutral result.

#include "velmora/ui/main_window/main_window.h"

namespace velmora::ui {

void MainWindow::refresh_rotation() {}
void MainWindow::refresh_queue() {}
void MainWindow::_learn_changeover() {}
double MainWindow::_changeover() { return 45.0; }
QHash<qint64, double> MainWindow::estimated_waits(const QList<qint64>&) { return {}; }
QString MainWindow::_fmt_wait(double) { return QString(); }
void MainWindow::_queue_new_singer(const SongList&) {}
std::optional<qint64> MainWindow::ask_singer() { return std::nullopt; }
QList<QueueDouble> MainWindow::_queue_doubles(qint64, const SongList&) { return {}; }
std::optional<SongList> MainWindow::_ask_about_doubles(qint64, const SongList& songs, const QList<QueueDouble>&) { return songs; }
int MainWindow::queue_songs_body(qint64, const SongList&, bool) { return 0; }
void MainWindow::export_songbook() {}
void MainWindow::on_add_singer_body() {}
void MainWindow::on_rotation_select(QListWidgetItem*, QListWidgetItem*) {}
void MainWindow::on_rotation_reordered_body() {}
SongList MainWindow::_songs_from_files(const QStringList&) { return {}; }
void MainWindow::on_songs_dropped_on_singer_body(qint64, const SongList&) {}
void MainWindow::on_rotation_menu(const QPoint&) {}
void MainWindow::on_play_singer_now_body() {}
void MainWindow::rename_singer(qint64) {}
void MainWindow::remove_singer(qint64) {}
std::optional<qint64> MainWindow::_current_item_id() { return std::nullopt; }
void MainWindow::_update_item_controls() {}
void MainWindow::adjust_item_body(int, int) {}
void MainWindow::on_songs_dropped_on_queue_body(const SongList&) {}
void MainWindow::on_queue_reordered_body() {}
void MainWindow::on_queue_menu(const QPoint&) {}
void MainWindow::_queue_move(qint64, bool) {}

}  // namespace velmora::ui
