#include "velmora/library/watch.h"
#include "velmora/library/log.h"

#include "velmora/config/paths.h"
#include "velmora/db/sql.h"
#include "velmora/library/manager.h"
#include "velmora/library/song_batch.h"
#include "velmora/library/rows.h"
#include "velmora/library/tags.h"
#include "velmora/base/log.h"
#include "velmora/platform/files/folder_watch.h"
#include "velmora/base/text.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace velmora::library {

QString paths_status_text() { return QStringLiteral("Library updated with new/changed songs"); }

QStringList watched_folders(const QStringList& roots) {
    QStringList wanted;
    for (const QString& folder : roots) {
        if (wanted.contains(folder)) continue;
        const bool covered = std::any_of(roots.begin(), roots.end(), [&](const QString& other) {
            return other != folder && _inside(folder, other);
        });
        if (!covered) wanted << folder;
    }
    return wanted;
}

bool polls(const QString& folder) {
    return folder.startsWith(QLatin1String("\\\\")) || folder.startsWith(QLatin1String("//")) ||
           platform::is_network_folder(folder);
}

void LibraryManager::restart_watchers(bool anew) {
    if (!_watch_thread.joinable()) {
        _set_watchers(roots(), anew);
        return;
    }
    {
        std::lock_guard lock(_watch_lock);
        // (from a value: clang cannot default-construct a nested struct with member initializers
        // before its enclosing class is complete, and std::optional asks it there)
        WatchPass& pass = _watch_pass ? *_watch_pass : _watch_pass.emplace(WatchPass{});
        pass.folders = roots();
        pass.anew = pass.anew || anew;
    }
    _watch_wake.notify_all();
}

void LibraryManager::_run_watch() {
    for (;;) {
        WatchPass pass;
        {
            std::unique_lock lock(_watch_lock);
            _watch_wake.wait(lock, [this] { return _watch_quit || _watch_pass.has_value(); });
            if (_watch_quit) break;
            pass = std::move(*_watch_pass);
            _watch_pass.reset();
        }
        try {
            _set_watchers(pass.folders, pass.anew);
        } catch (...) {
            log::exception(lcLibrary(), QStringLiteral("folder watching"));
        }
    }
    _stop_observers();
}

void LibraryManager::_set_watchers(const QStringList& folders, bool anew) {
    // Observers that have ended hold nothing a thread still uses: they go now (each holds a
    // notification handle of the system's, and the system allows a user only so many).
    std::erase_if(_retired, [](const std::unique_ptr<platform::FolderWatch>& w) { return w->finished(); });
    const QStringList wanted = watched_folders(folders);
    QSet<QString> present;
    for (const QString& folder : wanted)
        if (QFileInfo(folder).isDir()) present.insert(folder);
    for (auto it = _observers.begin(); it != _observers.end();) {
        // Replaced only by one that can start: the observer of a folder that is away keeps
        // looking for its return (an unplugged drive leaves its mount point behind, which a new
        // observer would watch in the drive's place).
        if (wanted.contains(it->first) && (!anew || !present.contains(it->first) || it->second->away())) {
            ++it;
            continue;
        }
        try {
            it->second->stop();
        } catch (...) {
            // It is retired below either way; a failed stop leaves it idle.
        }
        _retired.push_back(std::move(it->second));
        it = _observers.erase(it);
    }
    for (const QString& folder : wanted) {
        if (_observers.count(folder)) continue;
        try {
            // A folder that isn't there (its drive not plugged in yet) is waited for, natively: once
            // it arrives it is watched and read whole. A network folder away is found again by a
            // rescan or the next start, when it is there to tell what it is.
            const bool here = present.contains(folder);
            const bool polling = is_network(folder);
            if (!here && polling) continue;
            auto observer = platform::FolderWatch::start(
                folder, [this](const platform::WatchEvent& e) { _on_watch_event(e); },
                polling ? platform::FolderWatch::Mode::Polling : platform::FolderWatch::Mode::Native, poll_interval,
                return_interval);
            _observers.emplace(folder, std::move(observer));
            if (here)
                log::info(lcLibrary(), QStringLiteral("Watching %1 for new songs").arg(log::plain(folder)));
            else
                log::info(lcLibrary(), QStringLiteral("Library folder %1 isn't there: watching for it").arg(log::plain(folder)));
        } catch (...) {
            log::exception(lcLibrary(), QStringLiteral("Could not watch %1 (manual rescan still works)").arg(log::plain(folder)));
        }
    }
}

void LibraryManager::_on_watch_event(const platform::WatchEvent& event) {
    try {
        const QString& kind = event.event_type;
        if (kind == QLatin1String("rescan")) {
            // Changes were lost (queue overflow, watch limit): read the whole folder again.
            if (const auto root = root_for(event.src_path)) {
                tasks.put(Task{QStringLiteral("scan"), *root, {}});
                _queue_durations();  // songs the scan finds get their lengths too
            }
            return;
        }
        if (kind == QLatin1String("gone")) {
            if (const auto root = root_for(event.src_path)) {
                log::warning(lcLibrary(), QStringLiteral("Library folder went away: %1").arg(log::plain(*root)));
                Q_EMIT folder_gone(*root);
            }
            return;
        }
        if (kind == QLatin1String("opened") || kind == QLatin1String("closed") || kind == QLatin1String("closed_no_write"))
            return;
        if (kind == QLatin1String("modified") && event.is_directory) return;
        for (const QString& p : {event.src_path, event.dest_path}) {
            if (!p.isEmpty()) note_change(p);
        }
    } catch (...) {
        log::exception(lcLibrary(), QStringLiteral("watch event error"));
    }
}

