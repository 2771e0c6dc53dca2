#pragma once
// The host window's backups: the backup folder, Back Up Now, choosing the folder, staging a
// restore for the next start, exporting the singer history, and the automatic archive taken
// before New Night, before a restore and on close. The file work is the backup module's.
//
// GUI thread only; every archive and a restore's check run on a worker, one at a time ("Backup",
// "RestoreCheck", and "CloseBackup" while a small window shows the close's wait), the status
// line saying what is under way (and, once it takes a while, how far it has come: the worker's
// word comes by queued calls), and the answer comes back here.

#include "velmora/ui/main_window/probe.h"
#include "velmora/backup/copies.h"
#include "velmora/backup/progress.h"
#include "velmora/ui/main_window/host_context.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>

class QProgressDialog;
class QWidget;

namespace velmora::config { class Settings; }

namespace velmora::ui {

class ShowBackups : public HostObject {
    Q_OBJECT
public:
    // What the backups use of the host window; the objects named outlive them.
    struct Host {
        // The show's objects, the window, the status line, the guard and the notices.
        HostContext& ctx;
    };

    explicit ShowBackups(Host host);
    ~ShowBackups() override;

    // Where the file dialogs start and what Open Backups Folder opens.
    QString backup_dir();
    // An automatic archive into the backup folder, or into Documents when that fails, written on
    // the "Backup" worker; failures are logged. `then` runs on the GUI thread once it is written or
    // has failed. While another backup job runs, nothing is started, the status line says why
    // and false is returned (`then` never runs).
    bool auto_backup(const QString& reason, std::function<void()> then = {});
    // True while a backup job runs on its worker.
    bool busy() const { return _busy; }
    // The close's backups: with `due`, starts the close's automatic archive on a worker; either
    // way a backup job under way is waited for first. While it waits a small window shows what
    // is being written; once all of it is written (the close's archive noted as the last
    // backup) or has failed (logged), hides the wait and runs `done` on the GUI thread. The event
    // loop runs meanwhile, and the job's answer is given without a box. False, and `done` never
    // runs, when nothing is due or under way. A restore's check under way is not waited for, and
    // no wait lasts longer than the close's limit: past it the close goes on (`done` runs) without
    // what is still being written.
    bool backup_on_close(bool due, std::function<void()> done);
    // How long the close waits for a backup under way and again for its own archive.
    static constexpr std::chrono::milliseconds CLOSE_WAIT_LIMIT{std::chrono::minutes(3)};
    // A backup into the backup folder that a window makes before its change (the Singer
    // Cleaner's), written on the "Backup" worker and noted as the last backup; `done` runs on
    // the GUI thread with the error that stopped it (null once written), never before this
    // returns. While another backup job runs, nothing is started, the status line says why and
    // false is returned (`done` never runs).
    bool backup_first(const QString& reason, std::function<void(std::exception_ptr)> done);
    void backup_now();
    void restore_backup();
    void export_history_csv();
    void choose_backup_folder();

Q_SIGNALS:
    // A backup job has ended and its answer has been given.
    void job_finished();
    // The backup job under way has come this far (0 to 100), as its worker said.
    void job_progress(int percent);

private:
    // ---- what tests read and set through their probe (tests/support/probes.h) ----
    friend class test::Probe<ShowBackups>;
    // A shorter limit than CLOSE_WAIT_LIMIT.
    void set_close_wait_limit(std::chrono::milliseconds limit) { _close_wait_limit = limit; }

    // What a backup job hands back: the archive written, the counts it read, and the error that
    // ended it (null when none did).
    struct JobResult {
        QString archive;
        backup::Counts counts;
        std::exception_ptr error;
        // A restore's check passed and the backup is staged (with `error`: then the live
        // database could not be counted, and it was taken back).
        bool staged = false;
        // The live database's counts, beside a staged restore's.
        backup::Counts mine;
    };
    // Runs `work` on the worker `thread` with `doing` on the status line, then `done` with its
    // result on the GUI thread; one job at a time. False when one is under way (the status line
    // says so).
    bool _start_job(const QString& thread, const QString& doing, std::function<JobResult()> work,
                    std::function<void(JobResult)> done);
    void _restore_checked(JobResult checked);
    // A backup into the backup folder as the host asks for one (not automatic), written on the
    // "Backup" worker, the counts read too when `count`; `done` gets its result. A folder that
    // can't be made goes to `no_folder` at once, before any worker. False while a job runs.
    bool _manual_backup(const QString& reason, bool count, const std::function<void(std::exception_ptr)>& no_folder,
                        std::function<void(JobResult)> done);
    // Writes the close's archive on the "CloseBackup" worker behind the wait window.
    void _close_archive(std::function<void()> done);
    // The wait window of the close, saying `line`.
    void _show_close_wait(const QString& line);
    // What a job's worker calls as it moves on: hands the percentage to the GUI thread, where
    // _show_progress shows it (nothing once the backups are gone).
    backup::Progress _progress_relay();
    // The job under way has come `percent` far: once it has run BACKUP_PROGRESS_AFTER seconds,
    // the status line (and the close's wait, as a bar) says so.
    void _show_progress(int percent);

    // Ends the close's wait for the job under way after the limit, running `done`.
    void _limit_close_wait(std::function<void()> done);

    Host _host;
    bool _busy = false;
    // The worker's name of the job under way, and the number of the latest job: an answer of an
    // older one (a job the close stopped waiting for) is dropped.
    QString _job_thread;
    quint64 _job_id = 0;
    std::chrono::milliseconds _close_wait_limit = CLOSE_WAIT_LIMIT;
    // The status line of the job under way, and when it started (monotonic seconds).
    QString _doing;
    double _job_started = 0;
    // The close, waiting for the job under way.
    std::function<void()> _after_job;
    // True once the window closes: answers go to the status line, never a box.
    bool _closing = false;
    // The wait shown while the close's archive is written.
    std::unique_ptr<QProgressDialog> _close_wait;
};

}  // namespace velmora::ui
