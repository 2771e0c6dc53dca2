#include "velmora/db/write_turns.h"

#include "velmora/db/connection.h"
#include "velmora/db/disk_sync.h"
#include "velmora/db/sql.h"

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace velmora::db {

namespace {

using Clock = std::chrono::steady_clock;

// Who waits for the write lock: show changes under a ShowTurn and connections asleep in their
// busy wait. `released` moves on each time a bulk writer lets the lock go for them, or a show
// change ends, and wakes the sleepers so they try at once.
struct Turns {
    std::mutex lock;
    std::condition_variable wake;
    int shows = 0;
    int sleeping = 0;
    uint64_t released = 0;
    std::atomic<int> waiting{0};  // shows + sleeping, for a look without the lock
};

Turns& turns() {
    static auto* one = new Turns();  // never destroyed: detached threads may wait to the end
    return *one;
}

thread_local int t_show_turns = 0;

std::atomic<int64_t> g_batch_rows{BatchLimits{}.rows};
std::atomic<int64_t> g_batch_work_us{BatchLimits{}.work.count()};

// A connection's busy wait in steps of a few milliseconds; the step and the whole wait ride in
// the handler's pointer.
constexpr std::chrono::milliseconds BUSY_STEP{4};

int on_busy(void* wait_ms, int tries) {
    return busy_step(tries, std::chrono::milliseconds(reinterpret_cast<intptr_t>(wait_ms)), BUSY_STEP) ? 1 : 0;
}

std::atomic<int> g_bulk_runs{0};

// The log of a bulk writer's connection on this thread as its log hook saw it: its pages after
// the last commit, and the checkpoint size of the connection.
struct BulkLog {
    sqlite3* con = nullptr;
    int pages = 0;
    int checkpoint_pages = 0;
};
thread_local BulkLog t_bulk_log;

int on_bulk_commit(void* checkpoint_pages, sqlite3* h, const char* name, int pages) {
    (void)name;
    t_bulk_log = {h, pages, int(reinterpret_cast<intptr_t>(checkpoint_pages))};
    return SQLITE_OK;
}

void checkpoint_bulk(SQLite::Database& con) {
    // A checkpoint that copied part of the log (a reader still needs the rest) leaves it as it
    // was; the next commit's pages tell again.
    t_bulk_log.pages = 0;
    checkpoint_log(con);
}

}  // namespace

ShowTurn::ShowTurn() {
    Turns& t = turns();
    const std::lock_guard lock(t.lock);
    ++t.shows;
    ++t.waiting;
    ++t_show_turns;
}

ShowTurn::~ShowTurn() {
    Turns& t = turns();
    {
        const std::lock_guard lock(t.lock);
        --t.shows;
        --t.waiting;
        --t_show_turns;
        ++t.released;
    }
    t.wake.notify_all();
}

bool change_waiting() { return turns().waiting.load() > 0; }

void give_way(SQLite::Database& con, std::chrono::milliseconds most) {
    if (t_show_turns > 0 || !sqlite3_get_autocommit(con.getHandle())) return;
    Turns& t = turns();
    if (t.waiting.load() == 0) return;
    std::unique_lock lock(t.lock);
    if (t.shows == 0 && t.sleeping == 0) return;
    const bool woke = t.sleeping > 0;
    ++t.released;
    t.wake.notify_all();
    t.wake.wait_until(lock, Clock::now() + most, [&] { return t.shows == 0 && t.sleeping == 0; });
    const bool shows_done = t.shows == 0;
    lock.unlock();
    // A connection just woken from its busy wait is taking the lock this moment (nothing tells
    // when it has it): a moment for it to get there first.
    if (woke && shows_done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

BatchLimits bulk_limits() {
    return BatchLimits{qsizetype(g_batch_rows.load()), std::chrono::microseconds(g_batch_work_us.load())};
}

void set_bulk_limits(BatchLimits limits) {
    g_batch_rows.store(limits.rows);
    g_batch_work_us.store(limits.work.count());
}

BatchClock::BatchClock(BatchLimits limits) : _limits(limits), _since(Clock::now()) {}

void BatchClock::start() {
    _rows = 0;
    _since = Clock::now();
}

bool BatchClock::full() const {
    if (_rows <= 0) return false;  // every batch takes at least one row
    // (a change of this thread's own waits for nothing of this batch)
    return _rows >= _limits.rows || Clock::now() - _since >= _limits.work || turns().waiting.load() > t_show_turns;
}

bool busy_step(int tries, std::chrono::milliseconds wait, std::chrono::milliseconds step) {
    thread_local Clock::time_point since;
    const Clock::time_point now = Clock::now();
    if (tries == 0) since = now;
    if (now - since >= wait) return false;
    Turns& t = turns();
    std::unique_lock lock(t.lock);
    ++t.sleeping;
    ++t.waiting;
    const uint64_t seen = t.released;
    t.wake.wait_for(lock, step, [&] { return t.released != seen; });
    --t.sleeping;
    --t.waiting;
    lock.unlock();
    t.wake.notify_all();  // a bulk writer in give_way may be waiting for the last sleeper
    return true;
}

void wait_in_turn(SQLite::Database& con) {
    sqlite3_busy_handler(con.getHandle(), on_busy, reinterpret_cast<void*>(intptr_t(busy_timeout_ms())));
}

BulkRun::BulkRun() { ++g_bulk_runs; }

BulkRun::~BulkRun() { --g_bulk_runs; }

bool checkpoint_due(int pages, int checkpoint_pages) {
    return pages >= (g_bulk_runs.load() > 0 ? RUN_LOG_FACTOR : 1) * qint64(checkpoint_pages);
}

void batch_written(SQLite::Database& con) {
    if (t_bulk_log.con != con.getHandle() || !checkpoint_due(t_bulk_log.pages, t_bulk_log.checkpoint_pages)) return;
    checkpoint_bulk(con);
}

void run_ended(SQLite::Database& con) {
    if (t_bulk_log.con != con.getHandle() || t_bulk_log.pages < t_bulk_log.checkpoint_pages) return;
    checkpoint_bulk(con);
}

void tune_for_bulk(SQLite::Database& con, int checkpoint_pages) {
    guarded([&] { con.exec("PRAGMA synchronous=NORMAL"); });
    // In place of SQLite's automatic checkpoint, which runs inside the commit (batch_written says why).
    sqlite3_wal_hook(con.getHandle(), on_bulk_commit, reinterpret_cast<void*>(intptr_t(checkpoint_pages)));
    t_bulk_log = {con.getHandle(), 0, checkpoint_pages};  // (the thread that tunes it writes on it)
    // SQLite's own busy wait: asleep in it, a bulk writer is no change the others make way for.
    sqlite3_busy_timeout(con.getHandle(), busy_timeout_ms());
}

}  // namespace velmora::db
