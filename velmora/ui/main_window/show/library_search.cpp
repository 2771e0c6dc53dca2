/*
 * Searches songs on a background thread and reads the song table through once ahead of use.
 * Requests pass through a mutex-guarded queue to the worker loop, which compares their generation
 * with the caller's counter and emits a payload even when a search failed. The connection is local
 * to that loop, so no other thread touches it. The warm-up opens its own connection and shares no
 * state with the queue.
 */
#include "velmora/ui/main_window/show/library_search.h"

#include "velmora/base/log.h"
#include "velmora/base/threads.h"
#include "velmora/config/tools.h"
#include "velmora/db/connection.h"
#include "velmora/db/showdb.h"
#include "velmora/db/sql.h"
#include "velmora/library/manager.h"
#include "velmora/library/search/search.h"
#include "velmora/playback/devices.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <chrono>

namespace velmora::ui {

VELMORA_LOGGER(lcSearch, "velmora.ui.main_window")

library::SearchResult run_library_search(SQLite::Database& con, const LibSearchRequest& req) {
    // Paths are read for the rows the host looks at or acts on (LibraryModel), not here.
    return library::search_songs(con, req.text, req.sort_col, req.desc, 3000, req.fuzzy_ok,
                                 library::RowPaths::ON_DEMAND);
}

library::SearchResult run_library_search(const db::ShowDB& sdb, const LibSearchRequest& req) {
    return run_library_search(sdb.con(), req);
}

LibrarySearch::LibrarySearch(const QString& db_file, const std::atomic<int>& generation)
    : _file(db_file), _generation(generation) {
    qRegisterMetaType<LibFound>();
    // Started last, once the mutex, queue and flags that _run uses are built.
    _thread = threads::start_thread(QStringLiteral("lib-search"), [this] { _run(); });
}

LibrarySearch::~LibrarySearch() {
    // Must precede the join: an idle worker waits on the condition variable until _stop is set.
    stop();
    if (_thread.joinable()) _thread.join();
}

void LibrarySearch::post(const LibSearchRequest& req) {
    {
        std::lock_guard lock(_mutex);
        _queue.push_back(req);
    }
    _cv.notify_one();
}

void LibrarySearch::stop() {
    {
        // Setting the flag under the mutex keeps the worker from missing the wake-up between
        // testing its condition and going to sleep.
        std::lock_guard lock(_mutex);
        _stop = true;
        _queue.clear();
    }
    _cv.notify_one();
}

void LibrarySearch::_run() {
    library::background_priority();
    std::unique_ptr<SQLite::Database> con;
    while (true) {
        LibSearchRequest req;
        {
            std::unique_lock lock(_mutex);
            _cv.wait(lock, [this] { return _stop || !_queue.empty(); });
            if (_stop) break;
            req = std::move(_queue.front());
            _queue.pop_front();
        }
        // Overtaken by a newer request while it waited: not worth searching.
        if (req.gen != _generation.load()) {
            // With generations 5, 6 and 7 queued and the counter at 7, 5 and 6 end here. A
            // keep-view request also carrying 7 is still searched.
            ++_skipped;
            continue;
        }
        LibFound payload;
        payload.text = req.text;
        payload.fuzzy_ok = req.fuzzy_ok;
        payload.keep_view = req.keep_view;
        try {
            if (!con) {
                con = db::connect(_file);
                library::keep_search_copy(*con);
            }
            payload.result = run_library_search(*con, req);
        } catch (...) {
            log::exception(lcSearch(), QStringLiteral("library search"));
            // An empty result tells LibraryPanel::on_lib_found to run the search itself.
            payload.result.reset();
            // The next request opens a fresh connection.
            try {
                con.reset();
            } catch (...) {
                con.release();
            }
        }
        ++_searched;
        // The counter may have moved during the search, so the receiver compares the generation
        // again.
        Q_EMIT found(req.gen, payload);
    }
    try {
        con.reset();
    } catch (...) {
        // The worker is ending: a connection that fails to close leaves nothing to undo.
    }
}

std::optional<qint64> warm_library(const QString& db_file, const QString& mpv_override) {
    library::background_priority();
    std::optional<qint64> read;
    try {
        SQLite::Database con(db_file.toStdString(), SQLite::OPEN_READONLY);
        con.setBusyTimeout(10000);
        SQLite::Statement st(con, "SELECT id, path, artist, title, discid, search FROM songs");
        qint64 count = 0;
        bool more = true;
        while (more) {
            // For 4500 rows the chunks are 2000, 2000 and 500, and the short one clears `more`.
            // For 4000 rows a third pass finds nothing and breaks out before the pause.
            int chunk = 0;
            while (chunk < 2000 && (more = st.executeStep())) ++chunk;
            if (chunk == 0) break;
            count += chunk;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        log::info(lcSearch(), QStringLiteral("library warmed: %1 songs read").arg(count));
        // Set only after the last row, so a read that fails midway returns none, not a partial
        // count.
        read = count;
    } catch (const std::exception& e) {
        log::info(lcSearch(), QStringLiteral("library warm-up skipped: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        log::info(lcSearch(), QStringLiteral("library warm-up skipped: unknown error"));
    }
    try {
        const QString mpv = config::find_tool(QStringLiteral("mpv"), mpv_override);
        (void)playback::list_audio_devices(mpv, 0);
    } catch (...) {
        // The device list logs its own failures; the warm-up asks for nothing more.
    }
    return read;
}

}  // namespace velmora::ui

#include "moc_library_search.cpp"
