#pragma once
// DiskSync: brings the GUI connection's commits to the disk on a thread of its own, so the
// window never waits for the disk.
//
// The GUI connection commits under its write-ahead log with "synchronous=NORMAL": a commit
// writes its pages into the log and returns without waiting for the disk, and every reader
// (the window's own connection first of all) sees it at once. Right after the commits (of a
// host action: once the GUI thread is back in its event loop) this object's thread "db-sync"
// syncs the whole log (one fdatasync of the log file, through the
// file handle SQLite keeps for the thread's own connection), which puts that commit and every
// commit before it on the disk, and then reports them with `synced`.
//
// When a change counts as done: once `synced` has reported the number its commit was given
// (committed_count() just after the commit). A kill of the program keeps every commit; a power
// cut keeps every commit reported synced and may take the ones after it (SQLite's log stays
// whole either way: the file reopens at the last commit that reached the disk).
//
// Why a sync after the commit rather than a thread that owns the show's writes: the window
// reads back what it has just written (a new singer's id, the queue it redraws, the next turn)
// on its own connection at once, and a writer thread would make every one of those reads wait
// for it or read a stale copy. Commits stay on the GUI thread, in the order the host made them,
// and only the wait for the disk leaves it.
//
// The play position of the song that plays (kept every few seconds for a crash resume) is this
// thread's to write as well: the window hands over the newest one (keep_position) and never
// commits it itself, so no song plays with a write of the window's to the log under way (on a
// file system that holds a file's writes while another thread syncs it, that write would hold
// the window, and the song's picture with it).
//
// Made on the GUI thread; owns the thread "db-sync" and that thread's connection. The counts
// may be read on any thread.

#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <optional>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class QTimer;

namespace SQLite {
class Database;
}

namespace velmora::db {

// A passive checkpoint of the write-ahead log of `con` (copies into the database file what no
// reader still needs); when it copied the whole log, starts the log over at once with a write of
// its own that changes nothing. The commit that starts a log over syncs the new log's header
// first, so that sync is then the calling thread's, not that of whichever connection writes
// next (the window's). True when the log was emptied. Logs what it did; a failure is logged,
// never thrown. For the threads that run checkpoints ("db-sync", the library's bulk writers).
bool checkpoint_log(SQLite::Database& con);

// Where the song that plays has got to, for the state a crash resume reads ("playing_pos" and
// "playing_saved_at", beside "playing_item").
struct PlayPosition {
    qint64 item = 0;        // the queue row playing, as "playing_item" names it
    QString secs;           // its stored form ("83.4")
    qint64 saved_at = 0;    // seconds since the epoch
};

// Writes a play position on `con` in one transaction: `take` is asked for it once the
// transaction holds the write lock (none: nothing is written), and it is written only while the
// state still names its item as the song that plays, so a late write after that song has ended
// or another has started changes nothing. The item written, or none. Failures are thrown (the
// program's database errors).
std::optional<qint64> write_play_position(SQLite::Database& con, const std::function<std::optional<PlayPosition>()>& take);

// When the GUI connection's commits are synced: once no commit has come for `quiet` (the commits
// of one host action that spans several turns of the event loop, a song's start among them, come
// a few milliseconds apart, and each would otherwise find the sync of the one before under way),
// but never later than `most` after the first commit that waits.
//
// A play position written while the window has nothing to sync is synced at most every
// `position_sync`: until then it waits in the log for the next sync (a host action's, the next
// position's once that time has passed, flush(), the end). A kill of the program keeps it; a
// power cut may take the resume back to the last one synced, never to another song's. Each sync
// of the log holds, on some file systems, every write of the window's to it while it runs, so a
// sync every few seconds all song long would meet the host's next action.
struct SyncSettle {
    std::chrono::milliseconds quiet{20};
    std::chrono::milliseconds most{100};
    std::chrono::milliseconds position_sync{30000};
};

class DiskSync : public QObject {
    Q_OBJECT
public:
    // Starts the thread, which opens a connection of its own to `file` and reads from it, so
    // that SQLite has the log open; waits for that (a few milliseconds). ready() tells whether
    // it could: without a log handle nothing is synced here and the GUI connection keeps
    // syncing its own commits (tune_for_gui).
    // A commit that leaves the log at `checkpoint_pages` pages or more hands a checkpoint to
    // the thread "db-checkpoint" (tune_for_gui).
    // The thread is woken once no commit has come for `settle.quiet` (SyncSettle).
    explicit DiskSync(const QString& file, int checkpoint_pages = 1000, SyncSettle settle = SyncSettle{});
    // Syncs whatever was committed and not yet synced, then stops the thread.
    ~DiskSync() override;
    DiskSync(const DiskSync&) = delete;
    DiskSync& operator=(const DiskSync&) = delete;

