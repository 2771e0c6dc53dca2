// Key handling: the keys of the search box, the library table and both lists (the window's
// shortcuts are the menus', menus.cpp).

#include "velmora/ui/main_window/main_window.h"

#include "velmora/base/log.h"
#include "velmora/show/manager.h"
#include "velmora/ui/main_window/library_model.h"
#include "velmora/ui/main_window/library_panel.h"
#include "velmora/ui/main_window/lists.h"
#include "velmora/ui/main_window/rotation_control.h"
#include "velmora/ui/main_window/queue_control.h"
#include "velmora/ui/main_window/soundboard.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace velmora::ui {

VELMORA_LOGGER(lcKeys, "velmora.ui.main_window")

void MainWindow::_install_key_handlers() {
    // As the filter of these four widgets, the window sees their key presses before they do; a
    // widget that is still null is left out and gets no special keys.
    for (QObject* w : std::initializer_list<QObject*>{_ui.search, _ui.lib_view, _ui.queue_list, _ui.rotation_list})
        if (w) w->installEventFilter(this);
}

// Returning true uses up the key, so the widget never gets it. False from _list_key, or an
// exception, falls through to the base class and the widget then handles the key as usual.
bool MainWindow::eventFilter(QObject* obj, QEvent* ev) {
    if (ev->type() == QEvent::KeyPress) {
        // Qt does not support exceptions thrown through its event delivery, so a failing key
        // action has to be caught and logged here.
        try {
            if (_list_key(obj, static_cast<QKeyEvent*>(ev)->key())) return true;
        } catch (...) {
            log::exception(lcKeys(), QStringLiteral("key handler"));
        }
    }
    return QMainWindow::eventFilter(obj, ev);
}

// True means the key is taken, even where there was nothing to act on; false leaves it to the
// widget, which is how ordinary typing still reaches the search box.
bool MainWindow::_list_key(QObject* obj, int key) {
    if (obj == _ui.search) {
        // With an empty table the key falls through to the return false below, so the focus stays
        // in the search box.
        if (key == Qt::Key_Down && _ui.lib_model->rowCount() > 0) {
            _ui.lib_view->setFocus();
            _ui.lib_view->selectRow(0);
            return true;
        }
        if (key == Qt::Key_Escape) {
            // Running effects take the first Escape and the typed text stays; a further Escape,
            // once they have stopped, clears it.
            if (soundboard()._effects_running())
                soundboard().stop_all_effects();
            else
                _ui.search->clear();
            return true;
        }
        return false;
    }
    if (obj == _ui.lib_view && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        const SongList songs = _library_panel->_selected_songs();
        if (songs.isEmpty()) return true;
        // The singer is asked for only when none is selected; if that gives no singer either,
        // nothing is queued.
        const std::optional<qint64> sid = _selection.singer() ? _selection.singer() : _rotation->ask_singer();
        if (sid) _queue->queue_songs(*sid, songs);
        return true;
    }
    if (obj == _ui.lib_view && key == Qt::Key_Escape) {
        if (soundboard()._effects_running()) {
            soundboard().stop_all_effects();
        } else {
            _ui.search->setFocus();
            _ui.search->selectAll();
        }
        return true;
    }
    if (obj == _ui.rotation_list && (key == Qt::Key_Delete || key == Qt::Key_Backspace)) {
        if (QListWidgetItem* item = _ui.rotation_list->currentItem())
            _rotation->remove_singer(item->data(Qt::UserRole).toLongLong());
        return true;
    }
    // Backspace removes a singer in the rotation list but not a song here, where it goes on to the
    // list itself.
    if (obj == _ui.queue_list && key == Qt::Key_Delete) {
        const std::optional<qint64> qid = _queue->_current_item_id();
        if (!qid) return true;
        // qid holds a value by this point, so an empty playing_item() never compares equal and the
        // removal goes ahead when nothing is playing.
        if (qid == show_mgr.playing_item()) {
            status(QStringLiteral("That song is playing now - stop it first"));
            return true;
        }
        show_mgr.remove_song(*qid);
        return true;
    }
    return false;
}

}  // namespace velmora::ui
