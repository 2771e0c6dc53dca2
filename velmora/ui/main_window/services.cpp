// What the host window hands to the windows it opens, and the spots its tour shows.

#include "velmora/ui/main_window/main_window.h"

#include "velmora/ui/main_window/admin/show_backups.h"
#include "velmora/ui/main_window/frame/window_layout.h"
#include "velmora/ui/main_window/show/show_refresh.h"
#include "velmora/ui/main_window/show/transport.h"

#include <QDockWidget>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>

namespace velmora::ui {

// Packs the window's show objects and a set of callbacks into one HostServices value, and maps
// each tour spot to the widget it points at. The callbacks capture `this` and the library goes out
// as a pointer, so the value must not be used once the host window is gone. Theme and playing
// state are callbacks, so they are read at the time of asking.
HostServices MainWindow::services() {
    return HostServices{
        .settings = settings,
        .sdb = sdb,
        .show = show_mgr,
        .library = &library,
        .status = [this](const QString& text) { status(text); },
        .theme = [this] { return _theme; },
        .refresh = [this] { _refresh->refresh_all(); },
        .playing = [this] { return _transport->show_playing(); },
        .window = this,
        .backup = [this](const QString& reason, std::function<void(std::exception_ptr)> done) {
            return _backups->backup_first(reason, std::move(done));
        },
    };
}

// ---- the tour's spots ------------------------------------------------------------------------

QWidget* MainWindow::tour_target(onboarding::TourSpot spot) {
    using onboarding::TourSpot;
    // There is no default case, so a compiler that checks enum switches can point out a spot added
    // without a widget.
    switch (spot) {
        case TourSpot::songs: return _ui.layout.lib_panel;
        case TourSpot::search: return _ui.library.search;
        case TourSpot::add_singer: return _ui.rotation.add_singer_edit;
        case TourSpot::library: return _ui.library.lib_view;
        // QHash::value gives a null pointer for a key that has no dock, so a caller has to be
        // ready for null here as well as from the final return.
        case TourSpot::rotation: return _layout->docks().value(QStringLiteral("rotation"));
        case TourSpot::controls: return _layout->docks().value(QStringLiteral("controls"));
        case TourSpot::display_button: return _ui.screens.btn_display;
        case TourSpot::soundboard: return _layout->docks().value(QStringLiteral("soundboard"));
    }
    return nullptr;
}

}  // namespace velmora::ui
