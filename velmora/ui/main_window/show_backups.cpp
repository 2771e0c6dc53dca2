// Backups from the host window: the backup folder, Back Up Now, choosing the folder, staging a
// restore for the next start, exporting the singer history, and the automatic archive taken
// before New Night, before a restore and on close. All of it runs on the GUI thread but the
// close's archive, which a worker writes while a small window shows the wait; the file work is
// the backup module's.

#include "velmora/ui/main_window/show_backups.h"
#include "velmora/ui/main_window/host_hooks.h"

#include "velmora/backup/archive.h"
#include "velmora/backup/copies.h"
#include "velmora/backup/history_csv.h"
#include "velmora/backup/restore.h"
#include "velmora/backup/util.h"
#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/base/run_then.h"
#include "velmora/base/text.h"
#include "velmora/base/threads.h"
#include "velmora/config/paths.h"
#include "velmora/config/settings.h"
#include "velmora/ui/widgets/tooltip.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>

namespace velmora::ui {

VELMORA_LOGGER(lcBackups, "velmora.ui.main_window")

namespace {

const QString RESTORE_TITLE = QStringLiteral("Restore From Backup");
const QString EXPORT_TITLE = QStringLiteral("Export Singer History");

QString grouped(qint64 n) { return text::group_thousands(n); }

// An automatic archive into the chosen folder (Documents when none is chosen); when the chosen
// folder fails (a drive not plugged in), the same archive goes to Documents. The archive
// written, or empty when none was (each failure logged). Touches no settings: runs anywhere.
QString write_auto_backup(const QString& chosen, const QString& reason) {
    try {
        return backup::write_backup(chosen.isEmpty() ? backup::default_dir() : chosen, true, reason);
    } catch (...) {
        log::exception(lcBackups(), QStringLiteral("automatic backup failed"));
    }
    if (chosen.isEmpty()) return {};
    try {
        return backup::write_backup(backup::default_dir(), true, reason);
    } catch (...) {
        log::exception(lcBackups(), QStringLiteral("automatic backup to Documents failed too"));
    }
    return {};
}

}  // namespace

ShowBackups::ShowBackups(Host host) : _host(std::move(host)) {}

ShowBackups::~ShowBackups() = default;

// Where the file dialogs start and what Open Backups Folder opens: the backup folder, made when
// missing; when it can't be made (a drive not plugged in), the default folder's path, which
// then need not exist.
QString ShowBackups::_backup_dir() {
    try {
        return backup::backup_dir(_host.ctx.settings);
    } catch (const OSError&) {
        return backup::default_dir();
    }
}

// The host sees only the wait cursor. When the chosen folder fails (a drive not plugged in), the
// same archive goes to the default folder in Documents; the host's choice stays as it is.
void ShowBackups::_auto_backup(const QString& reason) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        backup::make_backup(_host.ctx.settings, true, reason);
    } catch (...) {
        log::exception(lcBackups(), QStringLiteral("automatic backup failed"));
        const json::Json chosen = _host.ctx.settings.get("backup_folder");
        if (chosen.is_string() && !chosen.get<std::string>().empty()) {
            try {
                backup::make_backup(_host.ctx.settings, true, reason, backup::default_dir());
            } catch (...) {
                log::exception(lcBackups(), QStringLiteral("automatic backup to Documents failed too"));
            }
        }
    }
    QApplication::restoreOverrideCursor();
}

void ShowBackups::backup_on_close(std::function<void()> done) {
    _host.ctx.settings.flush();  // the archive takes the settings file as it is on disk
    const json::Json chosen = _host.ctx.settings.get("backup_folder");
    const QString folder = chosen.is_string() ? QString::fromStdString(chosen.get<std::string>()) : QString();
    _close_wait = std::make_unique<QProgressDialog>(QStringLiteral("Saving your show..."), QString(), 0, 0);
    QProgressDialog& wait = *_close_wait;
    wait.setWindowTitle(config::APP_NAME);
    wait.setCancelButton(nullptr);
    wait.setWindowModality(Qt::ApplicationModal);
    wait.setMinimumDuration(0);
    wait.show();
    std::function<void()> before = _host.ctx.hooks.on_close_backup;
    threads::run_then<QString>(
        QStringLiteral("CloseBackup"), &wait,
        [folder, before]() -> QString {
            // The answer comes however the work ends: an error escaping here is reported as any
            // other of a worker, and the close goes on without its archive.
            try {
                if (before) before();
                return write_auto_backup(folder, QStringLiteral("on close"));
            } catch (...) {
                threads::thread_excepthook(QStringLiteral("CloseBackup"), std::current_exception());
            }
            return QString();
        },
        [this, done = std::move(done)](const QString& archive) {
            _close_wait.reset();
            if (!archive.isEmpty()) {
                try {
                    backup::note_backup(_host.ctx.settings, archive);
                } catch (...) {
                    log::exception(lcBackups(), QStringLiteral("automatic backup failed"));
                }
            }
            if (done) done();
        });
}

