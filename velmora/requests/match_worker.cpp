/*
 * Runs a single-consumer queue: add puts jobs in under the mutex, and the thread started by the
 * constructor takes them out one at a time, searches, and emits done. A failed search or a library
 * that could not be opened still produces an answer, an empty one. The mutex guards the queue,
 * while the two atomic flags let dead be asked without locking.
 */
#include "velmora/requests/match_worker.h"
#include "velmora/requests/log.h"

#include "velmora/base/log.h"
#include "velmora/base/text.h"
#include "velmora/base/threads.h"
#include "velmora/db/connection.h"
#include "velmora/db/sql.h"
#include "velmora/library/manager.h"
#include "velmora/library/search/search.h"
#include "velmora/requests/history_pref.h"

#include <SQLiteCpp/Statement.h>

namespace velmora::requests {

namespace {

// The main database file of a connection; none when it cannot be read.
std::optional<QString> database_file(SQLite::Database& con) {
    try {
        return db::database_file(con);
    } catch (...) {
        // Unreadable: none, as said above.
    }
    return std::nullopt;
}

// Clears a flag when the scope ends, however it ends.
struct ClearOnExit {
    std::atomic<bool>& flag;
    ~ClearOnExit() { flag = false; }
};

}  // namespace

// The path is read here, on the caller's thread, so the worker thread never touches `con`. The
// metatypes are registered before the thread starts because a queued delivery of done needs them.
MatchWorker::MatchWorker(SQLite::Database& con, QObject* parent) : QObject(parent), _path(database_file(con)) {
    qRegisterMetaType<Match>();
    qRegisterMetaType<QList<Match>>();
    _thread = threads::start_thread(QStringLiteral("RequestMatch"), [this] { _run(); });
}

// The join must finish before the members go, since _run uses the mutex, queue and flags until it
// returns.
MatchWorker::~MatchWorker() {
    stop();
    if (_thread.joinable()) _thread.join();
}

void MatchWorker::add(int rid, const QString& name, const QString& query) {
    {
        std::lock_guard lock(_mutex);
        _jobs.push_back(Job{rid, name, query});
    }
    _cv.notify_one();
}

bool MatchWorker::dead() const { return _stop || !_alive; }

void MatchWorker::stop() {
    {
        // The flag is set under the mutex although it is atomic; otherwise it could change between
        // the worker's check and its wait, and the wake-up would be lost.
        std::lock_guard lock(_mutex);
        _stop = true;
    }
    _cv.notify_one();
}

void MatchWorker::_run() {
    ClearOnExit alive{_alive};
    library::background_priority();
    std::unique_ptr<SQLite::Database> con;
    if (_path && !_path->isEmpty()) {
        try {
            con = db::connect(*_path);
            library::keep_search_copy(*con);
        } catch (...) {
            // The loop still runs without a connection, so each job taken is answered with an
            // empty list.
            con.reset();
            log::exception(lcRequests(), QStringLiteral("request matcher: couldn't open the library"));
        }
    }
    while (true) {
        Job job;
        {
            std::unique_lock lock(_mutex);
            _cv.wait(lock, [this] { return !_jobs.empty() || _stop; });
            // Checked before a job is taken, which is what drops the waiting jobs on stop.
            if (_stop) break;
            job = std::move(_jobs.front());
            _jobs.pop_front();
        }
        QList<Match> matches;
        if (con) {
            try {
                matches = prefer_history(*con, job.name, best_matches(*con, job.query));
            } catch (...) {
                matches.clear();
                log::exception(lcRequests(),
                               QStringLiteral("request matcher: search failed for ") + text::quoted(job.query));
            }
        }
        Q_EMIT done(job.rid, matches);
    }
    try {
        // Closed here so that the connection ends on the thread that opened it.
        con.reset();
    } catch (...) {
        // The worker is ending: a connection that fails to close leaves nothing to undo.
    }
}

}  // namespace velmora::requests

#include "moc_match_worker.cpp"
