#pragma once
// The library panel's search worker: one long-lived thread "lib-search" that answers the
// searches of the host's search box while the host types, and the library warm-up's body.
//
// The worker owns a connection of its own (db::connect) whose song table is kept as an
// in-memory copy (library::keep_search_copy), so a keystroke's search reads no table. Requests
// are queued; a request whose generation is no longer the window's current one is skipped
// unsearched. Results go back through `found`, emitted on the worker thread.
//
// The window makes it, posts to it and destroys it on its own (GUI) thread; destroying it stops
// the thread and waits for the search in progress.

#include "velmora/ui/main_window/probe.h"
#include "velmora/db/connection.h"
#include "velmora/library/song_rows.h"
#include "velmora/ui/main_window/show/library_query.h"

#include <QMetaType>
#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace SQLite {
class Database;
}

namespace velmora::db { class ShowDB; }

namespace velmora::ui {

using db::database_file;

// Runs one request's search on `con`: its text, sort column and order, forgiving passes only
// with `fuzzy_ok`, the search's usual row limit.
library::SearchResult run_library_search(SQLite::Database& con, const LibSearchRequest& req);
// The same over the show database's own connection (GUI thread).
library::SearchResult run_library_search(const db::ShowDB& sdb, const LibSearchRequest& req);

class LibrarySearch : public QObject {
    Q_OBJECT
public:
    // Searches the database file `db_file`; `generation` is the window's count of ordinary
    // requests, which must outlive this object.
    LibrarySearch(const QString& db_file, const std::atomic<int>& generation);
    ~LibrarySearch() override;
    LibrarySearch(const LibrarySearch&) = delete;
    LibrarySearch& operator=(const LibrarySearch&) = delete;

    // Queues a request; returns at once.
    void post(const LibSearchRequest& req);
    // Drops what waits, lets the search in progress finish and ends the thread (also done by
    // the destructor).
    void stop();
    // Requests skipped because a newer one overtook them.
    int skipped() const { return _skipped; }

Q_SIGNALS:
    // A finished search of a request that was current when the worker took it.
    void found(int gen, const velmora::ui::LibFound& payload);

private:
    // ---- what tests read and set through their probe (tests/support/probes.h) ----
    friend class test::Probe<LibrarySearch>;
    // Searches run so far.
    int searched() const { return _searched; }

    void _run();

    QString _file;
    const std::atomic<int>& _generation;
    std::deque<LibSearchRequest> _queue;
    std::mutex _mutex;
    std::condition_variable _cv;
    bool _stop = false;
    std::atomic<int> _searched{0};
    std::atomic<int> _skipped{0};
    std::thread _thread;
};

// The library warm-up: reads every song row of the database file `db_file` once, in chunks of
// 2000 with a 0.02 s pause after each, at the lowest thread priority, and logs "library warmed:
// N songs read" (or "library warm-up skipped: <error>"); then asks the player program found for
// `mpv_override` for its sound devices afresh, so that answer is cached. Returns the songs read
// (none when the read failed). Blocking: the window runs it on its "lib-warm" thread.
std::optional<qint64> warm_library(const QString& db_file, const QString& mpv_override);

}  // namespace velmora::ui