void LibraryManager::note_change(const QString& path) {
    const auto now = std::chrono::steady_clock::now();
    bool began = false;
    {
        std::lock_guard lock(_pending_lock);
        _pending.insert(path, now);
        _last_note = now;
        if (!_wait_began) {
            _wait_began = now;
            began = true;
        }
    }
    // A later note only moves the quiet deadline on, which the waiting thread finds when it
    // wakes; only the first of a wait has a thread to wake.
    if (began) _pending_wake.notify_all();
}

void LibraryManager::_flush_changes() {
    QSet<QString> taken;
    {
        std::lock_guard lock(_pending_lock);
        const auto now = std::chrono::steady_clock::now();
        const auto quiet = [&](std::chrono::steady_clock::time_point noted) { return now - noted >= debounce_interval; };
        if (quiet(_last_note)) {
            for (auto it = _pending.cbegin(); it != _pending.cend(); ++it) taken.insert(it.key());
            _pending.clear();
            _wait_began.reset();
        } else {
            // Changes keep coming. A path noted within the quiet period is a file still being
            // written (or one just copied): it waits, and so does every noted folder above it,
            // whose reading would take the file in half written.
            QSet<QString> above_busy;
            for (auto it = _pending.cbegin(); it != _pending.cend(); ++it) {
                if (quiet(it.value())) continue;
                QString up = it.key();
                for (qsizetype cut = up.lastIndexOf(SEP); cut > 0; cut = up.lastIndexOf(SEP)) {
                    up.truncate(cut);
                    if (above_busy.contains(up)) break;
                    above_busy.insert(up);
                }
            }
            for (auto it = _pending.begin(); it != _pending.end();) {
                if (quiet(it.value()) && !above_busy.contains(it.key())) {
                    taken.insert(it.key());
                    it = _pending.erase(it);
                } else {
                    ++it;
                }
            }
            _wait_began = now;
        }
    }
    if (!taken.isEmpty()) tasks.put(Task{QStringLiteral("paths"), {}, std::move(taken)});
}

void LibraryManager::_run_debounce() {
    std::unique_lock lock(_pending_lock);
    while (!_stop) {
        if (!_wait_began) {
            _pending_wake.wait(lock);
            continue;
        }
        // Due once no note has come for a quiet period, and at the latest a cap after the wait
        // began: a burst that never ends (a download) holds nothing back for longer.
        const auto due = std::min(_last_note + debounce_interval, *_wait_began + debounce_cap);
        if (std::chrono::steady_clock::now() < due) {
            _pending_wake.wait_until(lock, due);
            continue;  // a later note may have moved the deadline
        }
        lock.unlock();
        _flush_changes();
        lock.lock();
    }
}

namespace {

QString without_ext(const QString& path) { return path.left(path.size() - text::file_ext(file_name(path)).size()); }

}  // namespace

bool LibraryManager::_upsert_one(SongBatch& batch, const QString& path, const QString& root) {
    const std::optional<FileStat> st = read_stat(path);
    if (!st) return false;
    std::optional<SongFileRow> row = make_record(path, root, *st);
    if (!row) return false;
    batch.upsert(std::move(*row));
    return true;
}

void LibraryManager::process_paths(SQLite::Database& con, const QSet<QString>& paths) {
    QStringList ordered(paths.begin(), paths.end());
    std::sort(ordered.begin(), ordered.end());
    // The files are read here one by one; their rows are written in batches, in this order.
    SongBatch batch(con);
    bool wrote = false;
    for (const QString& p : ordered) {
        const std::optional<QString> root = root_for(p);
        if (!root) continue;
        const QFileInfo info(p);
        if (info.isDir()) {
            // A link to a folder is not entered, as the scan doesn't: no song is listed twice
            // and no link leads round a loop.
            if (info.isSymLink()) continue;
            QDirIterator it(p, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString file = it.next();
                // A library folder nested inside keeps its own songs.
                wrote |= _upsert_one(batch, file, root_for(file).value_or(*root));
            }
            continue;
        }
        const QString ext = text::file_ext(file_name(p)).toLower();
        if (info.exists()) {
            if (config::CDG_AUDIO_EXTS().contains(ext)) {
                const QString cdg = without_ext(p) + QStringLiteral(".cdg");
                if (QFileInfo(cdg).isFile()) wrote |= _upsert_one(batch, cdg, *root);
            }
            if (ext == QLatin1String(".cdg")) {
                // (a row that goes quietly: the .cdg's own row is written in its place)
                if (const auto audio = sibling_audio(p)) batch.remove(*audio, false);
            }
            wrote |= _upsert_one(batch, p, *root);
            continue;
        }
        // Gone: deleted, or the old place of a move. Nothing goes while the drive itself is away.
        if (_drive_gone(*root, true)) continue;
        batch.remove(p);
        if (config::CDG_AUDIO_EXTS().contains(ext)) {
            const QString cdg = without_ext(p) + QStringLiteral(".cdg");
            if (!sibling_audio(cdg)) batch.remove(cdg);
        }
        if (ext == QLatin1String(".cdg")) {
            // The audio file of a deleted pair may be a song of its own now.
            if (const auto audio = sibling_audio(p)) wrote |= _upsert_one(batch, *audio, *root);
        }
        batch.remove_below(folder_prefix(p));
    }
    batch.flush();
    if (wrote || batch.removed() > 0) {
        Q_EMIT changed();
        Q_EMIT status(paths_status_text());
        _queue_durations();
    }
}

}  // namespace velmora::library
