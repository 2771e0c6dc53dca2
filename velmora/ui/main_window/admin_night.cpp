// Show administration, the night: the start-up New Night offer, New Night, bringing the
// cleared rotation back and putting the last sung song back.

#include "velmora/ui/main_window/main_window.h"

#include "velmora/base/log.h"
#include "velmora/playback/engine.h"
#include "velmora/show/manager.h"
#include "velmora/ui/main_window/host_logic_admin.h"
#include "velmora/ui/main_window/host_logic_show.h"

#include <QDateTime>
#include <QMessageBox>

namespace velmora::ui {

// Starts a new night, or takes back a cleared rotation or a sung song, through show_mgr, and puts
// the outcome in the status line. The start-up offer and the menu entry each ask in their own
// words, and a Yes to either ends in _new_night_steps, so both clear the show in the same order.
VELMORA_LOGGER(lcNight, "velmora.ui.main_window")

void MainWindow::_maybe_new_night() {
    std::optional<QString> question;
    try {
        question = host_logic::new_night_offer(show_mgr.rotation().size(), show_mgr.last_activity(),
                                               QDateTime::currentDateTime());
    } catch (...) {
        // A failed check costs only the offer: it is logged and no question appears.
        log::exception(lcNight(), QStringLiteral("new night check"));
        return;
    }
    if (!question) return;
    // No is the default button, so a stray Enter keeps the rotation.
    if (QMessageBox::question(this, QStringLiteral("New night?"), *question, QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::No) == QMessageBox::Yes)
        _new_night_steps();
}

void MainWindow::_new_night_steps() {
    // The archive has to come first, while the rotation is still there to be saved.
    _auto_backup(QStringLiteral("before New Night"));
    show_mgr.new_night();
    // The selection may still point at a singer of the rotation just cleared.
    _selection.clear();
    status(QStringLiteral("New night started. Cleared it by mistake? Show > Bring Back Last Rotation."));
}

void MainWindow::on_new_night() {
    // A loaded song blocks New Night before any question is asked; without an engine there is
    // nothing to stop.
    if (engine && engine->loaded) {
        QMessageBox::information(this, QStringLiteral("New night"), QStringLiteral("Stop the current song first."));
        return;
    }
    if (QMessageBox::question(this, QStringLiteral("New night"),
                              QStringLiteral("Clear tonight's rotation and all queued songs?\n(Saved singers, history "
                                             "and key settings are kept.)"),
                              QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        _new_night_steps();
}

void MainWindow::on_bring_back_rotation() {
    if (!show_mgr.has_prev_night()) {
        QMessageBox::information(this, QStringLiteral("Bring Back Last Rotation"),
                                 QStringLiteral("There's no cleared rotation to bring back yet.\n\n(Older backups: "
                                                "Show > Backups > Restore From Backup.)"));
        return;
    }
    status(host_logic::bring_back_line(show_mgr.restore_prev_night()));
}

void MainWindow::on_undo_last() { status(host_logic::undo_line(show_mgr.undo_last())); }

}  // namespace velmora::ui
