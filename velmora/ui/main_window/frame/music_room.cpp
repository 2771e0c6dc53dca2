// The room the Background Music tab takes from the video preview and the waveform, and moving the
// music window between tab and own window.

#include "velmora/ui/main_window/frame/music_room.h"

#include "velmora/base/threads.h"
#include "velmora/config/settings.h"
#include "velmora/ui/bgm_window/bgm_window.h"
#include "velmora/ui/main_window/frame/bgm_preview.h"
#include "velmora/ui/main_window/host_logic_sections.h"
#include "velmora/ui/main_window/frame/section_tabs.h"

#include <QBoxLayout>
#include <QDockWidget>
#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QStackedWidget>
#include <QTimer>

#include <utility>

namespace velmora::ui {

using bgm_window::BgmWindow;

MusicRoom::MusicRoom(MusicRoomHost host, QObject* parent) : HostObject(parent), _host(std::move(host)) {}

MusicRoom::~MusicRoom() = default;

// ---- the room: the preview and the waveform make way, the queue goes under the rotation ------

void MusicRoom::make_room(bool on) {
    // The steps that follow depend on `_room`, set from the moment the room is made until it is
    // given back, and on `pv->moved`, which records separately whether the preview stack sits in
    // the box. Giving back checks each on its own, so a repeated call with `on` false moves
    // nothing and restores nothing.
    QMainWindow& window = _host.ctx.window;
    const QHash<QString, QDockWidget*>& docks = _host.docks;
    BgmPreview* pv = _host.sections.bgm_preview();
    const auto later = [this](auto fn) { _host.ctx.later(300, this, "make_room", fn); };
    if (on) {
        if (_room) return;  // already given: the layout saved then stays
        // Taken before any dock is hidden or split, since restoreState() at the end brings back
        // exactly this arrangement.
        _room_state = window.saveState();
        QStringList room;
        for (const char* key : {"preview", "queue", "waveform"}) {
            // Floating docks take no space from the main window, so they stay where they are and
            // are not listed for showing again.
            QDockWidget* dock = docks.value(QString::fromLatin1(key));
            if (dock && dock->isVisible() && !dock->isFloating()) room << QString::fromLatin1(key);
        }
        for (const QString& key : room) docks.value(key)->hide();
        // Set even when the list is empty, and before the early returns below: the room then
        // counts as made and a second request cannot overwrite the saved layout.
        _room = room;
        // Only a preview that was docked and showing moves. A floating one keeps its stack, and
        // the box goes on showing its hint.
        if (pv && pv->holder && room.contains(QStringLiteral("preview")) && !pv->moved) {
            if (pv->hint) pv->hint->hide();
            pv->holder->layout()->addWidget(_host.preview_stack);
            pv->moved = true;
            later([this] { _host.sections.check_preview_surface(); });
        }
        // Has to follow the change of `moved`, which decides whether the View entry is greyed.
        _host.sections.sync_preview_menu();
        QDockWidget* rot = docks.value(QStringLiteral("rotation"));
        if (!rot || !rot->isVisible() || rot->isFloating()) return;
        window.resizeDocks({rot}, {host_logic::bgm_room_rotation_width(rot->width())}, Qt::Horizontal);
        QDockWidget* queue = docks.value(QStringLiteral("queue"));
        if (!queue || !room.contains(QStringLiteral("queue"))) return;
        window.splitDockWidget(rot, queue, Qt::Vertical);
        queue->show();
        _room->removeAll(QStringLiteral("queue"));
        // The suffix marks a queue that is shown under the rotation rather than hidden. Giving
        // back cuts the entry at '@', so "queue@rot" finds the dock "queue" again.
        _room->append(QStringLiteral("queue@rot"));
        const auto [top, bottom] = host_logic::bgm_room_split(rot->height());
        window.resizeDocks({rot, queue}, {top, bottom}, Qt::Vertical);
        return;
    }

    // Emptied before anything is shown again, so the room already counts as given back while the
    // docks change.
    const std::optional<QStringList> room = std::exchange(_room, std::nullopt);
    if (pv && pv->moved) {
        if (auto* box = qobject_cast<QBoxLayout*>(_host.preview_panel->layout()))
            box->insertWidget(0, _host.preview_stack, 3);
        pv->moved = false;
        if (pv->hint) pv->hint->show();
        later([this] { _host.sections.check_preview_surface(); });
    }
    _host.sections.sync_preview_menu();
    if (!room || room->isEmpty()) return;
    for (const QString& entry : *room)
        if (QDockWidget* dock = docks.value(entry.section(QLatin1Char('@'), 0, 0))) dock->show();
    // After the docks are shown, because the saved state has the last word on places and sizes; it
    // also undoes the split that put the queue under the rotation.
    if (!_room_state.isEmpty()) window.restoreState(_room_state);
    if (room->contains(QStringLiteral("preview"))) later([this] { _host.sections.check_preview_surface(); });
}

// ---- tab or own window ---------------------------------------------------------------------------

void MusicRoom::toggle_dock() {
    BgmWindow* win = _host.sections.bgm_win();
    if (!win) return;
    if (win->_embedded) pop_out();
    else dock_in();
}

// Needs the music window to exist; toggle_dock() checks that before calling.
void MusicRoom::pop_out() {
    BgmWindow* win = _host.sections.bgm_win();
    _host.sections.show_section(0);
    // Again, for when the tabs were already on Karaoke.
    _host.sections.show_library_page();
    make_room(false);
    // The centre stack must let go of the window before it loses its parent and becomes a
    // top-level window.
    _host.sections.release_music_page();
    win->setParent(nullptr);
    win->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                        Qt::WindowCloseButtonHint);
    win->set_embedded(false);
    win->resize(1000, 600);
    // Changing window flags or parent hides a widget in Qt, so it has to be shown explicitly here.
    win->showNormal();
    win->raise();
    win->activateWindow();
    _host.ctx.later(300, this, "bgm_pv_reattach", [this] { _host.sections.bgm_pv_reattach(); });
    // ensure_bgm_win() reads this when it makes the window, and so opens it outside the tab next
    // time.
    _host.ctx.settings.set(config::setting::BgmOwnWindow, true);
    _host.ctx.settings.save_async();
}

void MusicRoom::dock_in() {
    BgmWindow* win = _host.sections.bgm_win();
    if (!_host.sections.has_tab_bar()) return;  // no tab to come back to
    win->hide();
    // Puts the window into the centre stack without making it the current page yet.
    _host.sections.take_music_page(false);
    win->setWindowFlags(Qt::Widget);
    // Must come before show_section(1): that can run _section_changed(), which calls dock_in()
    // again for a window that is not embedded.
    win->set_embedded(true);
    _host.ctx.settings.set(config::setting::BgmOwnWindow, false);
    _host.ctx.settings.save_async();
    _host.sections.show_section(1);
    // The tabs made the room already unless they were on Background Music before.
    make_room(true);
    _host.sections.take_music_page(true);
    win->show();
    win->refresh(true);
    _host.ctx.later(300, this, "bgm_pv_reattach", [this] { _host.sections.bgm_pv_reattach(); });
}

}  // namespace velmora::ui
