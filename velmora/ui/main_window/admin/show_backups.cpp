// Backups from the host window: the backup folder, Back Up Now, choosing the folder, staging a
// restore for the next start, exporting the singer history, and the automatic archive taken
// before New Night, before a restore and on close. Every archive and a restore's check run on a
// worker, one at a time, while the show goes on (the close's archive behind a small window
// showing the wait); the file work is the backup module's.

#include "velmora/ui/main_window/admin/show_backups.h"
#include "velmora/ui/main_window/host_hooks.h"
#include "velmora/ui/main_window/admin/host_logic_admin.h"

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
#include "velmora/platform/processes/priority.h"
#include "velmora/ui/widgets/tooltip.h"
#include "velmora/ui/guard.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

#include <utility>

namespace velmora::ui {

VELMORA_LOGGER(lcBackups, "velmora.ui.main_window")

namespace {

const QString RESTORE_TITLE = QStringLiteral("Restore From Backup");
const QString EXPORT_TITLE = QStringLiteral("Export Singer History");
// Said while a backup job runs.
const QString SAVING_LINE = QStringLiteral("Saving a backup of your show...");

QString grouped(qint64 n) { return text::group_thousands(n); }

// The staged restore taken back; one that can't be removed is left for the next start, which
// removes it.
void unstage_restore() {
    try {
        backup::unstage_restore();
    } catch (const OSError&) {
        log::exception(lcBackups(), QStringLiteral("staged restore left for the next start"));
    }
}

// An automatic archive into the chosen folder (Documents when none is chosen); when the chosen
// folder fails (a drive not plugged in), the same archive goes to Documents. The archive
// written, or empty when none was (each failure logged); with no archive, `full` is the error of
// an attempt that met a full disk (null when none did). Touches no settings: runs anywhere.
QString write_auto_backup(const QString& chosen, const QString& reason, const backup::Progress& progress,
                          std::exception_ptr& full) {
    try {
        return backup::write_backup(chosen.isEmpty() ? backup::default_dir() : chosen, true, reason, progress);
    } catch (...) {
        log::exception(lcBackups(), QStringLiteral("automatic backup failed"));
        if (!backup::full_disk_of(std::current_exception()).isEmpty()) full = std::current_exception();
    }
    if (chosen.isEmpty()) return {};
    try {
        return backup::write_backup(backup::default_dir(), true, reason, progress);
    } catch (...) {
        log::exception(lcBackups(), QStringLiteral("automatic backup to Documents failed too"));
        if (!full && !backup::full_disk_of(std::current_exception()).isEmpty()) full = std::current_exception();
    }
    return {};
}

}  // namespace

ShowBackups::ShowBackups(Host host) : _host(std::move(host)) {}

ShowBackups::~ShowBackups() = default;

// Where the file dialogs start and what Open Backups Folder opens: the backup folder, made when
// missing; when it can't be made (a drive not plugged in), the default folder's path, which
// then need not exist.
QString ShowBackups::backup_dir() {
    try {
        return backup::backup_dir(_host.ctx.settings);
    } catch (const OSError&) {
        return backup::default_dir();
    }
}

bool ShowBackups::_start_job(const QString& thread, const QString& doing, std::function<JobResult()> work,
                             std::function<void(JobResult)> done) {
    if (_busy) {
        _host.ctx.status(backup::busy_line());
        return false;
    }
    _busy = true;
    _job_thread = thread;
    const quint64 id = ++_job_id;
    _doing = doing;
    _job_started = _host.ctx.mono_now();
    if (!doing.isEmpty()) _host.ctx.status(doing);
    threads::run_then<JobResult>(
        thread, this,
        [work = std::move(work)] {
            // A show's worth of copying and checking yields to the window on a machine of two cores.
            platform::lower_thread_priority();
            // The answer comes however the work ends.
            JobResult r;
            try {
                r = work();
            } catch (...) {
                r.error = std::current_exception();
            }
            return r;
        },
        [this, id, done = std::move(done)](JobResult r) {
            if (id != _job_id) {
                // A job the close stopped waiting for: only what it staged is taken back.
                if (r.staged) unstage_restore();
                return;
            }
            _busy = false;
            _host.ctx.guarded("_start_job", [&] { done(std::move(r)); });
            Q_EMIT job_finished();
            // A job its answer started is waited for too.
            if (_busy) return;
            if (std::function<void()> next = std::exchange(_after_job, {})) next();
        });
    return true;
}

backup::Progress ShowBackups::_progress_relay() {
    // The pointer is read on the GUI thread only; the worker merely carries it.
    auto target = std::make_shared<QPointer<ShowBackups>>(this);
    return [target](int percent) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return;
        window_guard().post(app, "_show_progress", [target, percent] {
            if (ShowBackups* backups = *target)
                backups->_host.ctx.guarded("_show_progress", [&] { backups->_show_progress(percent); });
        });
    };
}

