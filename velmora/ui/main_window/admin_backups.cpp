// Backups from the host window: the automatic archive taken before New Night, before a restore
// and on close.

#include "velmora/ui/main_window/main_window.h"

#include "velmora/backup/archive.h"
#include "velmora/base/log.h"
#include "velmora/config/settings.h"

#include <QApplication>

namespace velmora::ui {

VELMORA_LOGGER(lcBackups, "velmora.ui.main_window")

// The host sees only the wait cursor. When the chosen folder fails (a drive not plugged in), the
// same archive goes to the default folder in Documents; the host's choice stays as it is.
void MainWindow::_auto_backup(const QString& reason) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        backup::make_backup(settings, true, reason);
    } catch (...) {
        log::exception(lcBackups(), QStringLiteral("automatic backup failed"));
        const json::Json chosen = settings.get("backup_folder");
        if (chosen.is_string() && !chosen.get<std::string>().empty()) {
            try {
                backup::make_backup(settings, true, reason, backup::default_dir());
            } catch (...) {
                log::exception(lcBackups(), QStringLiteral("automatic backup to Documents failed too"));
            }
        }
    }
    QApplication::restoreOverrideCursor();
}

}  // namespace velmora::ui
