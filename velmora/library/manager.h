#pragma once
// The song library: LibraryManager keeps the `songs` table of the show database in step with the
// host's library folders. Scans, changed-path updates, re-reading of names and the background
// length fill run as tasks on its "LibraryWorker" thread, one at a time in the order they were
// put; single length requests from the host go to its "DurationWorker" thread so they never wait
// behind a scan. Results reach the windows through the three signals (emitted on the workers,
// delivered queued on the main thread) and through the table itself.
//
// Owns the threads "LibraryWorker", "DurationWorker", "LibraryChanges" (the quiet-period timer
// of folder watching) and "LibraryWatch" (the folder observers); the object itself belongs to
// the main thread.

#include "velmora/config/settings.h"
#include "velmora/library/roots.h"
#include "velmora/library/rows.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace SQLite {
class Database;
}

namespace velmora::platform {
class FolderWatch;
struct WatchEvent;
}  // namespace velmora::platform

namespace velmora::library {

class SongBatch;

// Lowers the calling thread's processor priority for the rest of its life; background workers
// call it first thing so that playback keeps the processor. Never fails.
void background_priority();

// A first-in first-out queue that any thread may put to; get() waits for an item.
template <class T>
class BlockingQueue {
public:
    void put(T item) {
        {
            std::lock_guard lock(_mutex);
            _items.push_back(std::move(item));
        }
        _ready.notify_one();
    }
    // The next item, waiting at most `timeout` (for ever without one); none when none came.
    std::optional<T> get(std::optional<std::chrono::milliseconds> timeout = std::nullopt) {
        std::unique_lock lock(_mutex);
        auto has_item = [this] { return !_items.empty(); };
        if (timeout) {
            if (!_ready.wait_for(lock, *timeout, has_item)) return std::nullopt;
        } else {
            _ready.wait(lock, has_item);
        }
        T item = std::move(_items.front());
        _items.pop_front();
        return item;
    }
    bool empty() const {
        std::lock_guard lock(_mutex);
        return _items.empty();
    }
    std::size_t size() const {
        std::lock_guard lock(_mutex);
        return _items.size();
    }

private:
    mutable std::mutex _mutex;
    std::condition_variable _ready;
    std::deque<T> _items;
};

// One job for the LibraryWorker. kind is "quit", "versions", "sync_roots", "scan", "remove_root", "paths",
// "reparse" or "durations"; "scan" and "remove_root" carry a library folder (normal form),
// "paths" a set of changed paths.
struct Task {
    QString kind;
    QString folder;
    QSet<QString> paths;
};

class LibraryManager : public QObject {
    Q_OBJECT
public:
    // Keeps the settings (read for the folder list and the scan options, written by add_root and
    // remove_root). Opens nothing and starts no thread. db_path is the show database file.
    explicit LibraryManager(config::Settings& settings, const QString& db_path = config::DB_PATH());
    // Stops the workers and waits for them to finish the task in hand.
    ~LibraryManager() override;
    LibraryManager(const LibraryManager&) = delete;
    LibraryManager& operator=(const LibraryManager&) = delete;

    // Starts both workers, queues the first full rescan and starts watching. Called once.
    void start(const std::optional<QString>& ffprobe);
    // Tells the workers to end and the folder observers to stop; waits for nothing.
    void stop();

    // The library folders in their stored order, empty entries left out, in normal form.
    QStringList roots() const;

    // Queues "versions" (the name-parser and zip-length checks), "sync_roots", a scan per folder
    // and a length fill, and sets every folder's watch anew once the workers run. Touches no
    // database itself. Main thread only.
    void rescan_all();
    // Lists the folder (when new), scans and watches it.
    void add_root(const QString& folder);
    // Takes the folder off the list, deletes its songs, stops watching it.
    void remove_root(const QString& folder);
    // Queues a re-read of every stored song name (after the file-name pattern changed).
    void request_reparse();
    // The listed folder that holds the path (the innermost of nested folders), or none.
    std::optional<QString> root_for(const QString& path) const;

    // Brings the folder observers in line with the folder list (main thread only); `anew`
    // replaces the observers that run, too. Once started, the work is done on "LibraryWatch"
    // (a folder on a share that stopped answering holds that thread, never the window): calls
    // made meanwhile come to one more pass, with the folder list of the last.
    void restart_watchers(bool anew = false);
    // Notes a changed path. Once no note has come for 1.5 s the noted paths go to the worker as
    // one "paths" task. While notes go on (a pack downloading into a library folder), every few
    // seconds the paths left alone for 1.5 s go on their own: a file still being written waits
    // until it is left alone, and so does a noted folder it lies in. Any thread.
    void note_change(const QString& path);
private:
    // Hands the noted paths that are quiet now to the worker as one "paths" task: all of them
    // once no note has come for a quiet period, else those unchanged for one (nothing when none).
    void _flush_changes();
public:
    // Asks for the length of one song now; the answer comes as duration_ready.
    void request_duration(const QString& path);
private:
    // Makes sure one background length fill waits in the task queue.
    void _queue_durations();

public:
    // ---- the work of the tasks, on the LibraryWorker's connection ----
    // Re-reads every stored name when the name parser changed since it was stored, and forgets
    // the zip lengths that failed when their reading changed; a failed check is logged.
    void check_versions(SQLite::Database& con);
    void sync_roots(SQLite::Database& con);
    void scan_root(SQLite::Database& con, const QString& root);
private:
    void _scan_root_now(SQLite::Database& con, const QString& root);
public:
    void process_paths(SQLite::Database& con, const QSet<QString>& paths);
private:
    // Reads the file's song row into the batch; false when it is no song (or cannot be read).
    bool _upsert_one(SongBatch& batch, const QString& path, const QString& root);
public:
    void fill_durations(SQLite::Database& con);
    void reparse_all(SQLite::Database& con);
    // Carries out one task (anything but "quit").
    void run_task(SQLite::Database& con, const Task& task);

