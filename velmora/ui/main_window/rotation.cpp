// The rotation and queue panel: lists, singer and queue actions, queueing with duplicate checks, waits.
// Bodies are filled in as each part of the window is built; until then a method does
// nothing and gives a neutral result.

#include "velmora/ui/main_window/main_window.h"

#include "velmora/config/settings.h"
#include "velmora/db/showdb.h"
#include "velmora/library/manager.h"
#include "velmora/playback/engine.h"
#include "velmora/show/manager.h"
#include "velmora/ui/main_window/frame.h"
#include "velmora/ui/main_window/host_logic_audience.h"
#include "velmora/ui/main_window/host_logic_lists.h"
#include "velmora/ui/main_window/lists.h"
#include "velmora/ui/main_window/next_song_check.h"
#include "velmora/ui/main_window/queue_control.h"
#include "velmora/ui/main_window/wait_estimates.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QInputDialog>
#include <QLabel>
#include <QSignalBlocker>
#include <QStringListModel>

#include <algorithm>

namespace velmora::ui {

namespace {

QString theme_colour(const json::Json& theme, const char* key) { return json::to_qstring(theme.value(key, json::Json())); }

}  // namespace

void MainWindow::refresh_rotation() {
    const QList<qint64> rotation = show_mgr.rotation();
    const QList<qint64> first = show_mgr.upcoming(1, false);
    // The next singer's id, 0 (no singer has it) when nobody waits.
    const qint64 next = first.isEmpty() ? 0 : first.first();
    const QString cur_colour = theme_colour(theme, "current_singer");
    const QString next_colour = theme_colour(theme, "next_singer");
    const QString muted = theme_colour(theme, "muted_text");
    const double remaining = engine && engine->loaded ? std::max(0.0, engine->duration - engine->time_pos) : 0.0;
    // One wait list for the whole pass; each row reads its own entry from it.
    const QList<show::Wait> waits = show_mgr.wait_list(remaining, _waits->_changeover());
    const std::optional<qint64> stage = show_mgr.on_stage();
    const QString since = show_mgr.night_started();

    QListWidgetItem* remembered = nullptr;
    {
        // Scoped, so a failing read mid-pass never leaves the list deaf. Rows are updated in
        // place: a row whose look is unchanged is not touched, so a refresh repaints and
        // relays out only what changed.
        const QSignalBlocker block(rotation_list);
        int place = 0;
        for (qint64 sid : rotation) {
            host_logic::RotationRowInputs in;
            in.place = ++place;
            in.name = sdb.singer_name(sid);
            in.waiting = sdb.queue_count(sid);
            in.sung = sdb.sung_tonight(sid, since);
            in.on_break = show_mgr.away().contains(sid);
            in.on_stage = stage == sid;
            in.next = !first.isEmpty() && next == sid;
            const std::optional<std::pair<qint64, QString>>& problem = _next_check->next_problem();
            if (in.next && problem) {
                const QList<db::QueueRow> q = sdb.queue(sid);
                if (!q.isEmpty() && q.first().id == problem->first) in.problem = problem->second;
            }
            const show::WaitInfo w = show::ShowManager::wait_of(waits, sid);
            in.ahead = w.ahead;
            in.seconds = w.seconds;
            in.current_singer_colour = cur_colour;
            in.next_singer_colour = next_colour;
            in.muted_colour = muted;
            const host_logic::RotationRowLook look = host_logic::rotation_row(in);

            QListWidgetItem* item = rotation_list->item(place - 1);
            if (!item) {
                item = new QListWidgetItem;
                rotation_list->addItem(item);
            }
            // Each setter leaves a role that already holds the value alone.
            item->setText(look.text);
            item->setData(Qt::UserRole, sid);
            item->setData(Qt::BackgroundRole,
                          look.background.isEmpty() ? QVariant() : QVariant(QBrush(QColor(look.background))));
            item->setData(Qt::ForegroundRole,
                          look.foreground.isEmpty() ? QVariant() : QVariant(QBrush(QColor(look.foreground))));
            item->setToolTip(look.tooltip);
            if (_selection.is(sid)) remembered = item;
        }
        while (rotation_list->count() > place) delete rotation_list->takeItem(rotation_list->count() - 1);
        if (rotation_list->currentItem() != remembered) rotation_list->setCurrentItem(remembered);
        if (!remembered && _selection.singer() && !rotation.contains(*_selection.singer())) _selection.clear();
    }
    lbl_rot_count->setText(host_logic::singer_count(rotation.size()));

    // The model is reset only when the names changed, so typing in the add-singer edit is not
    // disturbed by refreshes that change no name.
    const QStringList names = sdb.singer_names();
    if (singer_completer_model->stringList() != names) singer_completer_model->setStringList(names);
}

void MainWindow::_queue_new_singer(const SongList& songs) {
    if (const std::optional<qint64> sid = ask_singer()) _queue->queue_songs(*sid, songs);
}

}  // namespace velmora::ui