void ShowBackups::_show_progress(int percent) {
    if (!_busy) return;
    Q_EMIT job_progress(percent);
    if (_host.ctx.mono_now() - _job_started < host_logic::BACKUP_PROGRESS_AFTER) return;
    if (_close_wait) {
        _close_wait->setRange(0, 100);
        _close_wait->setValue(percent);
    }
    // Straight onto the status bar: the job's own line is in the log already.
    if (!_doing.isEmpty())
        _host.ctx.window.statusBar()->showMessage(host_logic::backup_progress_line(_doing, percent), 10000);
}

// The show goes on meanwhile; the status line says the backup is under way. When the chosen
// folder fails (a drive not plugged in), the same archive goes to the default folder in
// Documents; the host's choice stays as it is.
bool ShowBackups::auto_backup(const QString& reason, std::function<void()> then) {
    _host.ctx.settings.flush();  // the archive takes the settings file as it is on disk
    const QString folder = _host.ctx.settings.get(config::setting::BackupFolder);
    return _start_job(
        QStringLiteral("Backup"), SAVING_LINE,
        [folder, reason, progress = _progress_relay()] {
            JobResult r;
            r.archive = write_auto_backup(folder, reason, progress, r.error);
            return r;
        },
        [this, then = std::move(then)](JobResult r) {
            if (!r.archive.isEmpty()) {
                try {
                    backup::note_backup(_host.ctx.settings, r.archive);
                } catch (...) {
                    log::exception(lcBackups(), QStringLiteral("automatic backup failed"));
                }
                _host.ctx.status(QStringLiteral("Backup saved: ") + r.archive);
            } else if (const QString full = backup::full_disk_of(r.error); !full.isEmpty()) {
                _host.ctx.status(backup::disk_full_line(full));
                if (!_closing)
                    plain_box(&_host.ctx.window, QMessageBox::Warning, QStringLiteral("Disk full"),
                              backup::disk_full_text(full));
            } else {
                _host.ctx.status(QStringLiteral("The automatic backup couldn't be saved. The details are in the log "
                                            "(Help > Open Log Folder)."));
            }
            if (then) then();
        });
}

bool ShowBackups::backup_on_close(bool due, std::function<void()> done) {
    _closing = true;
    // A restore's check under way is not waited for: nothing of it is kept once the window closes
    // (what it staged is taken back, or removed by the next start).
    if (_busy && _job_thread == QLatin1String("RestoreCheck")) {
        log::info(lcBackups(), QStringLiteral("The close doesn't wait for the check of a backup under way"));
        _busy = false;
        ++_job_id;
    }
    if (!due && !_busy) return false;
    if (!_busy) {
        _close_archive(std::move(done));
        return true;
    }
    // The backup under way ends first, its line in the wait; then the close's own archive.
    _show_close_wait(SAVING_LINE);
    _after_job = [this, due, done]() mutable {
        if (due) {
            _close_archive(std::move(done));
            return;
        }
        _close_wait.reset();
        if (done) done();
    };
    _limit_close_wait(done);
    return true;
}

