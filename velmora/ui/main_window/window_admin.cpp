// The Settings dialog's hand-on to the window's settings application (settings_apply.h).

#include "velmora/ui/main_window/main_window.h"

#include "velmora/ui/main_window/admin/settings_apply.h"

namespace velmora::ui {

void MainWindow::open_settings(const QString& tab) { _settings_apply->open_settings(tab); }

}  // namespace velmora::ui
