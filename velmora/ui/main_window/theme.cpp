// The host window's theme: the colours in use, the application style sheet and a redraw.

#include "velmora/ui/main_window/main_window.h"

#include "velmora/config/settings.h"
#include "velmora/config/theme.h"

#include <QApplication>
#include <QTimer>

namespace velmora::ui {

void MainWindow::apply_theme() {
    json::Json stored = settings[std::string("theme")];
    theme = stored.is_object() ? stored : json::Json::object();
    json::Json font = settings[std::string("font_size")];
    const int pt = font.is_number() ? font.get<int>() : 10;
    qApp->setStyleSheet(config::build_qss(theme, pt));
    if (!docks.isEmpty()) QTimer::singleShot(0, this, [this] { _apply_block_heights(); });
    update();
    // The audience screens take the break-screen colours from the theme just read.
    _configure_outputs_content();
}

}  // namespace velmora::ui
