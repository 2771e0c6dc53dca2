// What the host does to singers from the rotation side of the panel: adding a typed singer,
// naming one whenever an action needs a singer, selecting, storing a dragged order, songs
// dropped on a singer row, the rotation list's right-click menu, starting a singer's next song
// at once, renaming and removing.

#include "velmora/ui/main_window/main_window.h"

#include "velmora/base/text.h"
#include "velmora/db/showdb.h"
#include "velmora/show/manager.h"
#include "velmora/ui/main_window/host_logic_queueing.h"
#include "velmora/ui/main_window/lists.h"
#include "velmora/ui/main_window/queue_control.h"
#include "velmora/ui/main_window/turn_runner.h"
#include "velmora/ui/widgets/tooltip.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

#include <memory>

namespace velmora::ui {

namespace {

}  // namespace

// Turns the host's clicks, drops and dialogs into calls on the show manager, while `_selection`
// holds the singer that the queue panel and "Sing Now" work on. Singers travel as ids: a list row
// carries its own under Qt::UserRole, and the menu's actions capture the id by value. ask_singer()
// serves both the empty-area menu and drops without a singer, and it adds and selects in one go.
// Adding and renaming finish with refresh_all(), whereas reordering, breaks and removal end here
// at the manager call.
void MainWindow::on_add_singer() {
    const QString typed = text::strip(add_singer_edit->text());
    if (typed.isEmpty()) return;
    const std::optional<qint64> sid = show_mgr.add_singer(typed);
    add_singer_edit->clear();
    if (QCompleter* c = add_singer_edit->completer()) c->popup()->hide();
    // The completer may put its pick back once control returns to the event loop.
    QTimer::singleShot(0, add_singer_edit, [edit = add_singer_edit] { edit->clear(); });
    // The edit has been emptied by now, so a name that gave no id is not left behind; only the
    // selection, message and refresh are skipped.
    if (!sid) return;
    // Selected before refresh_all(), because refresh_rotation() makes current the row whose id
    // matches the selection.
    _selection.select(sid);
    status(QStringLiteral("Added ") + sdb.singer_name(*sid) + QStringLiteral(" to the rotation"));
    refresh_all();
    add_singer_edit->setFocus();
}

// Gives nothing when the dialog is cancelled or the name is blank. Otherwise the singer is in
// `_selection` on return, but no view has been redrawn: that is left to the caller.
std::optional<qint64> MainWindow::ask_singer() {
    bool ok = false;
    const QString name = QInputDialog::getItem(this, QStringLiteral("Singer"),
                                               QStringLiteral("Singer name (new or existing):"), sdb.singer_names(),
                                               -1, true, &ok);
    if (!ok || text::strip(name).isEmpty()) return std::nullopt;
    const std::optional<qint64> sid = show_mgr.add_singer(name);
    if (sid) _selection.select(sid);
    return sid;
}

void MainWindow::on_rotation_select(QListWidgetItem* cur, QListWidgetItem*) {
    if (cur)
        _selection.select(cur->data(Qt::UserRole).toLongLong());
    else
        _selection.clear();
    // Only the queue follows the selection, so the rotation is not redrawn. refresh_rotation()
    // blocks the list's signals while it sets the current row, which keeps a redraw from coming
    // back through here.
    _queue->refresh_queue();
}

// Reads the rows as they stand after the drag and hands over the whole order, not a single move:
// rows holding ids 7, 3, 5 become {7, 3, 5}.
void MainWindow::on_rotation_reordered() {
    QList<qint64> order;
    for (int i = 0; i < rotation_list->count(); ++i) order << rotation_list->item(i)->data(Qt::UserRole).toLongLong();
    show_mgr.set_order(order);
}

void MainWindow::on_songs_dropped_on_singer(qint64 sid, const SongList& songs) try {
    if (songs.isEmpty()) return;
    std::optional<qint64> target = sid;
    // A negative id, such as -1, stands for a drop with no singer. If the host then cancels the
    // dialog, `target` is empty and no song is queued.
    if (sid < 0) target = ask_singer();
    if (!target) return;
    _queue->queue_songs(*target, songs);
} catch (...) {
    _report_failure("on_songs_dropped_on_singer", std::current_exception());
}

QMenu* MainWindow::_rotation_menu(std::optional<qint64> sid) {
    auto* menu = new QMenu(this);
    if (!sid) {
        menu->addAction(QStringLiteral("Add singer..."), this, [this] {
            if (ask_singer()) refresh_all();
        });
        return menu;
    }
    const qint64 id = *sid;
    // The lambdas below capture this reference by reference, which binds them to the window's
    // show_mgr and not to a local, so they stay valid after this method returns.
    show::ShowManager& mgr = show_mgr;
    menu->addAction(QStringLiteral("▶  Make Next Singer"), this, [&mgr, id] { mgr.make_next(id); });
    // skip_next() takes no id and acts on whoever is next, so the action is offered only when this
    // singer is that one. With nobody upcoming the list is empty, the comparison fails and the
    // action is left out.
    if (mgr.upcoming(1) == QList<qint64>{id})
        menu->addAction(QStringLiteral("⏭  Skip Their Turn (this round)"), this, [&mgr] { mgr.skip_next(); });
    menu->addAction(QStringLiteral("Sing Now (start their next song)"), this,
                    safe_slot("on_play_singer_now", [this] { on_play_singer_now(); }));
    if (mgr.away().contains(id))
        menu->addAction(QStringLiteral("☕  Back From Break"), this, [&mgr, id] { mgr.set_away(id, false); });
    else
        menu->addAction(QStringLiteral("☕  On Break (skip until back)"), this, [&mgr, id] { mgr.set_away(id, true); });
    menu->addSeparator();
    // The rotation is read when the action is triggered, not when the menu is built. With {4, 7,
    // 9} and id 9 the new order is {9, 4, 7}; "Move to Bottom" with id 4 would give {7, 9, 4}.
    menu->addAction(QStringLiteral("Move to Top"), this, [&mgr, id] {
        QList<qint64> order{id};
        for (qint64 other : mgr.rotation())
            if (other != id) order << other;
        mgr.set_order(order);
    });
    menu->addAction(QStringLiteral("Move to Bottom"), this, [&mgr, id] {
        QList<qint64> order;
        for (qint64 other : mgr.rotation())
            if (other != id) order << other;
        mgr.set_order(order << id);
    });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Rename..."), this, [this, id] { rename_singer(id); });
    menu->addAction(QStringLiteral("Song History..."), this, [this, id] { open_history(id); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Remove from Rotation"), this, [this, id] { remove_singer(id); });
    return menu;
}

void MainWindow::on_rotation_menu(const QPoint& pos) {
    QListWidgetItem* item = rotation_list->itemAt(pos);
    std::optional<qint64> sid;
    if (item) {
        // The press has made the row current already; made sure of here, since "Sing Now"
        // starts the selected singer.
        rotation_list->setCurrentItem(item);
        sid = item->data(Qt::UserRole).toLongLong();
    }
    // The window is the menu's parent, so without this owner every right-click would leave one
    // more menu alive until the window closes. exec() returns only once the menu is done.
    const std::unique_ptr<QMenu> menu(_rotation_menu(sid));
    menu->exec(rotation_list->viewport()->mapToGlobal(pos));
}

void MainWindow::on_play_singer_now() {
    if (!_selection.singer()) return;
    const qint64 sid = *_selection.singer();
    const std::optional<qint64> playing = show_mgr.playing_item();
    for (const db::QueueRow& row : sdb.queue(sid)) {
        // The song being played is still in its singer's queue and must not be started again: with
        // rows 12 and 15 and 12 playing, 15 starts. When nothing plays, the empty optional equals
        // no id and the first row is taken.
        if (playing == row.id) continue;
        _turns->start_item(row.id);
        return;
    }
    status(sdb.singer_name(sid) + QStringLiteral(" has no songs queued"));
}

void MainWindow::rename_singer(qint64 sid) {
    bool ok = false;
    const QString name = QInputDialog::getText(this, QStringLiteral("Rename singer"), QStringLiteral("New name:"),
                                               QLineEdit::Normal, sdb.singer_name(sid), &ok);
    if (!ok || text::strip(name).isEmpty()) return;
    if (!sdb.rename_singer(sid, name))
        plain_box(this, QMessageBox::Warning, QStringLiteral("Rename"),
                  QStringLiteral("Another saved singer already has that name."), QMessageBox::Ok);
    // Runs after a refused rename as well as a successful one.
    refresh_all();
}

void MainWindow::remove_singer(qint64 sid) {
    if (show_mgr.on_stage() == sid) {
        plain_box(this, QMessageBox::Information, QStringLiteral("Remove singer"),
                  QStringLiteral("That singer is singing right now. Stop the song first."), QMessageBox::Ok);
        return;
    }
    // The question is asked only when songs are queued; a singer with an empty queue goes without
    // one.
    const qint64 count = sdb.queue_count(sid);
    if (count > 0 &&
        plain_box(this, QMessageBox::Question, QStringLiteral("Remove singer"),
                  host_logic::remove_question(sdb.singer_name(sid), count),
                  QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    show_mgr.remove_from_rotation(sid);
}

}  // namespace velmora::ui
