// What the host does to singers from the rotation side of the panel: the rotation list's rows,
// adding a typed singer, selecting, storing a dragged order, the rotation list's right-click
// menu, starting a singer's next song at once, renaming and removing.

#include "velmora/ui/main_window/show/rotation_control.h"

#include "velmora/base/text.h"
#include "velmora/db/showdb.h"
#include "velmora/playback/engine.h"
#include "velmora/show/manager.h"
#include "velmora/ui/main_window/song_files.h"
#include "velmora/ui/main_window/show/host_logic_lists.h"
#include "velmora/ui/main_window/show/host_logic_queueing.h"
#include "velmora/ui/main_window/show/lists.h"
#include "velmora/ui/main_window/show/next_song_check.h"
#include "velmora/ui/main_window/show/queue_control.h"
#include "velmora/ui/main_window/show_selection.h"
#include "velmora/ui/main_window/show/turn_runner.h"
#include "velmora/ui/main_window/show/wait_estimates.h"
#include "velmora/ui/widgets/tooltip.h"

#include <QAbstractItemView>
#include <QBrush>
#include <QColor>
#include <QCompleter>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPoint>
#include <QSignalBlocker>
#include <QStringListModel>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace velmora::ui {

// Keeps the rotation list in step with the show and turns the host's actions on it into calls on
// the show manager, the selection and the queue. Data flows one way in refresh_rotation: order,
// waits, stage and break state are read from the show and the database and written into the rows.
// Each row carries its singer's id under Qt::UserRole, and the selection, reorder and menu
// handlers read it back from there, so the list itself holds no other link to a singer. The
// selected singer lives in ShowSelection, which the queue control shares, and a redraw restores
// the current row from it.
RotationControl::RotationControl(Host host) : _host(std::move(host)) {}

