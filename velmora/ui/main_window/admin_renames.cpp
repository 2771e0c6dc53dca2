// Show administration: history and queue rows following song files that the library tool
// renamed or moved, at start-up in the background and after a rename list is imported.

#include "velmora/base/run_then.h"
#include "velmora/ui/main_window/main_window.h"

#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/base/threads.h"
#include "velmora/db/connection.h"
#include "velmora/db/showdb.h"
#include "velmora/history_import/renames.h"
#include "velmora/ui/main_window/host_logic_admin.h"
#include "velmora/ui/main_window/library_search.h"
#include "velmora/ui/widgets/tooltip.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QVariantMap>

namespace velmora::ui {

// Points history and queue rows at song files that have moved, by running history_import::repair
// on the show's database. _follow_renames_bg does this on a worker and brings the counts back
// through the _renames_done signal, while _follow_renames does it at once on the window's own
// connection and returns the counts. A rename list is imported first and then followed the second
// way, so its result box can show what changed.
VELMORA_LOGGER(lcRenames, "velmora.ui.main_window")

namespace {

QVariantMap counts_map(const history_import::RepairCounts& c) {
    return {{QStringLiteral("history"), qlonglong(c.history)},
            {QStringLiteral("queue"), qlonglong(c.queue)},
            {QStringLiteral("songs"), qlonglong(c.songs)}};
}

}  // namespace

void MainWindow::_renames_landed(const QVariant& result) {
    const qint64 songs = result.toMap().value(QStringLiteral("songs")).toLongLong();
    // Zero also stands for a failed run: the worker then returns an empty map, whose missing
    // "songs" reads as 0, so neither the status line nor the lists are touched.
    if (songs == 0) return;
    status(host_logic::renames_status_line(songs));
    refresh_all();
}

void MainWindow::_follow_renames_bg() {
    // UniqueConnection keeps a second call from connecting the slot again, which would report and
    // redraw twice for one result.
    connect(this, &MainWindow::_renames_done, this, &MainWindow::_renames_landed, Qt::UniqueConnection);
    // The worker opens the window's database file over a connection of its own; a database
    // without a file has nothing another connection could open.
    QString db_file;
    try {
        db_file = database_file(sdb.con());
    } catch (...) {
        db_file.clear();
    }
    if (db_file.isEmpty()) return;
    // The worker gets only a copy of the path and touches nothing of the window; the window is
    // used again in the second function, once the result is back.
    threads::run_then<QVariantMap>(
        QStringLiteral("follow-renames"), this,
        [db_file] {
            QVariantMap result;
            try {
                const std::unique_ptr<SQLite::Database> con = db::connect(db_file);
                // The counts are copied into the map before the connection closes at the end of
                // this block.
                result = counts_map(history_import::repair(*con));
            } catch (...) {
                log::exception(lcRenames(), QStringLiteral("follow renames"));
            }
            return result;
        },
        [this](QVariantMap result) { Q_EMIT _renames_done(QVariant(result)); });
}

json::Json MainWindow::_follow_renames(bool) {
    history_import::RepairCounts c;
    try {
        c = history_import::repair(sdb.con());
    } catch (...) {
        log::exception(lcRenames(), QStringLiteral("follow renames"));
        // An empty object instead of counts: import_rename_list reads each missing key as 0.
        return json::Json::object();
    }
    if (c.songs != 0) {
        status(host_logic::renames_status_line(c.songs));
        refresh_all();
    }
    return json::Json{{"history", c.history}, {"queue", c.queue}, {"songs", c.songs}};
}

void MainWindow::import_rename_list() {
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Import rename list"), QDir::homePath(),
                                                      QStringLiteral("Rename list (*.csv *.txt);;All files (*)"),
                                                      nullptr, QFileDialog::DontUseNativeDialog);
    // An empty path means the host cancelled the file dialog.
    if (path.isEmpty()) return;
    int64_t n = 0;
    try {
        n = history_import::import_rename_list(sdb.con(), path);
    } catch (...) {
        const std::exception_ptr e = std::current_exception();
        log::exception(lcRenames(), QStringLiteral("import rename list"), e);
        plain_box(this, QMessageBox::Warning, QStringLiteral("Import rename list"),
                  QStringLiteral("Couldn't read that file.\n\n") + error_message(e));
        return;
    }
    // Only now are rows repaired, with the new list already stored. The box shows both numbers: n
    // from the import and the counts from the repair.
    const json::Json c = _follow_renames();
    QMessageBox::information(this, QStringLiteral("Import rename list"),
                             host_logic::rename_list_result(n, c.value("songs", int64_t(0)),
                                                            c.value("history", int64_t(0)),
                                                            c.value("queue", int64_t(0))));
}

}  // namespace velmora::ui
