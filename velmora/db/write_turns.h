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

// The bounds of one batch of a bulk writer: a thousand rows, or about 50 ms of work, so that a
// change that waits for the lock never waits long (a batch also ends as soon as one waits), and
// a commit comes once per batch, not once per row. The larger the batch, the fewer pages it
// writes per row (the rows of one batch share the pages of each index they land in), and the
// fewer checkpoints a copy of many songs makes, each three syncs of the disk.
struct BatchLimits {
    qsizetype rows = 1000;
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

// Held by a bulk writer's thread for as long as its work goes on (the library's worker: from a
// task's start until it has had none for a second, so the tasks of one copy of songs are one
// run). While one is held, the log's checkpoints wait (batch_written, the window's own, see
// checkpoint_due): each is two syncs of the log and one of the file, and on a file system that
// holds a file's writes while it syncs it (FUSE ones do) every sync of the log holds the
// window's next commit too. They wait until the run ends (run_ended) or the log reaches
// RUN_LOG_FACTOR times its checkpoint size (8,000 pages, about 32 MiB, for the usual 1,000),
// which bounds the log a long run leaves. Nests; any thread.
class BulkRun {
public:
    BulkRun();
    ~BulkRun();
    BulkRun(const BulkRun&) = delete;
    BulkRun& operator=(const BulkRun&) = delete;
};

inline constexpr int RUN_LOG_FACTOR = 8;

// Whether a commit that left the log at `pages` pages should be followed by a checkpoint, on a
// connection whose checkpoint size is `checkpoint_pages`: at that size, or at RUN_LOG_FACTOR
// times it while a BulkRun is held.
bool checkpoint_due(int pages, int checkpoint_pages);

// Called by a bulk writer after each batch's commit, with the lock let go. A batch is not synced
// on its own (tune_for_bulk says why); only when its commit left the log due for a checkpoint
// (checkpoint_due) does this copy the log into the file (SQLite syncs the log before and the file
// after) and start the log over on this thread (checkpoint_log, disk_sync.h): SQLite's automatic
// checkpoint would empty the log and leave its new start, a sync of the disk, to whichever
// connection writes next, often the window's, which the bulk writer has just let go first. So the
// library's pages in the log that no sync has covered stay under that size.
void batch_written(SQLite::Database& con);

// The end of a bulk writer's run (after its BulkRun has gone), on its thread: runs the
// checkpoint that waited for it when the log has reached `con`'s checkpoint size since. Nothing
// else: what the run committed is not synced on its own (a song row is read again from its
// file, tune_for_bulk), it reaches the disk with the log's next sync, whoever makes it. A failure
// is logged.
void run_ended(SQLite::Database& con);

// Readies a connection of the song library's bulk writers (scan, watch, length fill, row
// sweeps):
// - "synchronous=NORMAL", and no sync per batch either (batch_written): a song row is read again
//   from its file by the next scan (each start scans every library folder), so a power cut that
//   takes the last batches loses nothing a host did, while a sync per batch would cost a copy of
//   20,000 songs hundreds of syncs (~15 ms each on a laptop's hard disk, ~100 ms on an SD card)
//   and, as the file's only sync under way, hold up the window's next write to the log for as
//   long. The library's pages reach the disk with the next sync of the log, whoever makes it: a
//   checkpoint (batch_written, run_ended) or the window's log sync after the show's next commit
//   (disk_sync.h);
// - the show's changes are never at risk from what the library left unsynced: the log is one file
//   written in order, and a show change is done only once a sync of that file made after its
//   commit has returned, which brings every page written before it to the disk, the library's
//   with them. A power cut before then reopens the log at the last whole commit on the disk: what
//   it takes is the unsynced tail, none of it a change reported done;
// - its own busy wait does not count as a waiting change: bulk writers take turns behind the
//   show's changes, never in front of one another's;
// - no automatic checkpoint in its commits: batch_written runs it once a batch has left the log
//   due for one (`checkpoint_pages` pages or more, more during a BulkRun), run_ended once the run
//   is over.
// On the thread that writes on the connection.
void tune_for_bulk(SQLite::Database& con, int checkpoint_pages = 1000);

}  // namespace velmora::db