// Walks the rotation once, filling row after row, then cuts off surplus rows and restores the
// current one. Values that are the same for the whole pass, such as colours, waits and the start
// of the night, are read once before the loop, so the rows agree with each other.
void RotationControl::refresh_rotation() {
    const QList<qint64> rotation = _host.ctx.show.rotation();
    const QList<qint64> first = _host.ctx.show.upcoming(1, false);
    // The next singer's id, 0 (no singer has it) when nobody waits.
    const qint64 next = first.isEmpty() ? 0 : first.first();
    const QString cur_colour = theme_colour(_host.ctx.theme, "current_singer");
    const QString next_colour = theme_colour(_host.ctx.theme, "next_singer");
    const QString muted = theme_colour(_host.ctx.theme, "muted_text");
    const playback::PlaybackEngine* engine = &_host.ctx.engine;
    // What is left of the loaded song, never below zero: duration 240 at position 200 gives 40,
    // and a position of 250 gives 0 rather than -10. With nothing loaded it is 0. The wait list
    // starts from this value.
    const double remaining = engine && engine->loaded() ? std::max(0.0, engine->duration() - engine->time_pos()) : 0.0;
    // One wait list for the whole pass; each row reads its own entry from it.
    const QList<show::Wait> waits = _host.ctx.show.wait_list(remaining, _host.waits.changeover());
    const std::optional<qint64> stage = _host.ctx.show.on_stage();
    const QString since = _host.ctx.show.night_started();

    // Stays null when the selected singer has no row; setCurrentItem below then leaves the list
    // without a current row.
    QListWidgetItem* remembered = nullptr;
    {
        // Scoped, so a failing read mid-pass never leaves the list deaf. Rows are updated in
        // place: a row whose look is unchanged is not touched, so a refresh repaints and
        // relays out only what changed.
        const QSignalBlocker block(_host.ui.rotation_list);
        // Counts from 1 for display and doubles as the row index: the first singer gets place 1
        // and row 0. After the loop it equals the number of rows needed.
        int place = 0;
        for (qint64 sid : rotation) {
            host_logic::RotationRowInputs in;
            in.place = ++place;
            in.name = _host.ctx.sdb.singer_name(sid);
            in.waiting = _host.ctx.sdb.queue_count(sid);
            in.sung = _host.ctx.sdb.sung_tonight(sid, since);
            in.on_break = _host.ctx.show.away().contains(sid);
            // `stage` may hold no value; the comparison is then false for every singer.
            in.on_stage = stage == sid;
            in.next = !first.isEmpty() && next == sid;
            const std::optional<std::pair<qint64, QString>>& problem = _host.next_check.next_problem();
            // The problem belongs to one queue row, not to the singer. It is shown only while that
            // row still stands first in the next singer's queue, so a finding about a song since
            // moved or removed does not mark the one now in its place.
            if (in.next && problem) {
                const QList<db::QueueRow> q = _host.ctx.sdb.queue(sid);
                if (!q.isEmpty() && q.first().id == problem->first) in.problem = problem->second;
            }
            const show::WaitInfo w = show::ShowManager::wait_of(waits, sid);
            in.ahead = w.ahead;
            in.seconds = w.seconds;
            in.current_singer_colour = cur_colour;
            in.next_singer_colour = next_colour;
            in.muted_colour = muted;
            const host_logic::RotationRowLook look = host_logic::rotation_row(in);

            QListWidgetItem* item = _host.ui.rotation_list->item(place - 1);
            // No item at this index means the list is shorter than the rotation. Rows are filled
            // from the top, so the added one lands at exactly this index.
            if (!item) {
                item = new QListWidgetItem;
                _host.ui.rotation_list->addItem(item);
            }
            // Each setter leaves a role that already holds the value alone.
            item->setText(look.text);
            item->setData(Qt::UserRole, sid);
            item->setData(RotationList::PARTS_ROLE, host_logic::rotation_row_data(look.parts));
            // An invalid QVariant clears the role. Rows are reused by position, so without it a
            // row could keep the colour of the singer who stood there before.
            item->setData(Qt::BackgroundRole,
                          look.background.isEmpty() ? QVariant() : QVariant(QBrush(QColor(look.background))));
            item->setData(Qt::ForegroundRole,
                          look.foreground.isEmpty() ? QVariant() : QVariant(QBrush(QColor(look.foreground))));
            item->setToolTip(look.tooltip);
            if (_host.selection.is(sid)) remembered = item;
        }
        // Removes surplus rows from the end: with 5 rows and 3 singers, rows 4 and 3 go. takeItem
        // hands the item over to the caller, hence the delete.
        while (_host.ui.rotation_list->count() > place)
            delete _host.ui.rotation_list->takeItem(_host.ui.rotation_list->count() - 1);
        // Done while the list's signals are still blocked, so restoring the current row does not
        // run on_rotation_select and redraw the queue.
        if (_host.ui.rotation_list->currentItem() != remembered) _host.ui.rotation_list->setCurrentItem(remembered);
        // The selection is cleared only when the singer is really gone from the rotation read in
        // this pass.
        if (!remembered && _host.selection.singer() && !rotation.contains(*_host.selection.singer()))
            _host.selection.clear();
    }
    _host.ui.lbl_rot_count->setText(host_logic::singer_count(rotation.size()));

    // The model is reset only when the names changed, so typing in the add-singer edit is not
    // disturbed by refreshes that change no name.
    const QStringList names = _host.ctx.sdb.singer_names();
    if (_host.ui.singer_completer_model->stringList() != names) _host.ui.singer_completer_model->setStringList(names);
}

void RotationControl::on_add_singer() {
    const QString typed = text::strip(_host.ui.add_singer_edit->text());
    if (typed.isEmpty()) return;
    // Taken before add_singer, because afterwards the singer is in the rotation either way and the
    // status line could not tell "already in" from "added".
    const auto before = _host.ctx.show.rotation();
    const std::optional<qint64> sid = _host.ctx.show.add_singer(typed);
    _host.ui.add_singer_edit->clear();
    if (QCompleter* c = _host.ui.add_singer_edit->completer()) c->popup()->hide();
    // The completer may put its pick back once control returns to the event loop.
    _host.ctx.later(0, _host.ui.add_singer_edit, "on_add_singer", [edit = _host.ui.add_singer_edit] { edit->clear(); });
    // Comes after the edit is cleared, so the typed text goes even when no singer came of it.
    if (!sid) return;
    _host.selection.select(sid);
    // Reads the name back by id, so the status line shows the singer as stored rather than as
    // typed.
    const QString name = _host.ctx.sdb.singer_name(*sid);
    _host.ctx.status(before.contains(*sid) ? name + QStringLiteral(" is already in the rotation")
                                           : QStringLiteral("Added ") + name + QStringLiteral(" to the rotation"));
    _host.ctx.refresh_wanted();
    _host.ui.add_singer_edit->setFocus();
}