    // What the row maker reads from the settings, read once for many files.
    struct RecordSettings {
        QString pattern;  // the file name pattern
        bool prefer_tags = false;
        bool tag_category = false;  // the category from the genre tag
    };
    RecordSettings record_settings() const;
    // The song row of a file in a library folder, or none when the file is no song. With
    // prechecked the caller (the scan) has already applied the partner, plain-audio and zip rules.
    // A scan passes the settings it read and the category of the file's folder it worked out
    // once for the whole folder (folder_category); without them they are found for this file.
    std::optional<SongFileRow> make_record(const QString& path, const QString& root, const FileStat& st,
                                            bool prechecked = false, const RecordSettings* read = nullptr,
                                            const QString* category = nullptr) const;

private:
    // True when the drive of a library folder looks absent: the folder is missing, or it had
    // songs and now lists empty or has left the drive it was mounted from (an unplugged drive
    // leaves its mount point behind as an empty folder).
    bool _drive_gone(const QString& root, bool has_rows);

public:
    // Insert-or-update of one song row; keeps a stored length while the file's mtime is unchanged.
    static const char* const _UPSERT;

    config::Settings& settings;
    BlockingQueue<Task> tasks;
    BlockingQueue<QString> urgent;
    std::optional<QString> ffprobe;
    // The quiet period before noted changes are handed over (1.5 s; tests shorten it).
    std::chrono::milliseconds debounce_interval{1500};
    // The longest noted changes wait while others keep coming, from the first of them (5 s;
    // tests shorten it): then the quiet ones go, and the wait starts again for the rest.
    std::chrono::milliseconds debounce_cap{5000};
    // How often network folders are compared with their last snapshot (20 s; tests shorten it).
    std::chrono::milliseconds poll_interval{20000};
    // How often a folder that went away is looked for (2 s; tests shorten it).
    std::chrono::milliseconds return_interval{2000};
    // Which folders are watched by polling rather than by the system's notifications.
    std::function<bool(const QString&)> is_network;

Q_SIGNALS:
    // The `songs` table changed; whoever shows songs reads them again.
    void changed();
    // A one-line progress or result text for the status bar.
    void status(const QString& text);
    // The length in seconds of a song asked for with request_duration.
    void duration_ready(const QString& path, double seconds);
    // A library folder went away (its drive unplugged or unmounted, or the folder deleted); its
    // observer looks for its return and reads it again then. Emitted on the observer's thread.
    void folder_gone(const QString& folder);

private:
    void _run();
    void _run_urgent();
    void _run_debounce();
    void _run_watch();
    void _stop_observers();
    // restart_watchers's work, for the folders given (LibraryWatch once started).
    void _set_watchers(const QStringList& folders, bool anew);
    void _on_watch_event(const platform::WatchEvent& event);

    QString _db_path;
    std::atomic<bool> _stop{false};
    std::atomic<bool> _started{false};

    // Noted changes: each path with the time of its latest note; the latest note of all; and
    // when the present wait began (none while nothing is noted).
    std::mutex _pending_lock;
    std::condition_variable _pending_wake;
    QHash<QString, std::chrono::steady_clock::time_point> _pending;
    std::chrono::steady_clock::time_point _last_note;
    std::optional<std::chrono::steady_clock::time_point> _wait_began;

    std::mutex _dur_lock;
    bool _dur_queued = false;

    // Paths whose urgent lookup is waiting, and paths whose lookup failed this session
    // (DurationWorker and the main thread, under _urgent_lock).
    std::mutex _urgent_lock;
    QSet<QString> _urgent_waiting;
    QHash<QString, FileStat> _urgent_failed;  // with the file's state when it failed

    // Library folder -> whether it was a mount point of its own when last found present
    // (LibraryWorker only).
    QHash<QString, bool> _mounted;

    // The next pass of LibraryWatch: the folder list, and whether it replaces running observers.
    struct WatchPass {
        QStringList folders;
        bool anew = false;
    };
    std::mutex _watch_lock;
    std::condition_variable _watch_wake;
    std::optional<WatchPass> _watch_pass;
    bool _watch_quit = false;

    // The observers (LibraryWatch once started).
    std::map<QString, std::unique_ptr<platform::FolderWatch>> _observers;
    // Observers asked to stop, kept until the manager goes so that nothing waits for their threads.
    std::vector<std::unique_ptr<platform::FolderWatch>> _retired;

    std::thread _worker;
    std::thread _dur_worker;
    std::thread _debounce_thread;
    std::thread _watch_thread;
};

}  // namespace velmora::library
