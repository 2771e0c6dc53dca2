// Sign-up sheet requests, phone requests and the Song Maker launchers.
// Bodies are filled in as each part of the window is built; until then a method does
// nothing and gives a neutral result.

#include "velmora/ui/main_window/main_window.h"

namespace velmora::ui {

void MainWindow::poll_requests() {}
void MainWindow::_on_requests_fetched(const QString&, const QString&) {}
bool MainWindow::_start_request_matching(const QList<QStringList>&) { return false; }
void MainWindow::_on_requests_prepared(const QVariant&, int, int, const QString&) {}
void MainWindow::_requests_updated() {}
void MainWindow::update_requests_badge() {}
void MainWindow::open_requests() {}
void MainWindow::open_live_settings() {}
void MainWindow::refresh_songmaker_menu() {}
void MainWindow::open_studio_connect() {}
void MainWindow::_index_music() {}
void MainWindow::open_song_maker() {}
void MainWindow::open_song_maker_jobs() {}
bool MainWindow::setup_requests() { return false; }
void MainWindow::apply_key_to_last(qint64, int) {}

}  // namespace velmora::ui
