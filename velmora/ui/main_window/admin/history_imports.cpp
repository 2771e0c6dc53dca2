// Show administration: singers and their history brought in from other hosting programs'
// databases and exports and from this program's backups, and history and queue rows following
// song files that the library tool renamed or moved, at start-up in the background and after a
// rename list is imported. Files are recognised and read here; the import itself runs on the
// "HistoryImport" worker behind a progress window.

#include "velmora/ui/main_window/admin/history_imports.h"

#include "velmora/backup/leftovers.h"
#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/base/run_then.h"
#include "velmora/base/threads.h"
#include "velmora/config/paths.h"
#include "velmora/db/connection.h"
#include "velmora/db/showdb.h"
#include "velmora/history_import/csv.h"
#include "velmora/history_import/renames.h"
#include "velmora/history_import/sources.h"
#include "velmora/ui/dialogs/column_map_dialog.h"
#include "velmora/ui/main_window/admin/host_logic_admin.h"
#include "velmora/ui/main_window/admin/import_bridge.h"
#include "velmora/ui/main_window/show/library_search.h"
#include "velmora/ui/widgets/tooltip.h"
#include "velmora/ui/guard.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QVariantMap>

namespace velmora::ui {

VELMORA_LOGGER(lcImport, "velmora.ui.main_window")

namespace {

const QString TITLE = QStringLiteral("Import Singer History");

// The wait cursor for the life of a scope, undone whatever happens.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // Qt keeps override cursors on a stack, so each set needs exactly one restore. A copied guard
    // would restore a second time and pop a cursor that other code had set.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// An import run: the progress callback and the show database file to write.
using Job = std::function<history_import::ImportCounts(const history_import::Progress&, const QString&)>;

// Packs the counts by name so that they can cross the worker boundary as one QVariant.
// _renames_landed looks up "songs", so that key has to stay the same in both places.
QVariantMap counts_map(const history_import::RepairCounts& c) {
    return {{QStringLiteral("history"), qlonglong(c.history)},
            {QStringLiteral("queue"), qlonglong(c.queue)},
            {QStringLiteral("songs"), qlonglong(c.songs)}};
}

}  // namespace

HistoryImports::HistoryImports(Host host) : _host(std::move(host)) {
    _host.ctx.connect(this, &HistoryImports::renames_done, this, "_renames_landed", &HistoryImports::_renames_landed);
}

HistoryImports::~HistoryImports() = default;

void HistoryImports::_renames_landed(const QVariant& result) {
    // A failed background repair delivers an empty map, and a missing key converts to 0. So a
    // failure and a run with nothing to re-point both end without a status line, while "songs" = 2
    // shows the line for 2 and refreshes the wanted list.
    const qint64 songs = result.toMap().value(QStringLiteral("songs")).toLongLong();
    if (songs == 0) return;
    _host.ctx.status(host_logic::renames_status_line(songs));
    _host.ctx.refresh_wanted();
}

void HistoryImports::follow_renames_bg() {
    // The worker opens the window's database file over a connection of its own; a database
    // without a file has nothing another connection could open.
    QString db_file;
    // The path is read here, before the worker starts, so the worker needs nothing from the
    // window's database object. A throw counts as having no file, and the check is then skipped.
    try {
        db_file = _host.ctx.sdb.file();
    } catch (...) {
        db_file.clear();
    }
    if (db_file.isEmpty()) return;
    threads::run_then<QVariantMap>(
        QStringLiteral("follow-renames"), this,
        [db_file] {
            QVariantMap result;
            try {
                // The connection lives inside the try block, so it is closed on the worker before
                // the counts are handed back, also when the repair throws.
                const std::unique_ptr<SQLite::Database> con = db::connect(db_file);
                result = counts_map(history_import::repair(*con));
            } catch (...) {
                log::exception(lcImport(), QStringLiteral("follow renames"));
            }
            return result;
        },
        [this](QVariantMap result) { Q_EMIT renames_done(QVariant(result)); });
}

// Runs the repair in the calling thread on the window's own show database, so the counts are ready
// on return. The status line and the wanted list are touched only when songs were re-pointed.
json::Json HistoryImports::_follow_renames(bool) {
    history_import::RepairCounts c;
    try {
        c = history_import::repair(_host.ctx.sdb);
    } catch (...) {
        log::exception(lcImport(), QStringLiteral("follow renames"));
        return json::Json::object();
    }
    if (c.songs != 0) {
        _host.ctx.status(host_logic::renames_status_line(c.songs));
        _host.ctx.refresh_wanted();
    }
    return json::Json{{"history", c.history}, {"queue", c.queue}, {"songs", c.songs}};
}

void HistoryImports::import_rename_list() {
    const QString path = QFileDialog::getOpenFileName(&_host.ctx.window, QStringLiteral("Import rename list"), QDir::homePath(),
                                                      QStringLiteral("Rename list (*.csv *.txt);;All files (*)"),
                                                      nullptr, QFileDialog::DontUseNativeDialog);
    if (path.isEmpty()) return;
    int64_t n = 0;
    try {
        // The list has to be in the show database before _follow_renames runs, because the repair
        // is given nothing but that database. If reading the list throws, the method returns from
        // the handler and no repair is attempted.
        n = history_import::import_rename_list(_host.ctx.sdb, path);
    } catch (...) {
        const std::exception_ptr e = std::current_exception();
        log::exception(lcImport(), QStringLiteral("import rename list"), e);
        plain_box(&_host.ctx.window, QMessageBox::Warning, QStringLiteral("Import rename list"),
                  QStringLiteral("Couldn't read that file.\n\n") + error_message(e));
        return;
    }
    // A failed repair gives an empty object, and the defaults below then turn each count into 0,
    // so the result box still appears with n from the list itself.
    const json::Json c = _follow_renames();
    QMessageBox::information(&_host.ctx.window, QStringLiteral("Import rename list"),
                             host_logic::rename_list_result(n, c.value("songs", int64_t(0)),
                                                            c.value("history", int64_t(0)),
                                                            c.value("queue", int64_t(0))));
}

// ---- singer history ----

QString HistoryImports::_karma_start_file() {
    const QString home = QDir::homePath();
    // The order is the preference: the first path that is an existing file wins. With just the
    // Desktop file present, the first two tests fail and the third path is returned; with none,
    // the file dialog gets an empty start path.
    for (const QString& rel : {QStringLiteral("Documents/Karma Data/KDB.mdb"),
                               QStringLiteral("Documents/Karaosoft Data/KDB.mdb"),
                               QStringLiteral("Desktop/Karaosoft Data/KDB.mdb")}) {
        const QString p = home + QLatin1Char('/') + rel;
        if (QFileInfo(p).isFile()) return p;
    }
    return QString();
}

// Picks a file, finds a reader for it and starts one of two routes. A reader with its own read
// function becomes a job for _start_history_import; one without goes to _read_history_csv, which
// starts the import itself after the column question. Either way this returns before the import
// has finished.
void HistoryImports::import_karma() {
    const QString chosen = QFileDialog::getOpenFileName(
        &_host.ctx.window,
        QStringLiteral("Choose singer history: a Velmora Host backup .zip or exported CSV, Karma KDB.mdb, Hoster "
                       "singers.mdb or backup .zip, or a CSV/TXT"),
        _karma_start_file(),
        QStringLiteral("Singer history (*.mdb *.zip *.csv *.txt *.tsv);;Database (*.mdb);;Hoster backup (*.zip);;"
                       "Exported history (*.csv *.txt *.tsv);;All files (*)"),
        nullptr, QFileDialog::DontUseNativeDialog);
    if (chosen.isEmpty()) return;

    history_import::HistorySource source;
    Job job;
    // The extraction folder this import reads from: the job holds it until the worker ends.
    std::shared_ptr<backup::BackupWork> tmp;
    try {
        if (history_import::unpacks(chosen)) {
            // Another program's history is unpacked where only this user reads, never in the
            // shared temporary folder.
            tmp = std::make_shared<backup::BackupWork>();
            // Replacing the member drops only its own share of the previous folder. An earlier
            // import that is still running holds another share through its job.
            _hoster_tmp = tmp;
        }
        {
            // The narrow scope puts the normal cursor back before any message box opens, including
            // the one in the catch block when find_source throws.
            WaitCursor wait;
            source = history_import::find_source(chosen, tmp ? tmp->dir() : QString());
        }
        // An unrecognised file is an expected outcome, not an exception: the source comes back
        // without a reader and carries the text to show the user.
        if (!source.reader) {
            QMessageBox::information(&_host.ctx.window, TITLE, source.refusal);
            return;
        }
        if (source.reader->read) {
            // The job runs after this method has returned, so it copies what it needs out of the
            // local source. It never uses tmp by name; capturing it is what keeps the extracted
            // files in place while read works on them.
            job = [read = source.reader->read, path = source.path, tmp](const history_import::Progress& p,
                                                                        const QString& db) { return read(path, p, db); };
        } else {
            // An export whose columns the host maps, read on a worker first.
            _read_history_csv(source.path, tmp);
            return;
        }
    } catch (...) {
        const std::exception_ptr e = std::current_exception();
        log::exception(lcImport(), QStringLiteral("history import prep failed"), e);
        plain_box(&_host.ctx.window, QMessageBox::Warning, TITLE, QStringLiteral("Couldn't read that file:\n") + error_message(e));
        return;
    }

    // A reader with an empty display name starts without a question. Otherwise the host has to
    // agree, and declining leaves before a job is started.
    if (!source.reader->display_name.isEmpty() &&
        !plain_question(&_host.ctx.window, TITLE, host_logic::import_question(source.reader->display_name, chosen)))
        return;
    _start_history_import(std::move(job));
}

// The file is read on the "history-csv" worker; the column question follows here, and the rows
// become records on the import's worker.
void HistoryImports::_read_history_csv(const QString& path, std::shared_ptr<backup::BackupWork> tmp) {
    // Carries the outcome from the worker to the GUI thread: either csv is set or error is, so
    // error must be tested before csv is dereferenced. Sharing the contents lets the later import
    // job use the same rows without copying them.
    struct Read {
        std::shared_ptr<const history_import::CsvContents> csv;
        std::exception_ptr error;
    };
    _host.ctx.status(QStringLiteral("Reading ") + QFileInfo(path).fileName() + QStringLiteral("..."));
    threads::run_then<Read>(
        QStringLiteral("history-csv"), this,
        [path] {
            Read r;
            try {
                r.csv = std::make_shared<const history_import::CsvContents>(history_import::read_csv(path));
            } catch (...) {
                r.error = std::current_exception();
            }
            return r;
        },
        [this, path, tmp](Read r) {
            // Comes first so that the "Reading" line goes away on every path below: error, empty
            // file, cancelled mapping or import.
            _host.ctx.status(QString());
            if (r.error) {
                log::exception(lcImport(), QStringLiteral("history import prep failed"), r.error);
                plain_box(&_host.ctx.window, QMessageBox::Warning, TITLE,
                          QStringLiteral("Couldn't read that file:\n") + error_message(r.error));
                return;
            }
            if (r.csv->rows.isEmpty()) {
                QMessageBox::warning(&_host.ctx.window, TITLE, QStringLiteral("That file has no rows to import."));
                return;
            }
            history_import::ColumnMapping mapping;
            {
                // The mapping is copied out and the dialog destroyed at the end of this block,
                // before the progress window opens. Cancelling returns here, before any import has
                // started.
                dialogs::ColumnMapDialog dlg(r.csv->headers, r.csv->rows,
                                             history_import::guess_mapping(r.csv->headers), &_host.ctx.window);
                if (dlg.exec() != QDialog::Accepted) return;
                mapping = dlg.mapping;
            }
            // The file's modification time as local-time text, such as "2024-03-09 21:15:00". It
            // is fixed here and captured, so the job works from the rows already in memory and
            // does not go back to the file.
            const QString file_date =
                QFileInfo(path).lastModified().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            // records_from_csv runs inside the job, so a large file doesn't hold up the GUI, and
            // an exception from the conversion is reported by the import worker's own handler.
            _start_history_import([csv = r.csv, mapping, file_date, tmp](const history_import::Progress& p,
                                                                         const QString& db) {
                return history_import::import_records(history_import::records_from_csv(csv->rows, mapping, file_date),
                                                      p, db);
            });
        });
}

// Shared last step of both import routes. The job runs on a detached thread and talks back through
// the bridge's signals, so this returns while the import is still running.
void HistoryImports::_start_history_import(
    std::function<history_import::ImportCounts(const history_import::Progress&, const QString&)> job) {
    // The worker writes through a connection of its own to the window's database file.
    QString db_file;
    try {
        db_file = _host.ctx.sdb.file();
    } catch (...) {
        db_file.clear();
    }
    // Unlike the start-up rename check, which stops when there is no file, an import falls back to
    // the configured database path.
    if (db_file.isEmpty()) db_file = config::DB_PATH();
    // As a child of this object the bridge goes away with it, which is what the relay's QPointer
    // below detects.
    auto* bridge = new Bridge(this);
    // A range of 0 to 0 makes the bar a busy indicator, since jobs report texts and not amounts. A
    // minimum duration of 0 turns off Qt's usual delay before showing.
    auto* dlg = new QProgressDialog(QStringLiteral("Starting..."), QString(), 0, 0, &_host.ctx.window);
    dlg->setWindowTitle(QStringLiteral("Importing Singer History"));
    dlg->setCancelButton(nullptr);
    dlg->setMinimumDuration(0);
    dlg->setWindowModality(Qt::WindowModal);
    dlg->setModal(true);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    _host.ctx.connect(bridge, &Bridge::progress, dlg, "setLabelText", &QProgressDialog::setLabelText);
    _host.ctx.connect(bridge, &Bridge::done, this, "_start_history_import",
            [this, bridge, dlg = QPointer<QProgressDialog>(dlg)](const std::optional<history_import::ImportCounts>& s,
                                                                  const QString& error) {
                // Deletion is deferred because this handler runs in response to the bridge's own
                // signal.
                bridge->deleteLater();
                if (dlg) dlg->close();
                // An empty optional means that the job threw, and error then holds the text. A
                // finished import has a summary even if its counts are all 0.
                if (!s) {
                    plain_box(&_host.ctx.window, QMessageBox::Warning, TITLE,
                                         QStringLiteral("The import didn't finish:\n") + error +
                                             QStringLiteral("\n\nNothing was changed. The details are in the log "
                                                            "(Help > Open Log Folder)."));
                    return;
                }
                QMessageBox::information(&_host.ctx.window, QStringLiteral("Singer history import complete"),
                                         host_logic::import_summary(s->singers_new, s->singers_existing,
                                                                    s->history_imported, s->history_skipped,
                                                                    s->matched_to_library, s->keys_saved));
                _host.ctx.refresh_wanted();
            });
    dlg->show();

    // The worker's texts reach the bridge through a relay that lives until the last one is
    // delivered, so a result that lands after the window has gone is dropped.
    auto* relay = new QObject;
    QPointer<Bridge> to = bridge;
    // Called on the worker. The bridge pointer is tested inside the posted call, where the bridge
    // is used, and not at posting time. With two progress texts and a result there are three
    // posts: the first two leave the relay alive and the third deletes it, even if the bridge has
    // gone and f is skipped.
    auto post = [relay, to](std::function<void(Bridge*)> f, bool last) {
        window_guard().post(relay, "_start_history_import", [relay, to, f = std::move(f), last] {
            if (to) f(to.data());
            if (last) relay->deleteLater();
        });
    };
    try {
        // The thread is detached, so it owns copies of all it needs; moving the job in also keeps
        // any extraction folder held until the worker is done.
        threads::start_thread(QStringLiteral("HistoryImport"), [job = std::move(job), db_file, post] {
            std::optional<history_import::ImportCounts> summary;
            QString error;
            try {
                // Capturing post by reference works because the job is called within this scope; a
                // job that kept the callback after returning would be left with a dangling
                // reference.
                const history_import::Progress progress = [&post](const QString& text) {
                    post([text](Bridge* b) { Q_EMIT b->progress(text); }, false);
                };
                summary = job(progress, db_file);
            } catch (...) {
                // Nothing may escape the thread function, since an uncaught exception there would
                // terminate the program. The failure becomes text, and summary stays empty to mark
                // it.
                const std::exception_ptr e = std::current_exception();
                log::exception(lcImport(), QStringLiteral("Singer history import failed"), e);
                error = error_message(e);
            }
            // Reached after success and failure alike, so the progress window is closed and the
            // relay released in both cases. It must stay the final post, as nothing can be
            // delivered through the relay afterwards.
            post([summary, error](Bridge* b) { Q_EMIT b->done(summary, error); }, true);
        }).detach();
    } catch (...) {
        // When the thread can't be started, no final post will come to release the relay, so it is
        // deleted directly before the error goes on to the caller.
        delete relay;
        throw;
    }
}

}  // namespace velmora::ui

#include "moc_import_bridge.cpp"
