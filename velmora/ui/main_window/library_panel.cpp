// The library panel: search while typing, the song table and its menus, the warm-up.
// Bodies are filled in as each part of the window is built; until then a method does
// nothing and gives a neutral result.

#include "velmora/ui/main_window/main_window.h"

namespace velmora::ui {

void MainWindow::refresh_library_body(bool, bool) {}
void MainWindow::_on_lib_found(int, const library::SearchResult&) {}
void MainWindow::_show_library(qint64, const QList<library::SongRow>&, bool, const QString&, bool, bool) {}
void MainWindow::_header_menu(const QPoint&) {}
void MainWindow::_reset_columns() {}
void MainWindow::_fit_columns_to_width() {}
SongList MainWindow::_selected_songs() { return {}; }
void MainWindow::on_library_double_body(const QModelIndex&) {}
void MainWindow::on_library_menu(const QPoint&) {}
void MainWindow::_warm_library() {}

}  // namespace velmora::ui
