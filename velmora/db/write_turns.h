#pragma once
// Turns at the database's write lock. SQLite gives its write lock to whichever connection asks
// first once it is free, and a writer that commits and begins again at once has it back before a
// connection asleep in its busy wait wakes up: a bulk writer (the library's scan and watch, a
// length fill, a sweep of the song rows) would hold the show's changes off for as long as it
// runs. So a bulk writer writes in batches bounded by rows and time (BatchClock) and, before each
// batch, gives the lock to every change that waits for it (give_way):
// - a show change announces itself (ShowTurn) from before it asks for the lock until its
//   transaction has ended: every write transaction of db::Transaction does;
// - a connection asleep in its busy wait (busy_step) counts as a waiting change too, so that a
//   single statement outside a transaction also gets its turn; a bulk writer's release of the
//   lock wakes it at once.
// Process-wide; any thread.

#include <QtGlobal>

#include <chrono>

namespace SQLite {
class Database;
}

namespace velmora::db {

// Held by a show change from before it asks for the write lock until its transaction has ended
// (committed or rolled back). Bulk writers wait for it between their batches. Nests.
class ShowTurn {
public:
    ShowTurn();
    ~ShowTurn();
    ShowTurn(const ShowTurn&) = delete;
    ShowTurn& operator=(const ShowTurn&) = delete;
};

// Whether a change waits for the write lock or holds it under a ShowTurn now.
bool change_waiting();

// How long give_way waits at most: a change held up longer waits for something else than the
// bulk writer, which then asks for the lock as any writer does.
inline constexpr std::chrono::milliseconds GIVE_WAY_MOST{2000};

// Called by a bulk writer before it begins a batch on `con`: wakes the connections asleep in
// their busy wait, and returns once no change waits (each has had its turn) or after `most`.
// Returns at once when `con` is inside a transaction (it has nothing to let go of) and on a
// thread that holds a ShowTurn itself (a show change that writes in bulk).
void give_way(SQLite::Database& con, std::chrono::milliseconds most = GIVE_WAY_MOST);

// The bounds of one batch of a bulk writer: a few hundred rows, or about 50 ms of work, so that
// a change that waits for the lock never waits long, and a commit (a sync of the disk on a
// connection that syncs) comes once per batch, not once per row.
struct BatchLimits {
    qsizetype rows = 250;
    std::chrono::microseconds work{50000};
};

// The limits every bulk writer uses unless given others; a test narrows them (work 0: one row
// per batch) to see the bound hold without timing anything.
BatchLimits bulk_limits();
void set_bulk_limits(BatchLimits limits);

// The count and age of a bulk writer's open batch.
class BatchClock {
public:
    explicit BatchClock(BatchLimits limits = bulk_limits());

    // A batch begins: its rows and its time start from nothing.
    void start();
    void add(qsizetype rows = 1) { _rows += rows; }
    qsizetype rows() const { return _rows; }
    // Whether the batch should end now: its rows or its time are used up, or a change of another
    // thread waits.
    bool full() const;

private:
    BatchLimits _limits;
    qsizetype _rows = 0;
    std::chrono::steady_clock::time_point _since;
};

// One step of a connection's busy wait (a SQLite busy handler's work): false once `wait` has
// passed since the first try of this wait, otherwise sleeps up to `step` counted as a waiting
// change, or until a bulk writer lets the lock go, and returns true (try again).
bool busy_step(int tries, std::chrono::milliseconds wait, std::chrono::milliseconds step);

// Gives `con` the busy wait of busy_step, in steps of a few milliseconds, for as long as
// busy_timeout_ms() says (the value current now). connect() does this for every connection.
void wait_in_turn(SQLite::Database& con);

// Brings the write-ahead log of `con` to the disk when its commits do not (tune_for_bulk), for a
// bulk writer to call after a batch's commit: the batch is then as safe as a commit that syncs,
// with the sync made outside the lock, and the show's next sync (disk_sync.h) finds little of the
// library's left to write. A failure is logged (a song row is read again from its file).
// When the batch left the log at the connection's checkpoint size (tune_for_bulk), it copies the
// log into the file (which syncs both) and starts the log over on this thread (checkpoint_log,
// disk_sync.h): SQLite's automatic checkpoint would empty the log and leave its new start, a sync
// of the disk, to whichever connection writes next, often the window's, which the bulk writer
// has just let go first.
void sync_log(SQLite::Database& con);

// Readies a connection of the song library's bulk writers (scan, watch, length fill, row
// sweeps):
// - "synchronous=NORMAL": a commit does not wait for the disk. A song row is read again from its
//   file by the next scan, so a power cut that takes the last of them loses nothing a host did,
//   while a sync per commit would hold the write lock for the disk's time (~15 ms on a laptop's
//   hard disk, ~100 ms on an SD card) on top of the work. Its writers sync the log after their
//   batches instead (sync_log), without the lock. The show's changes are on the disk once the
//   window's log sync has reported their commit (disk_sync.h);
// - its own busy wait does not count as a waiting change: bulk writers take turns behind the
//   show's changes, never in front of one another's;
// - no automatic checkpoint in its commits: sync_log runs it once a batch has left the log at
//   `checkpoint_pages` pages or more.
void tune_for_bulk(SQLite::Database& con, int checkpoint_pages = 1000);

}  // namespace velmora::db
