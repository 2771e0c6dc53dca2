// What the host does with the songs in the queue list: key and tempo steps of the selected
// queued song (live on the song playing now), songs dropped on the list, dragged order with the
// playing song kept first, and the right-click menu (play now, move to top, remove, reset).

#include "velmora/ui/main_window/main_window.h"

#include "velmora/config/settings.h"
#include "velmora/db/showdb.h"
#include "velmora/playback/engine.h"
#include "velmora/show/manager.h"
#include "velmora/ui/main_window/host_logic_queueing.h"
#include "velmora/ui/main_window/lists.h"
#include "velmora/ui/main_window/rotation_control.h"
#include "velmora/ui/main_window/turn_runner.h"

#include <QMenu>

#include <memory>

namespace velmora::ui {

namespace {

// The order with the song playing now (when it is among the ids) put first.
QList<qint64> playing_first(QList<qint64> ids, std::optional<qint64> playing) {
    if (playing && ids.removeOne(*playing)) ids.prepend(*playing);
    return ids;
}

}  // namespace

void MainWindow::adjust_item(int key, int tempo) try {
    std::optional<qint64> qid = _current_item_id();
    if (!qid) {
        const QList<db::QueueRow> queue = _selection.singer() ? sdb.queue(*_selection.singer()) : QList<db::QueueRow>();
        if (queue.isEmpty()) {
            status(QStringLiteral("Select a queued song first"));
            return;
        }
        qid = queue.first().id;
    }
    const std::optional<db::QueueRow> row = sdb.queue_item(*qid);
    if (!row) return;
    const int limit = host_logic::key_limit(settings["max_key_steps"]);
    const host_logic::KeyTempoStep next = host_logic::step_item(row->key, row->tempo, key, tempo, limit);
    show_mgr.set_item_settings(*qid, next.key, next.tempo);
    if (show_mgr.playing_item() == qid && engine && engine->loaded) {
        if (key != 0) engine->set_key(next.key);
        if (tempo != 0) engine->set_tempo(next.tempo);
    }
    refresh_all();
} catch (...) {
    _report_failure("adjust_item", std::current_exception());
}

void MainWindow::on_songs_dropped_on_queue(const SongList& songs) try {
    if (songs.isEmpty()) return;
    const std::optional<qint64> sid = _selection.singer() ? _selection.singer() : _rotation->ask_singer();
    if (sid) queue_songs(*sid, songs);
} catch (...) {
    _report_failure("on_songs_dropped_on_queue", std::current_exception());
}

void MainWindow::on_queue_reordered() {
    if (!_selection.singer()) return;
    QList<qint64> ids;
    for (int i = 0; i < queue_list->count(); ++i) ids << queue_list->item(i)->data(Qt::UserRole).toLongLong();
    show_mgr.reorder_queue(*_selection.singer(), playing_first(ids, show_mgr.playing_item()));
}

QMenu* MainWindow::_queue_menu(qint64 qid) {
    auto* menu = new QMenu(this);
    menu->addAction(QStringLiteral("▶ Play Now"), this, [this, qid] { _turns->start_item(qid); });
    menu->addAction(QStringLiteral("Move to Top"), this, [this, qid] { _queue_move(qid); });
    menu->addAction(QStringLiteral("Remove from Queue"), this, [this, qid] { show_mgr.remove_song(qid); });
    menu->addSeparator();
    // The engine is left alone: a song playing now keeps sounding as it is.
    menu->addAction(QStringLiteral("Reset Key && Tempo"), this, [this, qid] { show_mgr.set_item_settings(qid, 0, 100); });
    return menu;
}

void MainWindow::on_queue_menu(const QPoint& pos) {
    const QListWidgetItem* item = queue_list->itemAt(pos);
    if (!item) return;
    const std::unique_ptr<QMenu> menu(_queue_menu(item->data(Qt::UserRole).toLongLong()));
    menu->exec(queue_list->viewport()->mapToGlobal(pos));
}

void MainWindow::_queue_move(qint64 qid, bool) {
    if (!_selection.singer()) return;
    QList<qint64> ids;
    for (const db::QueueRow& row : sdb.queue(*_selection.singer())) ids << row.id;
    if (!ids.removeOne(qid)) return;
    ids.prepend(qid);
    show_mgr.reorder_queue(*_selection.singer(), playing_first(ids, show_mgr.playing_item()));
}

}  // namespace velmora::ui
