/*
 * Runs the library's task queue: calls on the manager change the settings and queue tasks, and one
 * worker thread carries them out on its own database connection. The queue is first in, first out,
 * and several methods rely on that order, as when old rows are cleared before folders are scanned.
 * start() launches the four threads and queues the first rescan. stop() only signals them, and the
 * destructor joins them. A task that throws is logged and reported, and the worker goes on with
 * the next.
 */
#include "velmora/library/manager.h"
#include "velmora/library/log.h"
#include "velmora/library/song_writes.h"
#include "velmora/library/chunked_writes.h"

#include "velmora/db/connection.h"
#include "velmora/db/sql.h"
#include "velmora/db/write_turns.h"
#include "velmora/library/durations.h"
#include "velmora/library/names.h"
#include "velmora/library/search/search.h"
#include "velmora/library/watch.h"
#include "velmora/base/log.h"
#include "velmora/platform/files/folder_watch.h"
#include "velmora/platform/processes/priority.h"
#include "velmora/base/threads.h"

namespace velmora::library {

void background_priority() { platform::lower_thread_priority(); }

LibraryManager::LibraryManager(config::Settings& settings_, const QString& db_path)
    : QObject(nullptr), settings(settings_), is_network(polls), _db_path(db_path) {}

LibraryManager::~LibraryManager() {
    stop();
    {
        std::lock_guard lock(_pending_lock);
        _pending_wake.notify_all();
    }
    // LibraryWatch works on the observers, so it must have ended before the two containers are
    // emptied without a lock.
    if (_watch_thread.joinable()) _watch_thread.join();
    _observers.clear();
    _retired.clear();
    for (std::thread* t : {&_worker, &_dur_worker, &_debounce_thread}) {
        if (t->joinable()) t->join();
    }
}

void LibraryManager::start(const std::optional<QString>& ffprobe_) {
    // Set before the threads start, so that they find it in place.
    ffprobe = ffprobe_;
    // Must come before rescan_all, which sets up the folder watching only once this is true.
    _started = true;
    _worker = threads::start_thread(QStringLiteral("LibraryWorker"), [this] { _run(); });
    _dur_worker = threads::start_thread(QStringLiteral("DurationWorker"), [this] { _run_urgent(); });
    _debounce_thread = threads::start_thread(QStringLiteral("LibraryChanges"), [this] { _run_debounce(); });
    _watch_thread = threads::start_thread(QStringLiteral("LibraryWatch"), [this] { _run_watch(); });
    rescan_all();
}

void LibraryManager::stop() {
    _stop = true;
    // Wakes a worker waiting in get(). The _stop flag ends its loop after the task in hand, so
    // tasks still queued ahead of this one are not carried out.
    tasks.put(Task{QStringLiteral("quit"), {}, {}});
    urgent.put(QString());
    {
        // Taking the lock after _stop is set means that a thread which tests the flag under this
        // lock and then waits cannot miss the wake.
        std::lock_guard lock(_pending_lock);
        _pending_wake.notify_all();
    }
    {
        std::lock_guard lock(_watch_lock);
        _watch_quit = true;
    }
    _watch_wake.notify_all();
    // Once started, LibraryWatch stops them as it ends.
    if (!_watch_thread.joinable()) _stop_observers();
}

void LibraryManager::_stop_observers() {
    for (auto& [folder, observer] : _observers) {
        // Caught for each observer, so that one failure doesn't keep the others from being
        // stopped.
        try {
            observer->stop();
        } catch (...) {
            // Shutting down: an observer that fails to stop goes with the rest.
        }
    }
}

QStringList LibraryManager::roots() const {
    QStringList out;
    for (const QString& text : settings.get(config::setting::LibraryFolders))
        if (!text.isEmpty()) out << normal_path(text);
    return out;
}

std::optional<QString> LibraryManager::root_for(const QString& path) const { return library::root_for(roots(), path); }

namespace {

// The value stored under a state key, or none.
std::optional<QString> state_value(SQLite::Database& con, const char* key) {
    // A key that was never stored gives none, which differs from any version, so check_versions
    // treats a new database like a changed one.
    return db::guarded([&]() -> std::optional<QString> {
        SQLite::Statement st(con, "SELECT v FROM state WHERE k=?");
        st.bind(1, key);
        if (!st.executeStep()) return std::nullopt;
        return db::opt_text(st.getColumn(0));
    });
}

}  // namespace

void LibraryManager::rescan_all() {
    // The version checks read and may rewrite every song row: they run first on the worker.
    tasks.put(Task{QStringLiteral("versions"), {}, {}});
    // Rows of folders no longer listed go before the scans start. The length fill is queued after
    // the scans, so that it can take in the songs they found.
    tasks.put(Task{QStringLiteral("sync_roots"), {}, {}});
    for (const QString& folder : roots()) tasks.put(Task{QStringLiteral("scan"), folder, {}});
    _queue_durations();
    // A folder whose drive came back is watched again by this, whatever its observer saw.
    if (_started) restart_watchers(true);
}

void LibraryManager::check_versions(SQLite::Database& con) {
    bool reparse = false;
    try {
        // Only noted here. The re-read runs after the duration check, outside both try blocks, so
        // its errors reach the handler in _run.
        reparse = state_value(con, "parser_version") != PARSER_VERSION;
    } catch (...) {
        log::exception(lcLibrary(), QStringLiteral("parser version check"));
    }
    try {
        if (state_value(con, "duration_version") != DURATION_VERSION) {
            // Clearing the -1 puts these songs back to having no known length. Other extensions
            // keep theirs.
            song_exec(con, "UPDATE songs SET duration=NULL WHERE duration=-1 AND ext='.zip'");
            db::exec(con, "DELETE FROM bad_files WHERE path LIKE '%.zip'");
            // Written last: if a statement above throws, the old mark stays and the next check
            // does the work again.
            db::exec(con, "INSERT OR REPLACE INTO state(k, v) VALUES ('duration_version', ?)", DURATION_VERSION);
        }
    } catch (...) {
        log::exception(lcLibrary(), QStringLiteral("duration version check"));
    }
    if (reparse) reparse_all(con);
}

void LibraryManager::add_root(const QString& folder) {
    const QString root = normal_path(folder);
    QStringList list = roots();
    // Compared in normal form, so another spelling of a listed folder is not added twice. The scan
    // below is queued in either case.
    if (!list.contains(root)) {
        list << root;
        settings.set(config::setting::LibraryFolders, list);
        settings.save_async();
    }
    tasks.put(Task{QStringLiteral("scan"), root, {}});
    _queue_durations();
    restart_watchers();
}

void LibraryManager::remove_root(const QString& folder) {
    const QString root = normal_path(folder);
    QStringList list = roots();
    list.removeAll(root);
    settings.set(config::setting::LibraryFolders, list);
    settings.save_async();
    // Queued behind any scan of this folder that is already waiting, so rows which that scan adds
    // are deleted too.
    tasks.put(Task{QStringLiteral("remove_root"), root, {}});
    restart_watchers();
}

void LibraryManager::request_reparse() { tasks.put(Task{QStringLiteral("reparse"), {}, {}}); }

// Deletes songs whose root is not in the current folder list. The list is read when the task runs,
// not when it was queued.
void LibraryManager::sync_roots(SQLite::Database& con) {
    const QStringList list = roots();
    QStringList marks;
    for (qsizetype i = 0; i < list.size(); ++i) marks << QStringLiteral("?");
    // With no folders listed, all songs go. With two, the condition becomes NOT IN (?,?). The id
    // bounds let the deletion proceed in ranges of rows.
    const std::string sql = list.isEmpty() ? std::string("DELETE FROM songs WHERE id > ? AND id <= ?")
                                           : QStringLiteral("DELETE FROM songs WHERE id > ? AND id <= ? AND root NOT IN (%1)")
                                                 .arg(marks.join(QLatin1Char(',')))
                                                 .toStdString();
    const int deleted = _change_in_ranges(con, sql, [&](SQLite::Statement& st) {
        // Parameters 1 and 2 are the id bounds, so the folders start at 3.
        for (int i = 0; i < list.size(); ++i) db::bind_value(st, i + 3, list[i]);
    });
    if (deleted > 0) Q_EMIT changed();
}

// Dispatches on the task's kind; an unknown kind does nothing. Exceptions pass through to _run.
void LibraryManager::run_task(SQLite::Database& con, const Task& task) {
    const QString& kind = task.kind;
    if (kind == QLatin1String("versions")) {
        check_versions(con);
    } else if (kind == QLatin1String("sync_roots")) {
        sync_roots(con);
    } else if (kind == QLatin1String("scan")) {
        scan_root(con, task.folder);
    } else if (kind == QLatin1String("remove_root")) {
        _change_in_ranges(con, "DELETE FROM songs WHERE id > ? AND id <= ? AND root=?",
                          [&](SQLite::Statement& st) { db::bind_value(st, 3, task.folder); });
        Q_EMIT changed();
    } else if (kind == QLatin1String("paths")) {
        process_paths(con, task.paths);
    } else if (kind == QLatin1String("reparse")) {
        reparse_all(con);
    } else if (kind == QLatin1String("durations")) {
        {
            // Cleared before the fill starts, so a request that comes while it runs can queue
            // another pass instead of being taken as already waiting.
            std::lock_guard lock(_dur_lock);
            _dur_queued = false;
        }
        fill_durations(con);
    }
}

// The connection is opened on this thread and stays with it. `run` is declared after `con` and so
// is destroyed first when the loop ends.
void LibraryManager::_run() {
    background_priority();
    auto con = db::connect(_db_path);
    db::tune_for_bulk(*con);
    // The song search's copy of the table is read now, before the host types.
    try {
        prepare_search_copy(*con);
        log::info(lcLibrary(), QStringLiteral("Search copy ready"));
    } catch (...) {
        // A failed warm-up is not fatal: the worker still goes on to its tasks.
        log::exception(lcLibrary(), QStringLiteral("search copy warm-up"));
    }
    // Held from a task's start until a second has passed without one: the tasks of one copy of
    // songs into a watched folder are one run, whose checkpoints wait for its end (or a log far
    // larger than usual). Its batches are never synced on their own (db::tune_for_bulk).
    std::optional<db::BulkRun> run;
    while (!_stop) {
        // The timeout serves two ends: it marks the end of a run, and it lets an idle worker look
        // at _stop again.
        std::optional<Task> task = tasks.get(std::chrono::seconds(1));
        if (!task) {
            if (run) {
                // The run is let go before run_ended is called. Tasks arriving 0.4 s apart share
                // one run; a gap of a full second closes it, and the next task opens a new one.
                run.reset();
                db::run_ended(*con);
            }
            continue;
        }
        // Tested before a run is opened, so quitting never starts one.
        if (task->kind == QLatin1String("quit")) break;
        if (!run) run.emplace();
        try {
            run_task(*con, *task);
        } catch (...) {
            // Catching here keeps the loop alive, so a folder that fails to scan doesn't hold up
            // the tasks behind it.
            log::exception(lcLibrary(), QStringLiteral("Library task failed: '%1'").arg(task->kind));
            Q_EMIT status(QStringLiteral("Library update hit an error (see log) - continuing"));
        }
    }
}

}  // namespace velmora::library
