// What the Song Maker's job owner reads and calls of the host window.

#include "velmora/library/manager.h"
#include "velmora/show/manager.h"
#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/song_maker/notice.h"

namespace velmora::ui {

SQLite::Database& MainWindow::main_con() { return sdb.con(); }

std::optional<qint64> MainWindow::add_singer(const QString& name) { return show_mgr.add_singer(name); }

void MainWindow::_note_change(const QString& path) { library._note_change(path); }

void MainWindow::ready_notice(const QString& label, const QString& extra, const QString& offer,
                              std::function<void()> take_offer) {
    song_maker::show_ready_notice(this, label, extra, offer, std::move(take_offer));
}

}  // namespace velmora::ui
