#include "velmora/db/connection.h"

#include "velmora/db/disk_sync.h"
#include "velmora/db/name_repair.h"
#include "velmora/db/sql.h"
#include "velmora/db/write_turns.h"
#include "velmora/base/log.h"
#include "velmora/base/own_waits.h"
#include "velmora/base/threads.h"
#include "velmora/platform/files/private_files.h"

#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

VELMORA_LOGGER(lcDb, "velmora.db")

namespace velmora::db {

namespace {
std::atomic<int> g_busy_timeout_ms{10000};
}  // namespace

int busy_timeout_ms() { return g_busy_timeout_ms.load(); }
void set_busy_timeout_ms(int ms) { g_busy_timeout_ms.store(ms); }

namespace {

// The checkpoints handed over by GUI connections, one at a time on one worker thread; a file
// already waiting is not queued twice. A file whose checkpoint is under way is queued again:
// the one under way may have stopped at a reader that has gone since. The thread starts with
// the first one and lives as long as the process.
class Checkpointer {
public:
    static Checkpointer& get() {
        static auto* one = new Checkpointer();  // never destroyed: detached threads may use it to the end
        return *one;
    }

    void request(const QString& file) {
        {
            std::lock_guard lock(_lock);
            if (std::find(_waiting.begin(), _waiting.end(), file) != _waiting.end()) return;
            _waiting.push_back(file);
            if (!_started) {
                _started = true;
                threads::start_thread(QStringLiteral("db-checkpoint"), [this] { _run(); }).detach();
            }
        }
        _wake.notify_one();
    }

private:
    void _run() {
        for (;;) {
            QString file;
            {
                std::unique_lock lock(_lock);
                _wake.wait(lock, [this] { return !_waiting.empty(); });
                file = _waiting.front();
                _waiting.pop_front();
            }
            try {
                const std::unique_ptr<SQLite::Database> con = db::connect(file);
                int log_pages = -1;
                int copied = -1;
                sqlite3_wal_checkpoint_v2(con->getHandle(), "main", SQLITE_CHECKPOINT_PASSIVE, &log_pages, &copied);
                log::info(lcDb(), QStringLiteral("Checkpoint of %1: %2 of %3 log pages copied")
                                      .arg(log::plain(file))
                                      .arg(copied)
                                      .arg(log_pages));
            } catch (...) {
                log::exception(lcDb(), QStringLiteral("Checkpoint of %1 failed").arg(log::plain(file)));
            }
        }
    }

    std::mutex _lock;
    std::condition_variable _wake;
    std::deque<QString> _waiting;  // not yet started
    bool _started = false;
};

void request_checkpoint(sqlite3* h, const char* name, int pages, int threshold) {
    if (!checkpoint_due(pages, threshold)) return;
    const char* file = sqlite3_db_filename(h, name);
    if (file && *file) Checkpointer::get().request(QString::fromUtf8(file));
}

// Called by SQLite after each commit of a GUI connection, with the pages now in the log.
int on_gui_commit(void* threshold, sqlite3* h, const char* name, int pages) {
    request_checkpoint(h, name, pages, int(reinterpret_cast<intptr_t>(threshold)));
    return SQLITE_OK;
}

// The same for a GUI connection whose commits a DiskSync brings to the disk; its thread does
// the checkpoints too.
int on_gui_commit_synced(void* sync, sqlite3* h, const char* name, int pages) {
    (void)h;
    (void)name;
    auto* disk = static_cast<DiskSync*>(sync);
    // (later while the library's work goes on: checkpoint_due)
    disk->committed(checkpoint_due(pages, disk->checkpoint_pages()));
    return SQLITE_OK;
}

// The GUI connection's busy wait: short steps up to the connection's whole wait, as a change
// that bulk writers make way for (write_turns.h).
int on_gui_busy(void* wait_ms, int tries) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point now = Clock::now();
    const bool again = busy_step(tries, std::chrono::milliseconds(reinterpret_cast<intptr_t>(wait_ms)), std::chrono::milliseconds(2));
    // The window's own waits for the lock, which the marquee's hitch line names.
    if (again) own_waits::add(std::chrono::duration<double>(Clock::now() - now).count());
    return again ? 1 : 0;
}

}  // namespace

void tune_for_gui(SQLite::Database& con, int checkpoint_pages) {
    sqlite3* h = con.getHandle();
    // A hook of our own replaces SQLite's automatic checkpoints on this connection.
    sqlite3_wal_hook(h, on_gui_commit, reinterpret_cast<void*>(intptr_t(checkpoint_pages)));
    wait_for_locks(con, true);
}

