// Show administration: singer and history dialogs, settings, renamed files, backups, New Night.
// Bodies are filled in as each part of the window is built; until then a method does
// nothing and gives a neutral result.

#include "velmora/ui/main_window/main_window.h"

#include "velmora/config/settings.h"
#include "velmora/library/manager.h"
#include "velmora/ui/recap/recap_dialog.h"
#include "velmora/ui/settings/settings_dialog.h"
#include "velmora/ui/singers/singer_cleaner.h"

#include <QDesktopServices>
#include <QUrl>

namespace velmora::ui {

// Runs the Singer Cleaner modally; however it was closed, every list is redrawn from the show.
void MainWindow::open_singer_cleaner() {
    {
        singers::SingerCleanerDialog dlg(*this);
        dlg.exec();
    }
    refresh_all();
}
void MainWindow::open_singers_dialog() {}
void MainWindow::open_history_selected() {}
void MainWindow::open_history(qint64) {}
// Runs the Settings dialog modally; on Save the edited copy becomes the live settings and is
// written. Applying each changed group comes with the window's apply step.
void MainWindow::open_settings_body(const QString& tab) {
    const json::Json before = settings.data();
    dialogs::SettingsDialog dlg(settings, &library, this, tab);
    connect(&dlg, &dialogs::SettingsDialog::rescan_requested, this, [this] { library.rescan_all(); });
    if (dlg.exec() != QDialog::Accepted) return;
    settings.update(dlg.data);
    settings.save();
    _songbook_settings_saved(before);
    _apply_audience_settings(before);
}
// Runs the Night Recap modally over tonight's history.
void MainWindow::on_night_recap() {
    recap::RecapDialog dlg(*this);
    dlg.exec();
}
// Hands the path to the desktop's own opener: no shell ever reads it.
void MainWindow::_open_path(const QString& path) {
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        status(QStringLiteral("Couldn't open ") + path + QStringLiteral(": no program to open it"));
}

}  // namespace velmora::ui
