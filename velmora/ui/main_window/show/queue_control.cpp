// What the host does with the songs in the queue list: its rows, key and tempo steps of the
// selected queued song (live on the song playing now), songs dropped on the list, dragged order
// with the playing song kept first, and the right-click menu (play now, move to top, remove,
// reset).

#include "velmora/ui/main_window/show/queue_control.h"

#include "velmora/config/settings.h"
#include "velmora/db/showdb.h"
#include "velmora/library/manager.h"
#include "velmora/playback/engine.h"
#include "velmora/show/manager.h"
#include "velmora/ui/main_window/song_files.h"
#include "velmora/ui/main_window/show/host_logic_lists.h"
#include "velmora/ui/main_window/show/host_logic_queueing.h"
#include "velmora/ui/main_window/show/lists.h"
#include "velmora/ui/main_window/show/queue_doubles.h"
#include "velmora/ui/main_window/show_selection.h"
#include "velmora/ui/main_window/show/turn_runner.h"
#include "velmora/ui/widgets/blocks.h"
#include "velmora/ui/widgets/elided_text.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>

#include <memory>
#include <utility>

namespace velmora::ui {

namespace {

// The order with the song playing now (when it is among the ids) put first.
QList<qint64> playing_first(QList<qint64> ids, std::optional<qint64> playing) {
    // removeOne answers false when the playing song is not in the list, as when another singer's
    // song is playing, so a foreign id is never put in. With ids 4, 7, 9 and 9 playing the result
    // is 9, 4, 7; with 12 playing the order stays as it was.
    if (playing && ids.removeOne(*playing)) ids.prepend(*playing);
    return ids;
}

}  // namespace

QueueControl::QueueControl(Host host, QObject* parent) : HostObject(parent), _host(std::move(host)) {
    // The list's signals end with the control, which the window's widgets outlast.
    QueueList* const list = _host.ui.queue_list;
    _host.ctx.connect(this, &QueueControl::files_read, this, "_on_files_read", &QueueControl::_on_files_read);
    _host.ctx.connect(list, &QueueList::songs_dropped, this, "on_songs_dropped_on_queue",
                      [this](const SongList& songs) { on_songs_dropped_on_queue(songs); });
    _host.ctx.connect(list, &QueueList::files_dropped, this, "read_dropped_files",
                      [this](const QStringList& paths) { read_dropped_files(paths, FileDrop::Queue); });
    // Guarded here because on_queue_reordered catches nothing itself, unlike
    // on_songs_dropped_on_queue, which has its own handler.
    _host.ctx.connect(list, &QueueList::order_changed, this, "on_queue_reordered",
                      [this] { _host.ctx.guarded("on_queue_reordered", [this] { on_queue_reordered(); }); });
    _host.ctx.connect(list, &QListWidget::customContextMenuRequested, this, "on_queue_menu",
                      [this](const QPoint& p) { on_queue_menu(p); });
    _host.ctx.connect(list, &QListWidget::itemDoubleClicked, this, "start_item",
                      [this](QListWidgetItem* item) { _host.turns.start_item(item->data(Qt::UserRole).toLongLong()); });
    _host.ctx.connect(list, &QListWidget::currentItemChanged, this, "_update_item_controls",
                      [this](QListWidgetItem*, QListWidgetItem*) { _update_item_controls(); });
}

void QueueControl::refresh_queue() {
    // Taken before clear(), which drops the current row. The queue id is kept, not the row number,
    // so the selection follows the song when its place changes; a song that is no longer queued is
    // not selected again.
    const std::optional<qint64> keep = current_item_id();
    QueueList* const queue_list = _host.ui.queue_list;
    {
        // clear() and setCurrentItem() would otherwise emit currentItemChanged and run
        // _update_item_controls, with its database read, on a half-built list. The block ends with
        // this scope, and the pills are then updated once.
        const QSignalBlocker block(queue_list);
        queue_list->clear();
        const std::optional<qint64>& singer = _host.selection.singer();
        if (!singer) {
            set_elided_text(_host.ui.lbl_queue, host_logic::queue_header(std::nullopt));
        } else {
            set_elided_text(_host.ui.lbl_queue, host_logic::queue_header(_host.ctx.sdb.singer_name(*singer)));
            const double limit = _host.ctx.settings.get(config::setting::LongSongSeconds);
            const json::Json theme = _host.ctx.theme;
            const QString long_colour = theme_colour(theme, "long_song");
            const QString cur_colour = theme_colour(theme, "current_singer");
            const std::optional<qint64> playing = _host.ctx.show.playing_item();
            int place = 0;
            for (const db::QueueRow& row : _host.ctx.sdb.queue(*singer)) {
                host_logic::QueueRowInputs in;
                in.place = ++place;
                in.title = row.title;
                in.artist = row.artist;
                in.path = row.path;
                in.duration = row.duration;
                in.key = row.key;
                in.tempo = row.tempo;
                // An empty optional equals no id, so no row is marked while nothing is playing.
                in.playing = playing == row.id;
                in.long_song_seconds = limit;
                const host_logic::QueueRowLook look = host_logic::queue_row(in);

                auto* item = new QListWidgetItem(look.text);
                item->setData(Qt::UserRole, row.id);
                item->setToolTip(look.tooltip);
                // The playing row is left out because it gets white text on its own background
                // below, however long the song is.
                if (look.long_song && !in.playing) item->setForeground(QBrush(QColor(long_colour)));
                if (in.playing) {
                    item->setBackground(QBrush(QColor(cur_colour)));
                    item->setForeground(QBrush(QColor(QStringLiteral("#ffffff"))));
                    QFont f = item->font();
                    f.setBold(true);
                    item->setFont(f);
                    // The playing row cannot be dragged away, but other rows can still be dropped
                    // above it; on_queue_reordered puts it back in front through playing_first.
                    item->setFlags(item->flags() & ~Qt::ItemIsDragEnabled);
                }
                queue_list->addItem(item);
                // Done after addItem, since a list can only make an item current once the item
                // belongs to it.
                if (keep == row.id) queue_list->setCurrentItem(item);
                if (look.needs_length) _host.ctx.library.request_duration(row.path);
            }
        }
    }
    // Needed even when the same song is selected again: its key or tempo may have changed, and the
    // blocked signals have told the pills nothing.
    _update_item_controls();
}

std::optional<qint64> QueueControl::current_item_id() {
    const QListWidgetItem* item = _host.ui.queue_list->currentItem();
    if (!item) return std::nullopt;
    return item->data(Qt::UserRole).toLongLong();
}

void QueueControl::_update_item_controls() {
    std::optional<db::QueueRow> row;
    // The row carries just its id, so key and tempo are read afresh from the database. An id that
    // is no longer found there gives the same neutral pills as no selection.
    if (const std::optional<qint64> id = current_item_id()) row = _host.ctx.sdb.queue_item(*id);
    const QString accent = theme_colour(_host.ctx.theme, "accent");
    const host_logic::PillLook key =
        host_logic::key_pill(row ? std::optional<qint64>(row->key) : std::nullopt, accent, PILL_CSS);
    const host_logic::PillLook tempo =
        host_logic::tempo_pill(row ? std::optional<qint64>(row->tempo) : std::nullopt, accent, PILL_CSS);
    _host.ui.lbl_item_key->setText(key.text);
    _host.ui.lbl_item_key->setStyleSheet(key.style);
    _host.ui.lbl_item_tempo->setText(tempo.text);
    _host.ui.lbl_item_tempo->setStyleSheet(tempo.style);
}

// Both arguments are steps to add to the stored values, not new values; 0 means that side was not
// asked to change. The handler after the body covers every statement in it, and settings already
// stored before a failure are not taken back.
void QueueControl::adjust_item(int key, int tempo) try {
    std::optional<qint64> qid = current_item_id();
    if (!qid) {
        const std::optional<qint64>& singer = _host.selection.singer();
        const QList<db::QueueRow> queue = singer ? _host.ctx.sdb.queue(*singer) : QList<db::QueueRow>();
        if (queue.isEmpty()) {
            _host.ctx.status(QStringLiteral("Select a queued song first"));
            return;
        }
        // The first song is used without selecting its row, so a further step with nothing
        // selected looks up the first song again.
        qid = queue.first().id;
    }
    const std::optional<db::QueueRow> row = _host.ctx.sdb.queue_item(*qid);
    // The song may have left the queue since the list was drawn.
    if (!row) return;
    const int limit = _host.ctx.settings.get(config::setting::MaxKeySteps);
    const host_logic::KeyTempoStep next = host_logic::step_item(row->key, row->tempo, key, tempo, limit);
    _host.ctx.show.set_item_settings(*qid, next.key, next.tempo);
    playback::PlaybackEngine* engine = &_host.ctx.engine;
    // The new values are stored for any queued song, but the engine is touched just when this very
    // song is playing and loaded. A tempo step alone, such as key 0 and tempo 5, calls set_tempo
    // and leaves the engine's key as it is.
    if (_host.ctx.show.playing_item() == qid && engine && engine->loaded()) {
        if (key != 0) engine->set_key(next.key);
        if (tempo != 0) engine->set_tempo(next.tempo);
    }
    _host.ctx.refresh_wanted();
} catch (...) {
    _host.ctx.report_failure("adjust_item", std::current_exception());
}

void QueueControl::on_songs_dropped_on_queue(const SongList& songs) try {
    // An empty drop ends here, before the host could be asked for a singer.
    if (!songs.isEmpty()) queue_for_selected(songs);
} catch (...) {
    _host.ctx.report_failure("on_songs_dropped_on_queue", std::current_exception());
}

void QueueControl::on_queue_reordered() {
    const std::optional<qint64>& singer = _host.selection.singer();
    if (!singer) return;
    QueueList* const queue_list = _host.ui.queue_list;
    QList<qint64> ids;
    for (int i = 0; i < queue_list->count(); ++i) ids << queue_list->item(i)->data(Qt::UserRole).toLongLong();
    // If 7 is dragged above the playing 3, the rows read 7, 3, 5 and the order stored is 3, 7, 5.
    _host.ctx.show.reorder_queue(*singer, playing_first(ids, _host.ctx.show.playing_item()));
}

QMenu* QueueControl::queue_menu(qint64 qid) {
    // The window is the parent, but the caller should delete the menu after use, as on_queue_menu
    // does; otherwise each one stays until the window goes.
    auto* menu = new QMenu(&_host.ctx.window);
    // The actions capture the queue id and not the list item, because refresh_queue deletes the
    // items.
    _host.ctx.add_action(menu, QStringLiteral("▶ Play Now"), this, "start_item",
                         [this, qid] { _host.turns.start_item(qid); });
    _host.ctx.add_action(menu, QStringLiteral("Move to Top"), this, "_queue_move", [this, qid] { _queue_move(qid); });
    _host.ctx.add_action(menu, QStringLiteral("Remove from Queue"), this, "remove_song",
                         [this, qid] { _host.ctx.show.remove_song(qid); });
    menu->addSeparator();
    // The engine is left alone: a song playing now keeps sounding as it is.
    _host.ctx.add_action(menu, QStringLiteral("Reset Key && Tempo"), this, "set_item_settings",
                         [this, qid] { _host.ctx.show.set_item_settings(qid, 0, 100); });
    return menu;
}

void QueueControl::on_queue_menu(const QPoint& pos) {
    // Null when the click is below the last row: no menu opens then.
    const QListWidgetItem* item = _host.ui.queue_list->itemAt(pos);
    if (!item) return;
    // The id is read before exec(), whose own event loop may let a refresh delete the item. The
    // pointer deletes the menu once exec() returns.
    const std::unique_ptr<QMenu> menu(queue_menu(item->data(Qt::UserRole).toLongLong()));
    menu->exec(_host.ui.queue_list->viewport()->mapToGlobal(pos));
}

void QueueControl::_queue_move(qint64 qid, bool) {
    const std::optional<qint64>& singer = _host.selection.singer();
    if (!singer) return;
    QList<qint64> ids;
    // The order comes from the database, not from the rows on screen.
    for (const db::QueueRow& row : _host.ctx.sdb.queue(*singer)) ids << row.id;
    // Nothing is stored when the song is not in the selected singer's queue, for example because
    // it was removed meanwhile.
    if (!ids.removeOne(qid)) return;
    ids.prepend(qid);
    // With 3 playing and the queue 3, 5, 8, moving 8 gives 8, 3, 5 and then 3, 8, 5: the top is
    // the place right after the playing song.
    _host.ctx.show.reorder_queue(*singer, playing_first(ids, _host.ctx.show.playing_item()));
}

}  // namespace velmora::ui

#include "moc_queue_control.cpp"