void tune_for_gui(SQLite::Database& con, DiskSync& sync) {
    if (!sync.ready()) {
        tune_for_gui(con, sync.checkpoint_pages());
        return;
    }
    sqlite3* h = con.getHandle();
    // The commit writes the log and returns; `sync` brings it to the disk right after. NORMAL,
    // not OFF: when a checkpoint has emptied the log, the commit that starts it again over its
    // old frames still syncs the log's new header first, so that a power cut cannot bring back
    // old frames over newer pages.
    con.exec("PRAGMA synchronous=NORMAL");
    sqlite3_wal_hook(h, on_gui_commit_synced, &sync);
    wait_for_locks(con, true);
}

void wait_for_locks(SQLite::Database& con, bool wait) {
    if (wait)
        sqlite3_busy_handler(con.getHandle(), on_gui_busy, reinterpret_cast<void*>(intptr_t(busy_timeout_ms())));
    else
        sqlite3_busy_handler(con.getHandle(), nullptr, nullptr);
}

std::unique_ptr<SQLite::Database> connect(const QString& path) {
    return guarded([&] {
        const int wait = busy_timeout_ms();
        auto con = std::make_unique<SQLite::Database>(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE,
                                                      wait);
        sqlite3* h = con->getHandle();
        sqlite3_extended_result_codes(h, 1);
        // The file may come from outside (a restored backup): its schema gets no trust, and
        // statements cannot write to the schema or otherwise damage the file on purpose.
        sqlite3_db_config(h, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        con->exec("PRAGMA trusted_schema=OFF");
        con->exec("PRAGMA journal_mode=WAL");
        // Every commit reaches the disk before it is reported done: with NORMAL the log is
        // flushed only at checkpoints, and a power cut takes the last commits with it.
        con->exec("PRAGMA synchronous=FULL");
        // A log that a burst of writes made large shrinks back once a checkpoint has emptied it.
        con->exec("PRAGMA journal_size_limit=" + std::to_string(WAL_SIZE_LIMIT));
        // The wait for another connection's lock, as a change that bulk writers make way for.
        wait_in_turn(*con);
        // A row that INSERT OR REPLACE pushes out of `songs` moves the songs' stamp on too.
        con->exec("PRAGMA recursive_triggers=ON");
        return con;
    });
}

namespace {

void quick_check(SQLite::Database& con) {
    QString answer = guarded([&] {
        SQLite::Statement st(con, "PRAGMA quick_check");
        return st.executeStep() ? text(st.getColumn(0)) : QString();
    });
    if (answer != QLatin1String("ok"))
        log::error(lcDb(), QStringLiteral("Database integrity check reported: %1").arg(answer));
}

// `for_show`: the start's step, whose log the show's connection takes over (prepare_db).
std::unique_ptr<SQLite::Database> with_schema(const QString& path, bool for_show) {
    if (!path.isEmpty() && !path.startsWith(QLatin1Char(':'))) {
        // Owner-only, by path: another thread may have the file open through SQLite already.
        platform::make_private_file(path);
        for (const char* side : {"-wal", "-shm"}) platform::restrict_file(path + QLatin1String(side));
    }
    auto con = db::connect(path);
    // The start's schema step, on the GUI thread before the window shows: its commit does not
    // wait for the disk, and its close leaves the log as it is for the show's connection, which
    // opens next: no checkpoint at the close (a sync of the log and one of the file) and no new
    // log at the show's first commit (a sync of its header and one of the folder). The step's
    // writes reach the disk with the show's first sync ("db-sync", DiskSync); a power cut
    // before it takes at most what the step wrote, which the next start writes again.
    if (for_show) {
        sqlite3_db_config(con->getHandle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        con->exec("PRAGMA synchronous=NORMAL");
    }
    create_schema(*con);
    if (const int held = hold_stored_names(*con); held > 0)
        log::info(lcDb(), QStringLiteral("Stored %1 names as a name field takes them").arg(held));
    return con;
}

}  // namespace

void init_db(const QString& path) { quick_check(*with_schema(path, false)); }

void prepare_db(const QString& path) { with_schema(path, true); }

void check_db(const QString& path) {
    try {
        auto con = db::connect(path);
        quick_check(*con);
    } catch (...) {
        log::exception(lcDb(), QStringLiteral("Database integrity check failed"));
    }
}

QString stored_time(const QDateTime& when) {
    return when.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString now_str() { return stored_time(QDateTime::currentDateTime()); }

QString database_file(SQLite::Database& con) {
    SQLite::Statement st(con, "PRAGMA database_list");
    if (!st.executeStep()) return QString();
    return text(st.getColumn(2));
}

}  // namespace velmora::db