void ShowBackups::_limit_close_wait(std::function<void()> done) {
    const quint64 id = _job_id;
    _host.ctx.later(_close_wait_limit, this, "_limit_close_wait", [this, id, done] {
        // Still the wait it was set for: the close ends without what is still being written (a
        // partial archive the next start removes).
        if (id != _job_id || !_busy) return;
        log::warning(lcBackups(), QStringLiteral("The close stopped waiting for the backup after %1 s; what it was "
                                                 "writing is removed at the next start")
                                      .arg(_close_wait_limit.count() / 1000));
        _busy = false;
        ++_job_id;
        _after_job = {};
        _close_wait.reset();
        if (done) done();
    });
}

void ShowBackups::_show_close_wait(const QString& line) {
    _close_wait = std::make_unique<QProgressDialog>(line, QString(), 0, 0);
    QProgressDialog& wait = *_close_wait;
    wait.setWindowTitle(config::APP_NAME);
    wait.setCancelButton(nullptr);
    wait.setWindowModality(Qt::ApplicationModal);
    wait.setMinimumDuration(0);
    wait.show();
}

void ShowBackups::_close_archive(std::function<void()> done) {
    _host.ctx.settings.flush();  // the archive takes the settings file as it is on disk
    const QString folder = _host.ctx.settings.get(config::setting::BackupFolder);
    _show_close_wait(QStringLiteral("Saving your show..."));
    std::function<void()> before = _host.ctx.hooks.on_close_backup;
    if (!_start_job(
        QStringLiteral("CloseBackup"), QString(),
        [folder, before, progress = _progress_relay()] {
            // An error escaping here is reported as any other of a worker, and the close goes on
            // without its archive.
            try {
                if (before) before();
                JobResult r;
                r.archive = write_auto_backup(folder, QStringLiteral("on close"), progress, r.error);
                return r;
            } catch (...) {
                threads::thread_excepthook(QStringLiteral("CloseBackup"), std::current_exception());
            }
            return JobResult{};
        },
        [this, done](JobResult r) {
            _close_wait.reset();
            if (!r.archive.isEmpty()) {
                try {
                    backup::note_backup(_host.ctx.settings, r.archive);
                } catch (...) {
                    log::exception(lcBackups(), QStringLiteral("automatic backup failed"));
                }
            } else if (const QString full = backup::full_disk_of(r.error); !full.isEmpty()) {
                log::warning(lcBackups(), backup::disk_full_line(full));
            }
            if (done) done();
        })) {
        _close_wait.reset();
        if (done) done();
        return;
    }
    _limit_close_wait(done);
}

bool ShowBackups::_manual_backup(const QString& reason, bool count,
                                 const std::function<void(std::exception_ptr)>& no_folder,
                                 std::function<void(JobResult)> done) {
    if (_busy) {
        _host.ctx.status(backup::busy_line());
        return false;
    }
    QString folder;
    try {
        _host.ctx.settings.flush();  // the archive takes the settings file as it is on disk
        folder = backup::backup_dir(_host.ctx.settings);
    } catch (...) {
        no_folder(std::current_exception());
        return true;
    }
    return _start_job(
        QStringLiteral("Backup"), SAVING_LINE,
        [folder, reason, count, progress = _progress_relay()] {
            JobResult r;
            r.archive = backup::write_backup(folder, false, reason, progress);
            if (count) r.counts = backup::counts();
            return r;
        },
        std::move(done));
}

