#pragma once
// The host window's backups: the backup folder, Back Up Now, choosing the folder, staging a
// restore for the next start, exporting the singer history, and the automatic archive taken
// before New Night, before a restore and on close. The file work is the backup module's.
//
// GUI thread only; the close's archive is written on the "CloseBackup" worker while a small
// window shows the wait.

#include "velmora/ui/main_window/host_context.h"

#include <QString>

#include <functional>
#include <memory>

class QProgressDialog;
class QWidget;

namespace velmora::config { class Settings; }

namespace velmora::ui {

class ShowBackups {
public:
    // What the backups use of the host window; the objects named outlive them.
    struct Host {
        // The show's objects, the window, the status line, the guard and the notices.
        HostContext& ctx;
        // Opens a file or folder in the system's own program.
        std::function<void(const QString&)> open_path;
    };

    explicit ShowBackups(Host host);
    ~ShowBackups();

    // Where the file dialogs start and what Open Backups Folder opens.
    QString _backup_dir();
    // An automatic archive into the backup folder, or into Documents when that fails; failures
    // are only logged.
    void _auto_backup(const QString& reason);
    // Starts the close's automatic archive on a worker and shows a small window with the wait;
    // once the archive is written and noted as the last backup, or has failed (logged), hides
    // the wait and runs `done` on the GUI thread. The event loop runs meanwhile.
    void backup_on_close(std::function<void()> done);
    void backup_now();
    void restore_backup();
    void export_history_csv();
    void choose_backup_folder();

private:
    Host _host;
    // The wait shown while the close's archive is written.
    std::unique_ptr<QProgressDialog> _close_wait;
};

}  // namespace velmora::ui
