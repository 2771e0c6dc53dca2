// Key handling of the search box, the library table and both lists.
// Bodies are filled in as each part of the window is built; until then a method does
// nothing and gives a neutral result.

#include "velmora/ui/main_window/main_window.h"

namespace velmora::ui {

void MainWindow::_install_key_handlers() {}
bool MainWindow::eventFilter(QObject* obj, QEvent* ev) { return QMainWindow::eventFilter(obj, ev); }

}  // namespace velmora::ui
