// The rotation and queue panel: lists, singer and queue actions, queueing with duplicate checks, waits.
// Bodies are filled in as each part of the window is built; until then a method does
// nothing and gives a neutral result.

#include "velmora/ui/main_window/main_window.h"

#include "velmora/db/showdb.h"
#include "velmora/show/manager.h"

#include <QInputDialog>

#include <algorithm>

namespace velmora::ui {

void MainWindow::refresh_rotation() {}
void MainWindow::refresh_queue() {}
void MainWindow::_learn_changeover() {}
double MainWindow::_changeover() { return 45.0; }
QHash<qint64, double> MainWindow::estimated_waits(const QList<qint64>&) { return {}; }
QString MainWindow::_fmt_wait(double) { return QString(); }
void MainWindow::_queue_new_singer(const SongList& songs) {
    if (const std::optional<qint64> sid = ask_singer()) queue_songs(*sid, songs);
}

std::optional<qint64> MainWindow::ask_singer() {
    QStringList names = sdb.singer_names();
    std::sort(names.begin(), names.end());
    bool ok = false;
    const QString name = QInputDialog::getItem(this, QStringLiteral("Singer"),
                                               QStringLiteral("Singer name (new or existing):"), names, -1, true, &ok);
    if (!ok) return std::nullopt;
    const std::optional<qint64> sid = show_mgr.add_singer(name);
    if (sid) selected_singer = sid;
    return sid;
}
QList<QueueDouble> MainWindow::_queue_doubles(qint64, const SongList&) { return {}; }
std::optional<SongList> MainWindow::_ask_about_doubles(qint64, const SongList& songs, const QList<QueueDouble>&) { return songs; }
// Queues the songs as they are; the checks for songs already queued come with the queue panel.
int MainWindow::queue_songs_body(qint64 sid, const SongList& songs, bool) {
    int added = 0;
    for (const SongDict& s : songs) {
        if (!s.is_object()) continue;
        db::SongRecord rec;
        rec.path = json::to_qstring(s.value("path", json::Json()));
        rec.artist = json::to_qstring(s.value("artist", json::Json()));
        rec.title = json::to_qstring(s.value("title", json::Json()));
        rec.discid = json::to_qstring(s.value("discid", json::Json()));
        const json::Json d = s.value("duration", json::Json());
        if (d.is_number()) rec.duration = d.get<double>();
        show_mgr.add_song(sid, rec);
        ++added;
    }
    return added;
}
void MainWindow::export_songbook() {}
void MainWindow::on_add_singer_body() {}
void MainWindow::on_rotation_select(QListWidgetItem*, QListWidgetItem*) {}
void MainWindow::on_rotation_reordered_body() {}
SongList MainWindow::_songs_from_files(const QStringList&) { return {}; }
void MainWindow::on_songs_dropped_on_singer_body(qint64, const SongList&) {}
void MainWindow::on_rotation_menu(const QPoint&) {}
void MainWindow::on_play_singer_now_body() {}
void MainWindow::rename_singer(qint64) {}
void MainWindow::remove_singer(qint64) {}
std::optional<qint64> MainWindow::_current_item_id() { return std::nullopt; }
void MainWindow::_update_item_controls() {}
void MainWindow::adjust_item_body(int, int) {}
void MainWindow::on_songs_dropped_on_queue_body(const SongList&) {}
void MainWindow::on_queue_reordered_body() {}
void MainWindow::on_queue_menu(const QPoint&) {}
void MainWindow::_queue_move(qint64, bool) {}

}  // namespace velmora::ui
