// The keys of the search box, the library table and both lists (HostKeys, host_keys.h).

#include "velmora/ui/main_window/frame/host_keys.h"

#include "velmora/base/log.h"
#include "velmora/show/manager.h"
#include "velmora/ui/main_window/show/library_model.h"
#include "velmora/ui/main_window/show/library_panel.h"
#include "velmora/ui/main_window/show/lists.h"
#include "velmora/ui/main_window/show/queue_control.h"
#include "velmora/ui/main_window/show/rotation_control.h"
#include "velmora/ui/main_window/song_list.h"
#include "velmora/ui/main_window/engines/soundboard.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>
#include <QWidget>

#include <initializer_list>
#include <optional>
#include <utility>

namespace velmora::ui {

VELMORA_LOGGER(lcHostKeys, "velmora.ui.main_window")

namespace {

// The host window's own Escape shortcut (stop the effects) is enabled: nothing else, such as the
// tour, has taken the key over. Found from any widget of the window, a floating panel's too.
bool window_escape_live(QWidget* widget) {
    QWidget* top = widget;
    while (top->parentWidget()) top = top->parentWidget();
    for (const QShortcut* s : top->findChildren<QShortcut*>(Qt::FindDirectChildrenOnly))
        if (s->isEnabled() && s->context() == Qt::WindowShortcut && s->key() == QKeySequence(Qt::Key_Escape))
            return true;
    return false;
}

}  // namespace

HostKeys::HostKeys(Host host, QObject* parent) : HostObject(parent), _host(std::move(host)) {}

void HostKeys::install_key_handlers() {
    for (QObject* w : {_host.search, _host.lib_view, _host.queue_list, _host.rotation_list})
        if (w) w->installEventFilter(this);
}

bool HostKeys::eventFilter(QObject* obj, QEvent* ev) {
    // The window's Escape shortcut would take the key before the search box or the table sees
    // it: their own Escape (which stops the effects while they run) claims it first, as long as
    // that shortcut is live (the tour pauses it and takes Escape for itself).
    if (ev->type() == QEvent::ShortcutOverride && (obj == _host.search || obj == _host.lib_view)) {
        const auto* key = static_cast<QKeyEvent*>(ev);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier &&
            window_escape_live(static_cast<QWidget*>(obj))) {
            ev->accept();
            return true;
        }
    }
    if (ev->type() == QEvent::KeyPress) {
        try {
            if (_list_key(obj, static_cast<QKeyEvent*>(ev)->key())) return true;
        } catch (...) {
            log::exception(lcHostKeys(), QStringLiteral("key handler"));
        }
    }
    return QObject::eventFilter(obj, ev);
}

bool HostKeys::_list_key(QObject* obj, int key) {
    const QObject* search = _host.search;
    const QObject* lib_view = _host.lib_view;
    Soundboard& soundboard = _host.soundboard;
    if (obj == search) {
        if (key == Qt::Key_Down && _host.library_panel.song_count() > 0) {
            _host.library_panel.focus_first_song();
            return true;
        }
        if (key == Qt::Key_Escape) {
            if (soundboard.effects_running())
                soundboard.stop_all_effects();
            else
                _host.library_panel.search_for(QString());
            return true;
        }
        return false;
    }
    if (obj == lib_view && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        const SongList songs = _host.library_panel.selected_songs();
        if (songs.isEmpty()) return true;
        _host.queue.queue_for_selected(songs);
        return true;
    }
    if (obj == lib_view && key == Qt::Key_Escape) {
        if (soundboard.effects_running()) {
            soundboard.stop_all_effects();
        } else {
            _host.library_panel.focus_search();
        }
        return true;
    }
    if (obj == _host.rotation_list && (key == Qt::Key_Delete || key == Qt::Key_Backspace)) {
        if (const std::optional<qint64> sid = _host.rotation.current_singer()) _host.rotation.remove_singer(*sid);
        return true;
    }
    if (obj == _host.queue_list && key == Qt::Key_Delete) {
        const std::optional<qint64> qid = _host.queue.current_item_id();
        if (!qid) return true;
        if (qid == _host.ctx.show.playing_item()) {
            _host.ctx.status(QStringLiteral("That song is playing now - stop it first"));
            return true;
        }
        _host.ctx.show.remove_song(*qid);
        return true;
    }
    return false;
}

}  // namespace velmora::ui
