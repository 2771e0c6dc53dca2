// Key handling: the window's shortcuts and the keys of the search box, the library table and
// both lists.

#include "velmora/ui/main_window/main_window.h"

#include "velmora/base/log.h"
#include "velmora/show/manager.h"
#include "velmora/ui/main_window/library_model.h"
#include "velmora/ui/main_window/library_panel.h"
#include "velmora/ui/main_window/lists.h"
#include "velmora/ui/main_window/live_controls.h"
#include "velmora/ui/main_window/rotation_control.h"
#include "velmora/ui/main_window/music_control.h"
#include "velmora/ui/main_window/queue_control.h"
#include "velmora/ui/main_window/soundboard.h"
#include "velmora/ui/widgets/stepper.h"

#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTabBar>

namespace velmora::ui {

VELMORA_LOGGER(lcKeys, "velmora.ui.main_window")

void MainWindow::_build_shortcuts() {
    // Each shortcut works whichever window of the program is active, but Escape: it stops the
    // effects only while this window is active, so that a window of its own (the background
    // music's, a dialog's) gets its own Escape. Every handler is bound when its shortcut is made
    // (the pad loop binds its own index).
    const auto sc = [this](const QString& seq, std::function<void()> fn) {
        auto* s = new QShortcut(QKeySequence(seq), this);
        s->setContext(seq == QLatin1String("Escape") ? Qt::WindowShortcut : Qt::ApplicationShortcut);
        connect(s, &QShortcut::activated, this, std::move(fn));
    };
    // The section switch exists only with the section tabs (background music on for the run).
    const bool with_tabs = findChild<QTabBar*>(QStringLiteral("sectionTabs")) != nullptr;
    const std::pair<const char*, std::function<void()>> table[] = {
        {"Ctrl+Space", safe_slot("on_play_pause", [this] { on_play_pause(); })},
        {"Ctrl+S", [this] { on_stop(); }},
        {"Ctrl+Shift+S", safe_slot("on_stop_all", [this] { on_stop_all(); })},
        {"Ctrl+R", safe_slot("on_restart", [this] { on_restart(); })},
        {"Ctrl+M", [this] { _ui.btn_mute->toggle(); }},
        {"Ctrl+D", [this] { _ui.btn_display->toggle(); }},
        {"Ctrl+N", safe_slot("on_next_singer", [this] { on_next_singer(); })},
        {"Ctrl+E", [this] { _live->open_eq(); }},
        {"Ctrl+F",
         [this] {
             _show_section(0);
             _ui.search->setFocus();
             _ui.search->selectAll();
         }},
        {"Ctrl+B", safe_slot("open_bgm", [this] { _music->open(); })},
        {"Ctrl+Up", [this] { _live->adjust_live_key(1); }},
        {"Ctrl+Down", [this] { _live->adjust_live_key(-1); }},
        {"Ctrl+[", [this] { _live->adjust_sync(-25); }},
        {"Ctrl+]", [this] { _live->adjust_sync(25); }},
        {"Ctrl+Shift+Up", [this] { _ui.vol->setValue(_ui.vol->value() + 5); }},
        {"Ctrl+Shift+Down", [this] { _ui.vol->setValue(_ui.vol->value() - 5); }},
        {"Escape", [this] { soundboard().stop_all_effects(); }},
    };
    for (const auto& [seq, fn] : table) {
        if (!with_tabs && QLatin1String(seq) == QLatin1String("Ctrl+B")) continue;
        sc(QString::fromLatin1(seq), fn);
    }
    for (int n = 1; n <= 9; ++n) {
        sc(QStringLiteral("F%1").arg(n), safe_slot("play_pad", [this, n] { soundboard().play_pad(n - 1); }));
        sc(QStringLiteral("Shift+F%1").arg(n), safe_slot("play_meme", [this, n] { soundboard().play_meme(n - 1); }));
    }
}

void MainWindow::_install_key_handlers() {
    for (QObject* w : std::initializer_list<QObject*>{_ui.search, _ui.lib_view, _ui.queue_list, _ui.rotation_list})
        if (w) w->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject* obj, QEvent* ev) {
    if (ev->type() == QEvent::KeyPress) {
        try {
            if (_list_key(obj, static_cast<QKeyEvent*>(ev)->key())) return true;
        } catch (...) {
            log::exception(lcKeys(), QStringLiteral("key handler"));
        }
    }
    return QMainWindow::eventFilter(obj, ev);
}

bool MainWindow::_list_key(QObject* obj, int key) {
    if (obj == _ui.search) {
        if (key == Qt::Key_Down && _ui.lib_model->rowCount() > 0) {
            _ui.lib_view->setFocus();
            _ui.lib_view->selectRow(0);
            return true;
        }
        if (key == Qt::Key_Escape) {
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
    if (obj == _ui.queue_list && key == Qt::Key_Delete) {
        const std::optional<qint64> qid = _queue->_current_item_id();
        if (!qid) return true;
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