// `cur` is null when the list has no current row left. Only the queue is redrawn, since the
// rotation rows do not change with the selection.
void RotationControl::on_rotation_select(QListWidgetItem* cur, QListWidgetItem*) {
    if (cur)
        _host.selection.select(cur->data(Qt::UserRole).toLongLong());
    else
        _host.selection.clear();
    _host.queue.refresh_queue();
}

void RotationControl::select_singer(qint64 sid, std::optional<int> note_key) {
    _host.selection.select(sid);
    // The refresh draws the singer's row current and their queue.
    _host.ctx.refresh_wanted();
    // The key waits in the selection until queue_songs takes it for this singer. An empty note_key
    // is passed on as well, since that is what drops a key left earlier.
    _host.selection.leave_note_key(sid, note_key);
}

// Reads the list's current row, whereas on_play_singer_now goes by the shared selection.
std::optional<qint64> RotationControl::current_singer() const {
    const QListWidgetItem* item = _host.ui.rotation_list->currentItem();
    if (!item) return std::nullopt;
    return item->data(Qt::UserRole).toLongLong();
}

// Rebuilds the whole order from the ids in the rows, top to bottom, once the list has moved them,
// and hands it to the show in one call.
void RotationControl::on_rotation_reordered() {
    QList<qint64> order;
    for (int i = 0; i < _host.ui.rotation_list->count(); ++i)
        order << _host.ui.rotation_list->item(i)->data(Qt::UserRole).toLongLong();
    _host.ctx.show.set_order(order);
}

// Builds the menu and leaves running and deleting it to the caller; the window as parent would
// otherwise keep it until it closes itself. The actions hold the singer's id by value and the show
// manager by reference, so they act on the state at the time of the click.
QMenu* RotationControl::rotation_menu(std::optional<qint64> sid) {
    auto* menu = new QMenu(&_host.ctx.window);
    if (!sid) {
        _host.ctx.add_action(menu, QStringLiteral("Add singer..."), &_host.ctx.window, "ask_singer", [this] {
            // ask_singer has already added and selected the singer; what remains is the redraw,
            // which a cancelled question does not need.
            if (_host.queue.ask_singer()) _host.ctx.refresh_wanted();
        });
        return menu;
    }
    const qint64 id = *sid;
    show::ShowManager& mgr = _host.ctx.show;
    _host.ctx.add_action(menu, QStringLiteral("▶  Make Next Singer"), &_host.ctx.window, "make_next",
                         [&mgr, id] { mgr.make_next(id); });
    // Offered only on the row of the singer whose turn is next, because skip_next takes no id and
    // skips whoever is next.
    if (mgr.upcoming(1) == QList<qint64>{id})
        _host.ctx.add_action(menu, QStringLiteral("⏭  Skip Their Turn (this round)"), &_host.ctx.window, "skip_next",
                             [&mgr] { mgr.skip_next(); });
    _host.ctx.add_action(menu, QStringLiteral("Sing Now (start their next song)"), &_host.ctx.window, "on_play_singer_now",
                         [this] { on_play_singer_now(); });
    // Shows one of the two entries, depending on whether the singer is on a break while the menu
    // is built.
    if (mgr.away().contains(id))
        _host.ctx.add_action(menu, QStringLiteral("☕  Back From Break"), &_host.ctx.window, "set_away",
                             [&mgr, id] { mgr.set_away(id, false); });
    else
        _host.ctx.add_action(menu, QStringLiteral("☕  On Break (skip until back)"), &_host.ctx.window, "set_away",
                             [&mgr, id] { mgr.set_away(id, true); });
    menu->addSeparator();
    _host.ctx.add_action(menu, QStringLiteral("Move to Top"), &_host.ctx.window, "rotation_menu", [&mgr, id] {
        // Puts this singer first and keeps the others in their order: 1, 2, 3 with singer 3 moved
        // gives 3, 1, 2. The rotation is read when the entry is chosen, not when the menu opens.
        QList<qint64> order{id};
        for (qint64 other : mgr.rotation())
            if (other != id) order << other;
        mgr.set_order(order);
    });
    _host.ctx.add_action(menu, QStringLiteral("Move to Bottom"), &_host.ctx.window, "rotation_menu", [&mgr, id] {
        // The counterpart: 1, 2, 3 with singer 1 moved gives 2, 3, 1.
        QList<qint64> order;
        for (qint64 other : mgr.rotation())
            if (other != id) order << other;
        mgr.set_order(order << id);
    });
    menu->addSeparator();
    _host.ctx.add_action(menu, QStringLiteral("Rename..."), &_host.ctx.window, "rename_singer",
                         [this, id] { rename_singer(id); });
    _host.ctx.add_action(menu, QStringLiteral("Song History..."), &_host.ctx.window, "open_history",
                         [this, id] { _host.open_history(id); });
    menu->addSeparator();
    _host.ctx.add_action(menu, QStringLiteral("Remove from Rotation"), &_host.ctx.window, "remove_singer",
                         [this, id] { remove_singer(id); });
    return menu;
}

