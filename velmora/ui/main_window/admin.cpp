// Show administration: singer and history dialogs, settings, renamed files, backups, New Night.
// Bodies are filled in as each part of the window is built; until then a method does
// nothing and gives a neutral result.

#include "velmora/ui/main_window/main_window.h"

#include "velmora/config/settings.h"
#include "velmora/library/manager.h"
#include "velmora/ui/recap/recap_dialog.h"
#include "velmora/ui/settings/settings_dialog.h"
#include "velmora/ui/singers/singer_cleaner.h"

#include <QDesktopServices>
#include <QUrl>

namespace velmora::ui {

QString MainWindow::_backup_dir() { return QString(); }
void MainWindow::backup_now() {}
void MainWindow::restore_backup() {}
void MainWindow::export_history_csv() {}
void MainWindow::choose_backup_folder() {}

}  // namespace velmora::ui
