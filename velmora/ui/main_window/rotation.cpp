// The queue list of the selected singer and the selected song's key and tempo pills.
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

void MainWindow::refresh_queue() {
    const std::optional<qint64> keep = _current_item_id();
    {
        const QSignalBlocker block(queue_list);
        queue_list->clear();
        if (!_selection.singer()) {
            lbl_queue->setText(host_logic::queue_header(std::nullopt));
        } else {
            lbl_queue->setText(host_logic::queue_header(sdb.singer_name(*_selection.singer())));
            const double limit = settings.get_number("long_song_seconds");
            const QString long_colour = theme_colour(theme, "long_song");
            const QString cur_colour = theme_colour(theme, "current_singer");
            const std::optional<qint64> playing = show_mgr.playing_item();
            int place = 0;
            for (const db::QueueRow& row : sdb.queue(*_selection.singer())) {
                host_logic::QueueRowInputs in;
                in.place = ++place;
                in.title = row.title;
                in.artist = row.artist;
                in.path = row.path;
                in.duration = row.duration;
                in.key = row.key;
                in.tempo = row.tempo;
                in.playing = playing == row.id;
                in.long_song_seconds = limit;
                const host_logic::QueueRowLook look = host_logic::queue_row(in);

                auto* item = new QListWidgetItem(look.text);
                item->setData(Qt::UserRole, row.id);
                item->setToolTip(look.tooltip);
                if (look.long_song && !in.playing) item->setForeground(QBrush(QColor(long_colour)));
                if (in.playing) {
                    item->setBackground(QBrush(QColor(cur_colour)));
                    item->setForeground(QBrush(QColor(QStringLiteral("#ffffff"))));
                    QFont f = item->font();
                    f.setBold(true);
                    item->setFont(f);
                    item->setFlags(item->flags() & ~Qt::ItemIsDragEnabled);
                }
                queue_list->addItem(item);
                if (keep == row.id) queue_list->setCurrentItem(item);
                if (look.needs_length) library.request_duration(row.path);
            }
        }
    }
    _update_item_controls();
}

std::optional<qint64> MainWindow::_current_item_id() {
    const QListWidgetItem* item = queue_list->currentItem();
    if (!item) return std::nullopt;
    return item->data(Qt::UserRole).toLongLong();
}

void MainWindow::_update_item_controls() {
    std::optional<db::QueueRow> row;
    if (const std::optional<qint64> id = _current_item_id()) row = sdb.queue_item(*id);
    const QString accent = theme_colour(theme, "accent");
    const host_logic::PillLook key =
        host_logic::key_pill(row ? std::optional<qint64>(row->key) : std::nullopt, accent, PILL_CSS);
    const host_logic::PillLook tempo =
        host_logic::tempo_pill(row ? std::optional<qint64>(row->tempo) : std::nullopt, accent, PILL_CSS);
    lbl_item_key->setText(key.text);
    lbl_item_key->setStyleSheet(key.style);
    lbl_item_tempo->setText(tempo.text);
    lbl_item_tempo->setStyleSheet(tempo.style);
}

}  // namespace velmora::ui
