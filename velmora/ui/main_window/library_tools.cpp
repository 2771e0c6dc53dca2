// The Library menu's tools: the health check window (one for the whole run, never blocking the
// host window), the "Songs We Didn't Have" list and the small dialog that logs one such song.

#include "velmora/db/showdb.h"
#include "velmora/songbook/wanted.h"
#include "velmora/ui/library_tools/add_wanted_dialog.h"
#include "velmora/ui/library_tools/health_dialog.h"
#include "velmora/ui/library_tools/wanted_dialog.h"
#include "velmora/ui/main_window/main_window.h"

#include <QLineEdit>

namespace velmora::ui {

void MainWindow::open_health_check() {
    if (_health_dialog == nullptr) _health_dialog = new library_tools::HealthDialog(services(), ffmpeg);
    _health_dialog->setModal(false);
    _health_dialog->show();
    _health_dialog->raise();
    _health_dialog->activateWindow();
}

void MainWindow::open_wanted() {
    library_tools::WantedDialog dlg(this, sdb.con(), settings);
    dlg.exec();
}

namespace {

QString wanted_status_text(int count) {
    QString msg = QStringLiteral("Added to Songs We Didn't Have");
    if (count > 1) msg += QStringLiteral(" (asked for %1 times now)").arg(count);
    return msg;
}

}  // namespace

void MainWindow::log_wanted() {
    const QString asker = _selection.singer() ? sdb.singer_name(*_selection.singer()) : QString();
    const QString typed = search != nullptr ? search->text() : QString();
    library_tools::AddWantedDialog dlg(this, typed, asker);
    if (dlg.exec() != QDialog::Accepted) return;
    const QString artist = dlg.artist->text();
    const QString title = dlg.title->text();
    if (artist.trimmed().isEmpty() && title.trimmed().isEmpty()) return;
    const int count = songbook::add_wanted(sdb.con(), artist, title, dlg.singer->text().trimmed());
    // A song whose artist and title hold nothing that can be looked up is not stored: say nothing.
    if (count >= 1) status(wanted_status_text(count));
}

}  // namespace velmora::ui