    bool ready() const { return _ready; }
    const QString& file() const { return _file; }
    int checkpoint_pages() const { return _checkpoint_pages; }

    // Counts one commit of the GUI connection and wakes the thread; called by the connection's
    // commit hook right after the commit, on the GUI thread. There the thread is woken once the
    // GUI thread's event loop has gone without a commit for a moment (Settle), so that the
    // commits of one host action are synced together and none of them waits for the sync of the
    // one before (flush() wakes it at once). With `checkpoint` (the log has
    // reached checkpoint_pages()) the thread also copies the log into the database file (a
    // passive checkpoint) once it has synced it, and when that emptied the log it starts the
    // log again itself with a write of its own that changes nothing: the commit that starts
    // the log over syncs its new header first, and that sync is then this thread's, not the
    // window's next commit's.
    void committed(bool checkpoint = false);
    // Commits counted so far, and how many of them are on the disk.
    quint64 committed_count() const { return _committed.load(); }
    quint64 synced_count() const { return _synced.load(); }
    // Waits until every commit counted so far is on the disk or its sync has failed, and a play
    // position handed over has been written or dropped; true when the commits are on the disk.
    // For the program's end, once the window has closed (it blocks), and for tests.
    bool flush();

    // Hands over the play position of the song that plays (GUI thread, every few seconds): the
    // thread writes it on its own connection (write_play_position), without the window waiting
    // for the lock or the disk; it is synced with the next sync, or once SyncSettle::position_sync
    // has passed since the last one. Only the newest counts: one not yet written is
    // replaced. One the database keeps busy past the busy wait is dropped (the next one comes).
    void keep_position(PlayPosition p);
    // A song starts or ends (called before that change's own transaction): a position handed
    // over before and not yet written is dropped, never written after the change.
    void play_changed();

Q_SIGNALS:
    // A play position handed over was written for the queue row `item`; it is on the disk once
    // the next `synced` comes (emitted on the thread "db-sync").
    void position_written(qint64 item);
    // The commits numbered up to `upto` are on the disk (emitted on the thread "db-sync").
    void synced(quint64 upto);
    // A sync failed: the commits after synced_count() are in the database but may not survive
    // a power cut. `detail` is the log's wording (emitted on the thread "db-sync").
    void failed(quint64 upto, const QString& detail);
    // A checkpoint asked for by committed() has ended; `whole` when it emptied the log (and the
    // log was started over). Emitted on the thread "db-sync".
    void checkpointed(bool whole);

private:
    void _run();
    // Lets the thread sync every commit counted so far.
    void _release();
    // Writes the position handed over (write_play_position); true when it changed the file.
    bool _write_position(SQLite::Database& con);
    // The position written has been synced (or its sync failed): flush() may return.
    void _position_synced();
    // The position written waits in the log for the next sync (SyncSettle::position_sync).
    void _position_waits();

    const QString _file;
    const int _checkpoint_pages;
    bool _ready = false;
    std::atomic<quint64> _committed{0};
    std::atomic<quint64> _synced{0};
    std::mutex _lock;
    std::condition_variable _wake;   // the thread: a commit came, or the end
    std::condition_variable _turn;   // flush(): a sync ended
    quint64 _tried = 0;              // the last commit whose sync was tried (under _lock)
    quint64 _released = 0;           // the commits the thread may sync now (under _lock)
    const SyncSettle _settle;
    QTimer* _settle_timer = nullptr;  // the owning thread's: the release once commits pause
    std::chrono::steady_clock::time_point _first_waiting;  // the first commit not yet released
    bool _settling = false;           // (both on the owning thread)
    bool _opened = false;            // the thread has opened its connection, or failed to
    bool _stop = false;
    bool _checkpoint = false;        // a checkpoint is asked for (under _lock)
    std::optional<PlayPosition> _position;  // handed over, not yet taken (under _lock)
    bool _writing_position = false;  // the thread is writing one, or syncing it (under _lock)
    bool _position_unsynced = false;  // one was written and waits for a sync (under _lock)
    bool _flush_wanted = false;       // flush() waits: sync a waiting position now (under _lock)
    std::thread _thread;
};

}  // namespace velmora::db