bool ShowBackups::backup_first(const QString& reason, std::function<void(std::exception_ptr)> done) {
    const auto failed = [this, done](std::exception_ptr e) {
        const QString full = backup::full_disk_of(e);
        _host.ctx.status(full.isEmpty() ? QStringLiteral("The backup couldn't be saved.") : backup::disk_full_line(full));
        done(e);
    };
    return _manual_backup(
        reason, false,
        [this, failed](std::exception_ptr e) {
            // Told as a failure on the worker is, once this has returned.
            _host.ctx.later(0, this, "backup_first", [failed, e] { failed(e); });
        },
        [this, done, failed](JobResult r) {
            if (r.error) {
                failed(r.error);
                return;
            }
            backup::note_backup(_host.ctx.settings, r.archive);
            _host.ctx.status(QStringLiteral("Backup saved: ") + r.archive);
            done(nullptr);
        });
}

void ShowBackups::backup_now() {
    const auto failed = [this](std::exception_ptr e) {
        log::exception(lcBackups(), QStringLiteral("backup failed"), e);
        if (_closing) return;  // the status line has said it
        const QString full = backup::full_disk_of(e);
        plain_box(&_host.ctx.window, QMessageBox::Warning, QStringLiteral("Back Up Now"),
                  !full.isEmpty() ? backup::disk_full_text(full)
                                  : QStringLiteral("The backup couldn't be saved:\n") + error_message(e) +
                                        QStringLiteral("\n\nIf you picked a USB stick or network folder, check it's "
                                                       "plugged in."));
    };
    _manual_backup(QStringLiteral("Back Up Now"), true, failed, [this, failed](JobResult r) {
        if (r.error) {
            const QString full = backup::full_disk_of(r.error);
            _host.ctx.status(full.isEmpty() ? QStringLiteral("The backup couldn't be saved.") : backup::disk_full_line(full));
            failed(r.error);
            return;
        }
        backup::note_backup(_host.ctx.settings, r.archive);
        _host.ctx.status(QStringLiteral("Backup saved: ") + r.archive);
        if (_closing) return;  // the window is going: no box to wait for
        QMessageBox box(&_host.ctx.window);
        box.setIcon(QMessageBox::Information);
        box.setWindowTitle(QStringLiteral("Backup saved"));
        box.setText(QStringLiteral("Saved ") + grouped(r.counts.singers) + QStringLiteral(" singers and ") +
                    grouped(r.counts.history) + QStringLiteral(" songs of history, with their key changes."));
        box.setInformativeText(
            r.archive + QStringLiteral("\n\nVelmora Host also backs up on its own at every New Night and when you "
                                       "close it (the last 30 are kept). Copy a backup to a USB stick or cloud "
                                       "drive now and then so it's safe if this computer dies."));
        QPushButton* open_folder = box.addButton(QStringLiteral("Open Folder"), QMessageBox::ActionRole);
        box.setEscapeButton(box.addButton(QMessageBox::Ok));  // Esc and the close button: OK
        make_plain(box);
        box.exec();
        if (box.clickedButton() == open_folder) _host.ctx.open_path(QFileInfo(r.archive).absolutePath());
    });
}

