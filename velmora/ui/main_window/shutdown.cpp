// The orderly close.
// Bodies are filled in as each part of the window is built; until then a method does
// nothing and gives a neutral result.

#include "velmora/ui/main_window/main_window.h"

#include <QCloseEvent>

namespace velmora::ui {

void MainWindow::closeEvent(QCloseEvent* e) {
    _save_library_header();
    QMainWindow::closeEvent(e);
}

}  // namespace velmora::ui
