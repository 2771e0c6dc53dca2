#pragma once
// Recursive folder watching: every change in a folder tree reported as an event on the watcher's
// own thread. On Linux the native watcher is built on inotify (a watch per folder, new
// sub-folders watched as they appear, a rename's two halves paired into one "moved" event); the
// polling watcher compares snapshots of the tree at a fixed interval and serves network file
// systems, where the native notifications do not see other machines' changes.
//
// Each watcher owns one thread; stop() may be called from any thread, the destructor stops it
// and waits for the thread.

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace velmora::platform {

// One change. event_type is "created", "deleted", "modified" or "moved"; dest_path is set for
// "moved" only. A "rescan" event (is_directory true, src_path the watched folder) means that
// changes were lost (the system's queue overflowed or its watch limit was reached) and the
// whole tree should be read again. A "gone" event (is_directory true, src_path the watched
// folder) means that the watched folder itself went away (its drive was unmounted or unplugged,
// or it was deleted): the watcher then looks for its return every few seconds, and once it is
// back watches it again and asks for a "rescan".
struct WatchEvent {
    QString event_type;
    bool is_directory = false;
    QString src_path;
    QString dest_path;
};

class FolderWatch {
public:
    using Handler = std::function<void(const WatchEvent&)>;
    enum class Mode { Native, Polling };

    // Starts watching `folder` and everything below it; throws OSError when it cannot. A native
    // watcher of a folder that isn't there starts away: it looks for the folder's arrival as for
    // its return (no "gone" event), then watches it and asks for a "rescan". A polling watcher
    // needs the folder there.
    // `return_interval`: how often a native watcher whose folder went away looks for its return.
    static std::unique_ptr<FolderWatch> start(const QString& folder, Handler handler, Mode mode,
                                              std::chrono::milliseconds poll_interval = std::chrono::seconds(20),
                                              std::chrono::milliseconds return_interval = std::chrono::seconds(2));
    virtual ~FolderWatch() = default;
    // Asks the watcher to end; returns at once. Safe to call more than once.
    virtual void stop() = 0;
    // The watcher's thread has ended (after stop): destroying it waits for nothing.
    virtual bool finished() const = 0;
    // The watched folder went away and the watcher looks for its return.
    virtual bool away() const = 0;
};

// True when the folder lies on a network or user-space file system (NFS, CIFS/SMB, FUSE...),
// whose changes made elsewhere native notifications do not report.
bool is_network_folder(const QString& folder);

}  // namespace velmora::platform