void RotationControl::on_rotation_menu(const QPoint& pos) {
    QListWidgetItem* item = _host.ui.rotation_list->itemAt(pos);
    std::optional<qint64> sid;
    if (item) {
        // The press has made the row current already; made sure of here, since "Sing Now"
        // starts the selected singer.
        _host.ui.rotation_list->setCurrentItem(item);
        sid = item->data(Qt::UserRole).toLongLong();
    }
    // Deletes the menu once exec returns, so that menus do not pile up as children of the window
    // with every right-click. A click below the rows leaves `sid` empty and gives the short menu.
    const std::unique_ptr<QMenu> menu(rotation_menu(sid));
    menu->exec(_host.ui.rotation_list->viewport()->mapToGlobal(pos));
}

// Starts the first song in the selected singer's queue that is not the one playing: with rows 7
// and 8 queued and 7 playing, 8 starts. With nothing playing the first row is taken. An empty
// queue, or one holding only the playing song, ends in the status message.
void RotationControl::on_play_singer_now() {
    if (!_host.selection.singer()) return;
    const qint64 sid = *_host.selection.singer();
    const std::optional<qint64> playing = _host.ctx.show.playing_item();
    for (const db::QueueRow& row : _host.ctx.sdb.queue(sid)) {
        if (playing == row.id) continue;
        _host.turns.start_item(row.id);
        // One song is started and the loop left; the remaining rows were read before the start and
        // are not looked at again.
        return;
    }
    _host.ctx.status(_host.ctx.sdb.singer_name(sid) + QStringLiteral(" has no songs queued"));
}

// A cancelled dialog or a blank name changes nothing. The strip serves the blank test only; the
// name is passed on as typed.
void RotationControl::rename_singer(qint64 sid) {
    bool ok = false;
    const QString name =
        QInputDialog::getText(&_host.ctx.window, QStringLiteral("Rename singer"), QStringLiteral("New name:"),
                              QLineEdit::Normal, _host.ctx.sdb.singer_name(sid), &ok);
    if (!ok || text::strip(name).isEmpty()) return;
    // A false result is shown to the host as a name clash, and the singer is not asked for another
    // name.
    if (!_host.ctx.sdb.rename_singer(sid, name))
        plain_box(&_host.ctx.window, QMessageBox::Warning, QStringLiteral("Rename"),
                  QStringLiteral("Another saved singer already has that name."), QMessageBox::Ok);
    _host.ctx.refresh_wanted();
}

// Refuses while the singer is on stage, and asks first when songs are still queued for them. A
// singer with an empty queue is removed without a question.
void RotationControl::remove_singer(qint64 sid) {
    if (_host.ctx.show.on_stage() == sid) {
        plain_box(&_host.ctx.window, QMessageBox::Information, QStringLiteral("Remove singer"),
                  QStringLiteral("That singer is singing right now. Stop the song first."), QMessageBox::Ok);
        return;
    }
    const qint64 count = _host.ctx.sdb.queue_count(sid);
    // The count is tested first, so the box opens only when there is something to lose. Any answer
    // but Yes keeps the singer.
    if (count > 0 && plain_box(&_host.ctx.window, QMessageBox::Question, QStringLiteral("Remove singer"),
                               host_logic::remove_question(_host.ctx.sdb.singer_name(sid), count),
                               QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    _host.ctx.show.remove_from_rotation(sid);
}

}  // namespace velmora::ui
