#pragma once
// What the host window brings into the show's history from outside: singers and their history
// from other hosting programs' databases and exports and from this program's backups, and the
// history and queue rows following song files that the library tool renamed or moved (at
// start-up in the background, and after a rename list is imported).
//
// GUI thread only; the import runs on the "HistoryImport" worker behind a progress window and
// the start-up rename check on "follow-renames", both answering here through queued calls.

#include "velmora/ui/main_window/host_context.h"
#include "velmora/base/json.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QVariant;
class QWidget;

namespace velmora::backup { class BackupWork; }
namespace velmora::db { class ShowDB; }
namespace velmora::history_import { struct ImportCounts; }

namespace velmora::ui {

class HistoryImports : public HostObject {
    Q_OBJECT
public:
    // What the imports use of the host window; the objects named outlive them.
    struct Host {
        // The show's objects, the window, the status line, the guard and the notices.
        HostContext& ctx;
    };

    explicit HistoryImports(Host host);
    ~HistoryImports() override;

    // ---- renamed files (the library tool's journal and rename lists) ----
    // The same on the "follow-renames" worker; its counts land through _renames_done.
    void follow_renames_bg();
    void import_rename_list();

    // ---- singer history ----
    void import_karma();

Q_SIGNALS:
    // The start-up rename check's counts, delivered queued on the GUI thread.
    void renames_done(const QVariant& result);

private:
    // ---- its own steps ----------------------------------------------------------------
    // Re-points history and queue rows at renamed files now; the counts ("history", "queue",
    // "songs"), or an empty object when the repair failed (logged).
    json::Json _follow_renames(bool quiet = true);
    // Shows the start-up rename check's counts when songs were re-pointed.
    void _renames_landed(const QVariant& result);
    // The KDB.mdb preselected by the history import's file dialog, or empty.
    QString _karma_start_file();
    // Reads a history CSV on a worker, asks for its columns, then imports it.
    void _read_history_csv(const QString& path, std::shared_ptr<backup::BackupWork> tmp);
    // Starts an import job on the "HistoryImport" worker behind the progress window.
    void _start_history_import(
        std::function<history_import::ImportCounts(const std::function<void(const QString&)>&, const QString&)> job);

    Host _host;
    // The newest import's extraction folder, private in the data folder (a kill leaves it for
    // the next start's sweep); each import's job keeps its own until it ends.
    std::shared_ptr<backup::BackupWork> _hoster_tmp;
};

}  // namespace velmora::ui
