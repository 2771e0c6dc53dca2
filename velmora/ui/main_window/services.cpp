// What the host window hands to the windows it opens.

#include "velmora/ui/main_window/main_window.h"

#include "velmora/bgm/engine.h"
#include "velmora/playback/engine.h"

namespace velmora::ui {

HostServices MainWindow::services() {
    return HostServices{
        .settings = settings,
        .sdb = sdb,
        .show = show_mgr,
        .library = &library,
        .status = [this](const QString& text) { status(text); },
        .theme = [this] { return theme; },
        .refresh = [this] { refresh_all(); },
        .playing = [this] { return _show_playing(); },
        .window = this,
    };
}

bool MainWindow::_show_playing() const {
    if (engine && engine->loaded) return true;
    return bgm && !bgm->current().isEmpty();
}

}  // namespace velmora::ui
