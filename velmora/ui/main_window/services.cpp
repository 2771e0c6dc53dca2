// What the host window hands to the windows it opens.

#include "velmora/ui/main_window/main_window.h"

#include "velmora/bgm/engine.h"
#include "velmora/phone_requests/live_requests.h"
#include "velmora/playback/engine.h"
#include "velmora/ui/main_window/show/library_model.h"
#include "velmora/ui/main_window/show/library_panel.h"
#include "velmora/ui/main_window/engines/music_control.h"
#include "velmora/ui/main_window/admin/phone_requests_host.h"
#include "velmora/ui/main_window/admin/sheet_requests.h"
#include "velmora/ui/main_window/admin/show_backups.h"
#include "velmora/ui/main_window/show/show_refresh.h"
#include "velmora/ui/main_window/frame/window_layout.h"

#include <QDockWidget>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>

namespace velmora::ui {

HostServices MainWindow::services() {
    return HostServices{
        .settings = settings,
        .sdb = sdb,
        .show = show_mgr,
        .library = &library,
        .status = [this](const QString& text) { status(text); },
        .theme = [this] { return _theme; },
        .refresh = [this] { _refresh->refresh_all(); },
        .playing = [this] { return _show_playing(); },
        .window = this,
        .backup = [this](const QString& reason, std::function<void(std::exception_ptr)> done) {
            return _backups->backup_first(reason, std::move(done));
        },
    };
}

bool MainWindow::_show_playing() const {
    if (engine && engine->loaded()) return true;
    return _music->music() && !_music->music()->current().isEmpty();
}

// ---- the Requests Inbox's hand-overs ----------------------------------------------------------

void MainWindow::select_singer(qint64 sid, std::optional<int> note_key) {
    _selection.select(sid);
    _refresh->refresh_all();
    _selection.leave_note_key(sid, note_key);
}

void MainWindow::search_library(const QString& text) { _library_panel->search_from_inbox(text); }

// ---- the tour's spots ------------------------------------------------------------------------

QWidget* MainWindow::tour_target(onboarding::TourSpot spot) {
    using onboarding::TourSpot;
    switch (spot) {
        case TourSpot::songs: return _ui.layout.lib_panel;
        case TourSpot::search: return _ui.library.search;
        case TourSpot::add_singer: return _ui.rotation.add_singer_edit;
        case TourSpot::library: return _ui.library.lib_view;
        case TourSpot::rotation: return _layout->docks().value(QStringLiteral("rotation"));
        case TourSpot::controls: return _layout->docks().value(QStringLiteral("controls"));
        case TourSpot::display_button: return _ui.screens.btn_display;
        case TourSpot::soundboard: return _layout->docks().value(QStringLiteral("soundboard"));
    }
    return nullptr;
}

requests_inbox::RequestLinks MainWindow::request_links() const {
    requests_inbox::RequestLinks links;
    links.sheet_last_ok = _sheet_requests->requests_state().last_ok;
    links.sheet_error = _sheet_requests->requests_state().error;
    const velmora::phone_requests::LiveRequests* live = _phone->client();
    if (live && live->enabled()) {
        links.phone_on = true;
        links.phone_error = live->state.error;
    }
    return links;
}

}  // namespace velmora::ui
