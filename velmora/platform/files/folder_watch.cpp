#include "velmora/platform/files/folder_watch.h"

#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/base/threads.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#ifndef Q_OS_WIN
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#endif

VELMORA_LOGGER(lcWatch, "velmora.platform")

namespace velmora::platform {

namespace {

QString child(const QString& folder, const QString& name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

void deliver(const FolderWatch::Handler& handler, WatchEvent e) {
    try {
        handler(e);
    } catch (...) {
        log::exception(lcWatch(), QStringLiteral("watch event error"));
    }
}

// ---- polling: snapshots of the tree compared at a fixed interval -----------------------------

struct Entry {
    bool is_dir = false;
    qint64 mtime_ns = 0;
    qint64 size = 0;
    quint64 inode = 0;
};
using Snapshot = QHash<QString, Entry>;

Snapshot take_snapshot(const QString& root, const std::atomic<bool>& stopping) {
    Snapshot snap;
    QStringList stack{root};
    while (!stack.isEmpty() && !stopping) {
        const QString folder = stack.takeLast();
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        while (it.hasNext()) {
            const QString path = it.next();
#ifndef Q_OS_WIN
            struct stat st;
            if (lstat(QFile::encodeName(path).constData(), &st) != 0) continue;
            Entry e{S_ISDIR(st.st_mode), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, qint64(st.st_size),
                    quint64(st.st_ino)};
#else
            const QFileInfo fi = it.fileInfo();
            Entry e{fi.isDir() && !fi.isSymLink(), fi.lastModified().toMSecsSinceEpoch() * 1000000, fi.size(), 0};
#endif
            snap.insert(path, e);
            if (e.is_dir) stack << path;
        }
    }
    return snap;
}

class PollingWatch : public FolderWatch {
public:
    PollingWatch(const QString& folder, Handler handler, std::chrono::milliseconds interval)
        : _folder(folder), _handler(std::move(handler)), _interval(interval) {
        _snapshot = take_snapshot(_folder, _stopping);
        _thread = threads::start_thread(QStringLiteral("FolderPoll"), [this] {
            _run();
            _finished = true;
        });
    }
    ~PollingWatch() override {
        stop();
        if (_thread.joinable()) _thread.join();
    }
    void stop() override {
        {
            std::lock_guard lock(_mutex);
            _stopping = true;
        }
        _wake.notify_all();
    }
    bool finished() const override { return _finished; }
    bool away() const override { return _away; }

private:
    void _run() {
        for (;;) {
            {
                std::unique_lock lock(_mutex);
                if (_wake.wait_for(lock, _interval, [this] { return _stopping.load(); })) return;
            }
            Snapshot now = take_snapshot(_folder, _stopping);
            if (_stopping) return;
            // A folder that vanished whole (an unplugged drive, a share away) reports that once and
            // nothing more; once back, the comparison with the last snapshot brings the changes.
            if (!QFileInfo(_folder).isDir()) {
                if (!_away.exchange(true)) deliver(_handler, WatchEvent{QStringLiteral("gone"), true, _folder, {}});
                continue;
            }
            _away = false;
            _compare(now);
            _snapshot = std::move(now);
        }
    }

    void _compare(const Snapshot& now) {
        QHash<quint64, QString> new_by_inode;
        for (auto it = now.cbegin(); it != now.cend(); ++it) {
            if (!_snapshot.contains(it.key()) && it->inode) new_by_inode.insert(it->inode, it.key());
        }
        QSet<QString> moved_to;
        for (auto it = _snapshot.cbegin(); it != _snapshot.cend(); ++it) {
            if (now.contains(it.key())) continue;
            const auto dest = it->inode ? new_by_inode.constFind(it->inode) : new_by_inode.constEnd();
            if (dest != new_by_inode.constEnd() && now[*dest].is_dir == it->is_dir) {
                moved_to.insert(*dest);
                deliver(_handler, WatchEvent{QStringLiteral("moved"), it->is_dir, it.key(), *dest});
            } else {
                deliver(_handler, WatchEvent{QStringLiteral("deleted"), it->is_dir, it.key(), {}});
            }
        }
        for (auto it = now.cbegin(); it != now.cend(); ++it) {
            const auto old = _snapshot.constFind(it.key());
            if (old == _snapshot.cend()) {
                if (!moved_to.contains(it.key()))
                    deliver(_handler, WatchEvent{QStringLiteral("created"), it->is_dir, it.key(), {}});
            } else if (old->mtime_ns != it->mtime_ns || old->size != it->size) {
                deliver(_handler, WatchEvent{QStringLiteral("modified"), it->is_dir, it.key(), {}});
            }
        }
    }

    QString _folder;
    Handler _handler;
    std::chrono::milliseconds _interval;
    Snapshot _snapshot;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::atomic<bool> _stopping{false};
    std::atomic<bool> _finished{false};
    std::atomic<bool> _away{false};
    std::thread _thread;
};

#ifndef Q_OS_WIN

// ---- inotify: a watch per folder, new folders watched as they appear --------------------------

// IN_ATTRIB: a file whose modification time alone was set (touch, a copy that keeps times).
constexpr uint32_t WATCH_MASK = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_MOVED_FROM |
                                IN_MOVED_TO | IN_DELETE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

class InotifyWatch : public FolderWatch {
public:
    InotifyWatch(const QString& folder, Handler handler, std::chrono::milliseconds return_interval)
        : _folder(folder), _handler(std::move(handler)), _return_interval(return_interval) {
        _fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (_fd < 0) throw OSError(QStringLiteral("inotify: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        _wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (_wake_fd < 0) {
            close(_fd);
            throw OSError(QStringLiteral("eventfd: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        }
        // Only the top folder here; the folders below are read and watched on the watcher's
        // thread (a large library has thousands of them, and this runs while the window opens).
        const int wd = inotify_add_watch(_fd, QFile::encodeName(_folder).constData(), WATCH_MASK);
        if (wd < 0 && (errno == ENOSPC || errno == ENOMEM)) {
            log::warning(lcWatch(), QStringLiteral("Watch limit reached under %1").arg(log::plain(_folder)));
            close(_fd);
            close(_wake_fd);
            throw OSError(QStringLiteral("cannot watch %1").arg(_folder));
        }
        if (wd >= 0) {
            _wds.insert(wd, _folder);
        } else {
            // Not there (a drive not plugged in yet): waited for as one that went away is.
            _gone = true;
        }
        _thread = threads::start_thread(QStringLiteral("FolderWatch"), [this] {
            // Events that come meanwhile wait in the queue until the tree is watched.
            if (!_wds.isEmpty()) _add_tree(_folder, true);
            _run();
            _finished = true;
        });
    }
    ~InotifyWatch() override {
        stop();
        if (_thread.joinable()) _thread.join();
        close(_fd);
        close(_wake_fd);
    }
    void stop() override {
        if (_stopping.exchange(true)) return;
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(_wake_fd, &one, sizeof one);
    }
    bool finished() const override { return _finished; }
    bool away() const override { return _gone; }

private:
    // What stands at the watched folder's path: none when nothing does, else its device and
    // inode (an unmounted drive leaves its mount point behind, on the device below).
    std::optional<std::pair<quint64, quint64>> _identity() const {
        struct stat st;
        if (stat(QFile::encodeName(_folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
        return std::pair{quint64(st.st_dev), quint64(st.st_ino)};
    }

    // The watched folder went away: every watch is dropped, and what stands at its path now is
    // kept to tell its return by.
    void _lost() {
        for (auto it = _wds.cbegin(); it != _wds.cend(); ++it) inotify_rm_watch(_fd, it.key());
        _wds.clear();
        _moves.clear();
        _gone = true;
        _left_behind = _identity();
        log::warning(lcWatch(), QStringLiteral("Watched folder went away: %1").arg(log::plain(_folder)));
        deliver(_handler, WatchEvent{QStringLiteral("gone"), true, _folder, {}});
    }

    // While the folder is away: once a folder stands at its path again that is not what was left
    // behind (a drive mounted anew, a folder made again), it is watched again and read whole.
    void _look_for_return() {
        const auto now = _identity();
        if (!now || now == _left_behind) return;
        const int wd = inotify_add_watch(_fd, QFile::encodeName(_folder).constData(), WATCH_MASK);
        if (wd < 0) return;
        _wds.insert(wd, _folder);
        _gone = false;
        log::info(lcWatch(), QStringLiteral("Watched folder is back: %1").arg(log::plain(_folder)));
        if (!_add_tree(_folder, true)) log::warning(lcWatch(), QStringLiteral("Watch limit reached again"));
        _rescan();
    }

    // Watches a folder and every folder below it (links to folders are not followed). Returns
    // false when the system's watch limit stopped it; the caller then asks for a full rescan.
    // `top_watched`: the top folder has its watch already, only the folders below are added.
    bool _add_tree(const QString& top, bool top_watched = false) {
        QStringList stack{top};
        bool skip_watch = top_watched;
        while (!stack.isEmpty()) {
            const QString folder = stack.takeLast();
            if (!std::exchange(skip_watch, false)) {
                const int wd = inotify_add_watch(_fd, QFile::encodeName(folder).constData(), WATCH_MASK);
                if (wd < 0) {
                    if (errno == ENOSPC || errno == ENOMEM) {
                        log::warning(lcWatch(), QStringLiteral("Watch limit reached under %1").arg(log::plain(top)));
                        return false;
                    }
                    continue;  // vanished again, or not readable
                }
                _wds.insert(wd, folder);
            }
            DIR* d = opendir(QFile::encodeName(folder).constData());
            if (!d) continue;
            while (dirent* ent = readdir(d)) {
                const char* n = ent->d_name;
                if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
                bool is_dir = ent->d_type == DT_DIR;
                if (ent->d_type == DT_UNKNOWN) {
                    struct stat st;
                    is_dir = fstatat(dirfd(d), n, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
                }
                if (is_dir) stack << child(folder, QFile::decodeName(n));
            }
            closedir(d);
        }
        return true;
    }

    // Forgets the watches of a folder and everything below it (moved out or deleted).
    void _drop_tree(const QString& top, bool remove_watch) {
        const QString prefix = child(top, QString());
        for (auto it = _wds.begin(); it != _wds.end();) {
            if (*it == top || it->startsWith(prefix)) {
                if (remove_watch) inotify_rm_watch(_fd, it.key());
                it = _wds.erase(it);
            } else {
                ++it;
            }
        }
    }

    // A folder moved inside the tree: its watches keep working, only their paths change.
    void _rename_tree(const QString& from, const QString& to) {
        const QString prefix = child(from, QString());
        for (auto it = _wds.begin(); it != _wds.end(); ++it) {
            if (*it == from) {
                *it = to;
            } else if (it->startsWith(prefix)) {
                *it = child(to, it->mid(prefix.size()));
            }
        }
    }

    void _rescan() { deliver(_handler, WatchEvent{QStringLiteral("rescan"), true, _folder, {}}); }

    struct MoveFrom {
        uint32_t cookie;
        QString path;
        bool is_dir;
    };

    void _flush_moves() {
        for (const MoveFrom& m : _moves) {
            if (m.is_dir) _drop_tree(m.path, true);
            deliver(_handler, WatchEvent{QStringLiteral("deleted"), m.is_dir, m.path, {}});
        }
        _moves.clear();
    }

    void _handle(const inotify_event* ev) {
        if (ev->mask & IN_Q_OVERFLOW) {
            _rescan();
            return;
        }
        const auto folder = _wds.constFind(ev->wd);
        if (folder == _wds.constEnd()) return;
        if (ev->mask & (IN_IGNORED | IN_DELETE_SELF | IN_UNMOUNT)) {
            // The watched folder itself: deleted, or its file system unmounted.
            if (*folder == _folder) {
                _lost();
                return;
            }
            // A folder below: its file system unmounted takes the folders below it along.
            if (ev->mask & IN_UNMOUNT) {
                const QString below = *folder;  // the entry goes with the tree
                _drop_tree(below, true);
            } else if (ev->mask & IN_IGNORED) {
                _wds.remove(ev->wd);
            }
            return;
        }
        const bool is_dir = ev->mask & IN_ISDIR;
        const QString path = child(*folder, QFile::decodeName(ev->len ? ev->name : ""));
        if (ev->mask & IN_MOVED_FROM) {
            _moves.push_back(MoveFrom{ev->cookie, path, is_dir});
        } else if (ev->mask & IN_MOVED_TO) {
            auto from = std::find_if(_moves.begin(), _moves.end(), [&](const MoveFrom& m) { return m.cookie == ev->cookie; });
            if (from != _moves.end()) {
                const MoveFrom m = *from;
                _moves.erase(from);
                if (is_dir) _rename_tree(m.path, path);
                deliver(_handler, WatchEvent{QStringLiteral("moved"), is_dir, m.path, path});
            } else {
                if (is_dir && !_add_tree(path)) _rescan();
                deliver(_handler, WatchEvent{QStringLiteral("created"), is_dir, path, {}});
            }
        } else if (ev->mask & IN_CREATE) {
            if (is_dir && !_add_tree(path)) _rescan();
            deliver(_handler, WatchEvent{QStringLiteral("created"), is_dir, path, {}});
        } else if (ev->mask & IN_DELETE) {
            if (is_dir) _drop_tree(path, false);
            deliver(_handler, WatchEvent{QStringLiteral("deleted"), is_dir, path, {}});
        } else if (ev->mask & (IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB)) {
            deliver(_handler, WatchEvent{QStringLiteral("modified"), is_dir, path, {}});
        }
    }

    void _run() {
        alignas(inotify_event) char buf[64 * 1024];
        while (!_stopping) {
            pollfd fds[2] = {{_fd, POLLIN, 0}, {_wake_fd, POLLIN, 0}};
            // A rename's second half follows at once; an unpaired first half is a move out.
            const int wait = _gone ? int(_return_interval.count()) : _moves.empty() ? -1 : 50;
            const int ready = poll(fds, 2, wait);
            if (_stopping) return;
            if (ready == 0) {
                if (_gone)
                    _look_for_return();
                else
                    _flush_moves();
                continue;
            }
            if (ready < 0 || !(fds[0].revents & POLLIN)) continue;
            for (;;) {
                const ssize_t n = read(_fd, buf, sizeof buf);
                if (n <= 0) break;
                for (ssize_t off = 0; off < n;) {
                    const auto* ev = reinterpret_cast<const inotify_event*>(buf + off);
                    _handle(ev);
                    off += ssize_t(sizeof(inotify_event) + ev->len);
                }
            }
        }
    }

    QString _folder;
    Handler _handler;
    int _fd = -1;
    int _wake_fd = -1;
    QHash<int, QString> _wds;  // watch descriptor -> folder (watcher thread only after start)
    std::vector<MoveFrom> _moves;
    std::chrono::milliseconds _return_interval;
    // The folder went away (set on the watcher thread); what stood at its path then (watcher
    // thread only).
    std::atomic<bool> _gone{false};
    std::optional<std::pair<quint64, quint64>> _left_behind;
    std::atomic<bool> _stopping{false};
    std::atomic<bool> _finished{false};
    std::thread _thread;
};

#endif

}  // namespace

std::unique_ptr<FolderWatch> FolderWatch::start(const QString& folder, Handler handler, Mode mode,
                                                std::chrono::milliseconds poll_interval,
                                                std::chrono::milliseconds return_interval) {
#ifndef Q_OS_WIN
    if (mode == Mode::Native) return std::make_unique<InotifyWatch>(folder, std::move(handler), return_interval);
#else
    Q_UNUSED(return_interval);
    // The native Windows watcher (ReadDirectoryChangesW) is not built yet; polling serves instead.
    Q_UNUSED(mode);
#endif
    if (!QFileInfo(folder).isDir()) throw OSError(QStringLiteral("not a folder: %1").arg(folder));
    return std::make_unique<PollingWatch>(folder, std::move(handler), poll_interval);
}

bool is_network_folder(const QString& folder) {
#ifndef Q_OS_WIN
    struct statfs fs;
    if (statfs(QFile::encodeName(folder).constData(), &fs) != 0) return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969UL:      // NFS
    case 0x517BUL:      // SMB
    case 0xFF534D42UL:  // CIFS
    case 0xFE534D42UL:  // SMB2
    case 0x65735546UL:  // FUSE
    case 0x73757245UL:  // Coda
    case 0x5346414FUL:  // AFS
    case 0x01021997UL:  // 9P
    case 0x00C36400UL:  // Ceph
    case 0x564CUL:      // NCP
        return true;
    default:
        return false;
    }
#else
    Q_UNUSED(folder);
    return false;
#endif
}

}  // namespace velmora::platform
