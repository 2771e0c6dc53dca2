/*
 * Keeps one thread that waits for a list, searches the library for each row and sends the answers
 * through a relay object. Everything the two threads share sits in State, which both hold by
 * shared pointer. post() overwrites the waiting job and sets `latest`, and the thread compares
 * that before each row, so an outdated list ends early. The destructor sets `stop`, interrupts a
 * running search and joins.
 */
#include "velmora/ui/library_tools/wanted_check.h"

#include "velmora/base/log.h"
#include "velmora/base/threads.h"
#include "velmora/db/connection.h"
#include "velmora/library/search/search.h"
#include "velmora/ui/guard.h"

#include <QThread>

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <condition_variable>
#include <mutex>
#include <optional>

namespace velmora::ui::library_tools {

VELMORA_LOGGER(lcWanted, "velmora.ui.library_tools")

// Carries answers from the thread to the GUI thread; lives as long as its last holder.
class WantedCheckRelay : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void checked(int gen, qint64 id, bool found);
};

// `mutex` guards `job`, `latest`, `stop` and `con`. `file` and `relay` are set before the thread
// starts and don't change afterwards.
struct WantedCheck::State {
    QString file;
    std::mutex mutex;
    std::condition_variable cv;
    std::optional<std::pair<int, QList<WantedLookup>>> job;
    int latest = 0;
    bool stop = false;
    SQLite::Database* con = nullptr;  // the thread's connection while it has one, under `mutex`
    std::shared_ptr<WantedCheckRelay> relay;

    bool current(int gen) {
        std::lock_guard lock(mutex);
        return !stop && gen == latest;
    }
};

bool in_library(SQLite::Database& con, const QString& text) {
    try {
        const library::SearchResult r = library::search_songs(con, text, 0, false, 1, false);
        return r.total > 0 && !r.fuzzy;
    } catch (...) {
        return false;
    }
}

WantedCheck::WantedCheck(const QString& db_file, QObject* parent) : QObject(parent), _state(std::make_shared<State>()) {
    _state->file = db_file;
    // The thread may be the last holder of the relay. A QObject has to be deleted in its own
    // thread, so in that case the deletion is left to that thread's event loop.
    _state->relay = std::shared_ptr<WantedCheckRelay>(new WantedCheckRelay, [](WantedCheckRelay* r) {
        if (QThread::currentThread() == r->thread())
            delete r;
        else
            r->deleteLater();
    });
    window_guard().connect(_state->relay.get(), &WantedCheckRelay::checked, this, "checked", &WantedCheck::checked);
    std::shared_ptr<State> st = _state;
    // The thread captures `st` and not `this`, so it never touches the WantedCheck object itself.
    _thread = threads::start_thread(QStringLiteral("WantedCheck"), [st] {
        std::unique_ptr<SQLite::Database> con;
        const auto forget_con = [&] {
            std::lock_guard lock(st->mutex);
            st->con = nullptr;
        };
        for (;;) {
            std::pair<int, QList<WantedLookup>> job;
            {
                std::unique_lock lock(st->mutex);
                // The predicate also catches a job or a stop that was set before the wait began.
                st->cv.wait(lock, [&] { return st->stop || st->job; });
                if (st->stop) return;
                job = std::move(*st->job);
                // The slot is emptied and the lock released before any search, so post() doesn't
                // have to wait for one.
                st->job.reset();
            }
            // The connection is opened at the first job and kept. If opening fails, the rows of
            // this job are answered as not found and the next job tries again.
            if (!con) {
                try {
                    con = db::connect(st->file);
                    library::keep_search_copy(*con);
                    // `stop` is tested and `con` published under one lock: either the destructor
                    // finds a connection to interrupt, or the thread sees the stop here.
                    std::lock_guard lock(st->mutex);
                    if (st->stop) break;
                    st->con = con.get();
                } catch (...) {
                    log::exception(lcWanted(), QStringLiteral("wanted list check"));
                    // The pointer is cleared before the connection is closed, so the destructor
                    // can't interrupt a closed one.
                    forget_con();
                    con.reset();
                }
            }
            for (const auto& [id, text] : job.second) {
                // Leaves only this list; the outer loop then takes the newer job or sees the stop.
                // A search already under way still sends its answer, with the old generation.
                if (!st->current(job.first)) break;
                const bool found = con && in_library(*con, text);
                Q_EMIT st->relay->checked(job.first, id, found);
            }
        }
        forget_con();
    });
}

WantedCheck::~WantedCheck() {
    {
        std::lock_guard lock(_state->mutex);
        _state->stop = true;
        // A search under way gives up at once, so the wait below is short.
        if (_state->con) sqlite3_interrupt(_state->con->getHandle());
    }
    _state->cv.notify_all();
    // The lock must be released by now, because the thread needs it to see `stop`.
    if (_thread.joinable()) _thread.join();
}

void WantedCheck::post(int gen, const QList<WantedLookup>& rows) {
    {
        std::lock_guard lock(_state->mutex);
        // Both are set under one lock, so the thread can't take the new list while `latest` still
        // has the old number.
        _state->latest = gen;
        _state->job = std::pair{gen, rows};
    }
    _state->cv.notify_all();
}

}  // namespace velmora::ui::library_tools

#include "wanted_check.moc"

#include "moc_wanted_check.cpp"