// Stores the chosen folder at once (not tested for writing: Back Up Now reports on it).
void ShowBackups::choose_backup_folder() {
    const QString folder = QFileDialog::getExistingDirectory(
        &_host.ctx.window, QStringLiteral("Where should backups be saved?"), backup_dir(),
        QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    if (folder.isEmpty()) return;
    _host.ctx.settings.set(config::setting::BackupFolder, folder);
    _host.ctx.settings.save_async();
    if (plain_question(&_host.ctx.window, QStringLiteral("Backup folder"),
                       QStringLiteral("Backups will be saved to:\n") + folder +
                           QStringLiteral("\n\nMake a backup there now?")))
        backup_now();
}

// Checks the chosen backup and stages it on the "RestoreCheck" worker; the host's Yes makes it the
// restore the next start swaps in. Declined, or failing before the host answered, nothing stays
// staged (and a staged file a crash left is removed by the next start).
void ShowBackups::restore_backup() {
    if (_busy) {
        _host.ctx.status(backup::busy_line());
        return;
    }
    const QString chosen = QFileDialog::getOpenFileName(
        &_host.ctx.window, QStringLiteral("Choose a Velmora Host backup"), backup_dir(),
        QStringLiteral("Velmora Host backup (*.zip *.db);;All files (*)"), nullptr, QFileDialog::DontUseNativeDialog);
    if (chosen.isEmpty()) return;
    _start_job(
        QStringLiteral("RestoreCheck"), QStringLiteral("Checking the backup..."),
        [chosen, progress = _progress_relay()] {
            JobResult r;
            r.counts = backup::stage_restore(chosen, backup::RESTORE_MEMBER_LIMIT, progress);
            r.staged = true;
            // What the host has now, for the question; counted here too.
            try {
                r.mine = backup::counts();
            } catch (...) {
                // The host never agreed: the next start must not swap it in.
                unstage_restore();
                r.error = std::current_exception();
            }
            return r;
        },
        [this](JobResult r) { _restore_checked(std::move(r)); });
}

void ShowBackups::_restore_checked(JobResult checked) {
    _host.ctx.status(QString());
    if (_closing) {
        // The window is going before the host could answer: nothing stays staged.
        if (checked.staged) unstage_restore();
        return;
    }
    if (!checked.staged) {
        plain_box(&_host.ctx.window, QMessageBox::Warning, RESTORE_TITLE, error_message(checked.error));
        return;
    }
    // Checked and staged, but the live database could not be counted: nothing stays staged,
    // and the error goes on as any other nothing caught.
    if (checked.error) std::rethrow_exception(checked.error);
    const backup::Counts theirs = checked.counts;
    const backup::Counts mine = checked.mine;
    const bool yes = plain_question(
        &_host.ctx.window, RESTORE_TITLE,
        QStringLiteral("This backup has ") + grouped(theirs.singers) + QStringLiteral(" singers and ") +
            grouped(theirs.history) + QStringLiteral(" songs of history.\nRight now you have ") +
            grouped(mine.singers) + QStringLiteral(" singers and ") + grouped(mine.history) +
            QStringLiteral(" songs of history.\n\nRestoring replaces your singers, history, key changes and saved "
                           "rotation with the backup. What you have now is saved first, so this can be undone."
                           "\n\nVelmora Host needs to restart to finish. Restore and close now?"));
    if (_closing) {
        // The window began to close while the question was open (an end request): no restore
        // the host could not finish agreeing to.
        unstage_restore();
        return;
    }
    if (!yes) {
        // The staged copy is as big as the show: removed on a worker, as one more job, so that a
        // restore chosen next never meets it half-removed.
        _start_job(QStringLiteral("RestoreCheck"), QString(), [] {
            unstage_restore();
            return JobResult{};
        }, [](JobResult) {});
        return;
    }

    // Only now is it the restore the next start applies.
    try {
        backup::confirm_restore();
    } catch (...) {
        const std::exception_ptr e = std::current_exception();
        log::exception(lcBackups(), QStringLiteral("restore couldn't be made pending"), e);
        unstage_restore();
        plain_box(&_host.ctx.window, QMessageBox::Warning, RESTORE_TITLE,
                  QStringLiteral("The backup couldn't be set up for the restore:\n") + error_message(e));
        return;
    }
    auto_backup(QStringLiteral("before restore"), [this] {
        // Kept in memory for the shutdown, which saves the settings and so makes no second archive.
        _host.ctx.settings.set(config::setting::LastBackupAt, double(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
        QMessageBox::information(&_host.ctx.window, RESTORE_TITLE,
                                 QStringLiteral("Velmora Host will close now. Open it again and your backup will be "
                                                "loaded."));
        _host.ctx.window.close();
    });
}

// The whole singer history as a CSV file where the host wants it.
void ShowBackups::export_history_csv() {
    const QString path = QFileDialog::getSaveFileName(
        &_host.ctx.window, QStringLiteral("Export singer history"),
        QDir(backup_dir()).filePath(QStringLiteral("singer-history.csv")), QStringLiteral("CSV (*.csv)"),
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

#include "moc_show_backups.cpp"