// A manual backup into the backup folder, with its result box; no second attempt elsewhere.
void ShowBackups::backup_now() {
    QString archive;
    backup::Counts counts;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        archive = backup::make_backup(_host.ctx.settings, false, QStringLiteral("Back Up Now"));
        counts = backup::counts();
    } catch (...) {
        const std::exception_ptr e = std::current_exception();
        QApplication::restoreOverrideCursor();
        log::exception(lcBackups(), QStringLiteral("backup failed"), e);
        plain_box(&_host.ctx.window, QMessageBox::Warning, QStringLiteral("Back Up Now"),
                  QStringLiteral("The backup couldn't be saved:\n") + error_message(e) +
                      QStringLiteral("\n\nIf you picked a USB stick or network folder, check it's plugged in."));
        return;
    }
    QApplication::restoreOverrideCursor();

    QMessageBox box(&_host.ctx.window);
    box.setIcon(QMessageBox::Information);
    box.setWindowTitle(QStringLiteral("Backup saved"));
    box.setText(QStringLiteral("Saved ") + grouped(counts.singers) + QStringLiteral(" singers and ") +
                grouped(counts.history) + QStringLiteral(" songs of history, with their key changes."));
    box.setInformativeText(archive +
                           QStringLiteral("\n\nVelmora Host also backs up on its own at every New Night and when you "
                                          "close it (the last 30 are kept). Copy a backup to a USB stick or cloud "
                                          "drive now and then so it's safe if this computer dies."));
    QPushButton* open_folder = box.addButton(QStringLiteral("Open Folder"), QMessageBox::ActionRole);
    box.addButton(QMessageBox::Ok);
    make_plain(box);
    box.exec();
    if (box.clickedButton() == open_folder) _host.open_path(QFileInfo(archive).absolutePath());
}

// Stores the chosen folder at once (not tested for writing: Back Up Now reports on it).
void ShowBackups::choose_backup_folder() {
    const QString folder = QFileDialog::getExistingDirectory(
        &_host.ctx.window, QStringLiteral("Where should backups be saved?"), _backup_dir(),
        QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    if (folder.isEmpty()) return;
    _host.ctx.settings.set("backup_folder", folder.toStdString());
    _host.ctx.settings.save_async();
    if (plain_question(&_host.ctx.window, QStringLiteral("Backup folder"),
                       QStringLiteral("Backups will be saved to:\n") + folder +
                           QStringLiteral("\n\nMake a backup there now?")))
        backup_now();
}

// Checks the chosen backup and stages it; the next start swaps it in. Declined, or failing before
// the host answered, nothing stays staged.
void ShowBackups::restore_backup() {
    const QString chosen = QFileDialog::getOpenFileName(
        &_host.ctx.window, QStringLiteral("Choose a Velmora Host backup"), _backup_dir(),
        QStringLiteral("Velmora Host backup (*.zip *.db);;All files (*)"), nullptr, QFileDialog::DontUseNativeDialog);
    if (chosen.isEmpty()) return;

    backup::Counts theirs;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        theirs = backup::stage_restore(chosen);
    } catch (...) {
        const std::exception_ptr e = std::current_exception();
        QApplication::restoreOverrideCursor();
        plain_box(&_host.ctx.window, QMessageBox::Warning, RESTORE_TITLE, error_message(e));
        return;
    }
    QApplication::restoreOverrideCursor();

    const auto unstage = [] {
        try {
            backup::detail::remove_db_files(backup::PENDING_RESTORE());
        } catch (const OSError&) {
            // Left for the next start's check.
        }
    };
    bool yes = false;
    try {
        const backup::Counts mine = backup::counts();
        yes = plain_question(
            &_host.ctx.window, RESTORE_TITLE,
            QStringLiteral("This backup has ") + grouped(theirs.singers) + QStringLiteral(" singers and ") +
                grouped(theirs.history) + QStringLiteral(" songs of history.\nRight now you have ") +
                grouped(mine.singers) + QStringLiteral(" singers and ") + grouped(mine.history) +
                QStringLiteral(" songs of history.\n\nRestoring replaces your singers, history, key changes and saved "
                               "rotation with the backup. What you have now is saved first, so this can be undone."
                               "\n\nVelmora Host needs to restart to finish. Restore and close now?"));
    } catch (...) {
        // The host never agreed: the next start must not swap it in.
        unstage();
        throw;
    }
    if (!yes) {
        unstage();
        return;
    }

    _auto_backup(QStringLiteral("before restore"));
    // Kept in memory for the shutdown, which saves the settings and so makes no second archive.
    _host.ctx.settings.set("last_backup_at", double(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
    QMessageBox::information(&_host.ctx.window, RESTORE_TITLE,
                             QStringLiteral("Velmora Host will close now. Open it again and your backup will be loaded."));
    _host.ctx.window.close();
}

// The whole singer history as a CSV file where the host wants it.
void ShowBackups::export_history_csv() {
    const QString path = QFileDialog::getSaveFileName(
        &_host.ctx.window, QStringLiteral("Export singer history"),
        QDir(_backup_dir()).filePath(QStringLiteral("singer-history.csv")), QStringLiteral("CSV (*.csv)"),
        nullptr, QFileDialog::DontUseNativeDialog);
    if (path.isEmpty()) return;
    qint64 rows = 0;
    try {
        rows = backup::export_history_csv(path);
    } catch (...) {
        const std::exception_ptr e = std::current_exception();
        log::exception(lcBackups(), QStringLiteral("history export failed"), e);
        plain_box(&_host.ctx.window, QMessageBox::Warning, EXPORT_TITLE, QStringLiteral("Couldn't save that file:\n") + error_message(e));
        return;
    }
    _host.ctx.status(QStringLiteral("Exported ") + grouped(rows) + QStringLiteral(" songs of singer history to ") + path);
    plain_box(&_host.ctx.window, QMessageBox::Information, EXPORT_TITLE,
              QStringLiteral("Saved ") + grouped(rows) +
                  QStringLiteral(" songs of singer history.\n\nIt opens in Excel, and on another computer you can "
                                 "bring it in with Show > Import Singer History."));
}

}  // namespace velmora::ui
