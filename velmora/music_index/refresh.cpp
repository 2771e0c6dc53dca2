// Bringing the index up to date, in the foreground or on the thread "music-index", paced so a
// running show keeps the disk; and the counts the Song Maker's windows wait on.

#include "velmora/music_index/music_index.h"
#include "velmora/music_index/log.h"

#include "velmora/base/log.h"
#include "velmora/base/threads.h"
#include "velmora/library/tags.h"
#include "velmora/platform/files/cache_files.h"

#include <QFileInfo>

#include <atomic>
#include <cmath>
#include <map>

namespace velmora::music_index {

// Compares the files found under the host's folders with the stored entries, reads tags for new or
// changed ones, drops entries whose files are gone and saves the index once at the end. refresh
// holds _walk_lock for the whole run, while _refresh takes _lock only for short look-ups and
// stores, so a search or count gets in between two files. refresh_async runs the same work on a
// thread of its own, one at a time. Where both locks are needed, _walk_lock is taken first.
void _reset_store();  // store.cpp

namespace {

std::map<QString, double> g_last_refresh;  // guarded by _walk_lock
std::atomic<bool> g_refreshing{false};
std::mutex g_counts_mutex;                 // held for one look-up or one store
std::map<QStringList, int> g_counts;
std::mutex g_hook_mutex;
std::shared_ptr<const std::function<bool()>> g_hook;

bool wants_tags(const QString& ext) {
    return is_audio_ext(ext) || ext == QLatin1String(".m4v") || ext == QLatin1String(".mp4");
}

QString containing_folder(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash);
}

}  // namespace

void set_show_running(std::function<bool()> fn) {
    auto hook = fn ? std::make_shared<const std::function<bool()>>(std::move(fn)) : nullptr;
    std::lock_guard lock(g_hook_mutex);
    g_hook = std::move(hook);
}

bool show_running() {
    // The pointer is copied so the hook runs without g_hook_mutex: it may call set_show_running
    // itself, and a replaced callable lives until a call under way returns.
    std::shared_ptr<const std::function<bool()>> hook;
    {
        std::lock_guard lock(g_hook_mutex);
        hook = g_hook;
    }
    return hook ? (*hook)() : false;
}

// A failing hook counts as no song playing. After a tag read the pause is 40 ms during a song and
// 1.5 ms otherwise; without one it is 1 ms during a song and none otherwise.
void _gentle(bool after_tags) {
    bool on = false;
    try {
        on = show_running();
    } catch (...) {
        on = false;
    }
    if (after_tags) _sleep(on ? 0.04 : 0.0015);
    else if (on) _sleep(0.001);
}

void refresh(const QStringList& folders, const std::optional<QStringList>& skip_roots, bool force) {
    std::lock_guard walk(_walk_lock);
    _refresh(folders, skip_roots, force);
}

void _refresh(const QStringList& folders, const std::optional<QStringList>& skip_roots, bool force) {
    {
        std::lock_guard lock(_lock);
        _load();
    }
    QStringList skips;
    for (const QString& s : skip_roots.value_or(QStringList()))
        if (!s.isEmpty()) skips.append(_norm_root(s));
    bool changed = false;
    const double start = _now();

    for (const QString& folder : folders) {
        // A folder that is not there now, such as one on an unplugged drive, is passed over and
        // its entries are kept.
        if (folder.isEmpty() || !QFileInfo(folder).isDir()) continue;
        if (!force) {
            const auto it = g_last_refresh.find(folder);
            // A folder not walked yet counts as walked at 0.0, so by the real clock it is due.
            // force only lifts this wait; unchanged files are still not read again.
            const double last = it == g_last_refresh.end() ? 0.0 : it->second;
            if (_now() - last < REFRESH_EVERY) continue;
        }
        const QString root = _norm_root(folder);
        QStringList inner;
        // A folder that is itself a skip root, or lies in one, is walked whole: with the skip root
        // "/k/" and the folder "/k/own", inner stays empty. Otherwise the skip roots below the
        // folder go to _walk.
        bool inside_skip = false;
        for (const QString& s : skips)
            if (root.startsWith(s)) inside_skip = true;
        if (!inside_skip)
            for (const QString& s : skips)
                if (s.startsWith(root)) inner.append(s);

        const std::vector<FoundFile> found = _walk(folder, inner);
        QSet<QString> seen;
        seen.reserve(qsizetype(found.size()));
        int fresh = 0;
        for (const FoundFile& f : found) {
            // Marked as seen before the status check, so a file whose status could not be read
            // keeps its old entry instead of counting as gone.
            seen.insert(f.path);
            if (!f.ok) continue;
            EntryPtr old;
            {
                std::lock_guard lock(_lock);
                old = _files.get(f.path);
            }
            // Times less than two seconds apart count as equal: 100.0 against 101.5 with the same
            // size is unchanged. An entry without a stored size never matches and is read again.
            if (old && !old->empty && old->s == f.size && std::fabs(old->m - f.mtime) < 2.0) {
                if (seen.size() % 200 == 0) _gentle(false);
                continue;
            }
            library::TagRecord tags;
            if (wants_tags(file_ext(f.name))) tags = library::read_tags(f.path);
            _gentle(true);
            auto e = std::make_shared<Entry>();
            e->s = f.size;
            e->m = f.mtime;
            e->a = tags.artist.value_or(QString());
            e->t = tags.title.value_or(QString());
            {
                std::lock_guard lock(_lock);
                e->h = _hay(f.path, e->a, e->t);
                _files.put(f.path, std::move(e));
            }
            ++fresh;
            changed = true;
            if (fresh % 2000 == 0)
                log::info(lcIndex(), QStringLiteral("music index: %1 - %2 files read so far").arg(log::plain(folder)).arg(fresh));
        }

        QStringList all;
        {
            std::lock_guard lock(_lock);
            all = _files.paths();
        }
        QStringList gone;
        // Spares a _norm_root call for each file of the same folder. Files in a skip root handed
        // to _walk were not seen, so their entries go too; entries outside root stay.
        QHash<QString, bool> belongs;  // containing folder -> lies under root
        for (const QString& p : std::as_const(all)) {
            if (seen.contains(p)) continue;
            const QString dir = containing_folder(p);
            auto it = belongs.find(dir);
            if (it == belongs.end()) it = belongs.insert(dir, _norm_root(dir).startsWith(root));
            if (*it) gone.append(p);
        }
        if (!gone.isEmpty()) {
            std::lock_guard lock(_lock);
            _files.remove(gone);
        }
        if (!gone.isEmpty()) changed = true;
        g_last_refresh[folder] = _now();
        log::info(lcIndex(), QStringLiteral("music index: %1 - %2 songs (%3 new/changed, %4 gone)")
                                 .arg(log::plain(folder))
                                 .arg(seen.size())
                                 .arg(fresh)
                                 .arg(gone.size()));
    }
    if (changed) _save();
    log::info(lcIndex(), QStringLiteral("music index: refresh took %1s").arg(_now() - start, 0, 'f', 1));
}

bool refresh_async(const QStringList& folders, const std::optional<QStringList>& skip_roots, bool force,
                   std::function<void()> then) {
    bool expected = false;
    if (!g_refreshing.compare_exchange_strong(expected, true)) return false;
    try {
        threads::start_thread(QStringLiteral("music-index"), [folders, skip_roots, force, then = std::move(then)] {
            try {
                refresh(folders, skip_roots, force);
            } catch (...) {
                log::exception(lcIndex(), QStringLiteral("music index refresh"));
            }
            // Cleared before then runs, so the callback may start the next refresh.
            g_refreshing.store(false);
            if (then) {
                try {
                    then();
                } catch (...) {
                    log::exception(lcIndex(), QStringLiteral("music index: callback"));
                }
            }
        }).detach();
    } catch (...) {
        // Without this, a thread that failed to start would leave busy() true and block later
        // calls.
        g_refreshing.store(false);
        throw;
    }
    return true;
}

// Tells only of refresh_async; a direct call of refresh does not show here.
bool busy() { return g_refreshing.load(); }

int count(const QStringList& folders) {
    QStringList roots;
    for (const QString& f : folders)
        if (!f.isEmpty()) roots.append(_norm_root(f));
    QStringList paths;
    {
        std::lock_guard lock(_lock);
        _load();
        paths = _files.paths();
    }
    int n = 0;
    if (!roots.isEmpty())
        for (const QString& p : std::as_const(paths)) {
            const QString key = platform::fold_path_case(p);
            for (const QString& r : std::as_const(roots))
                if (key.startsWith(r)) {
                    ++n;
                    break;
                }
        }
    std::lock_guard lock(g_counts_mutex);
    // The order of the list is part of the key: a count for {A, B} is not found under {B, A}.
    g_counts[folders] = n;
    return n;
}

int count_quick(const QStringList& folders) {
    std::lock_guard lock(g_counts_mutex);
    const auto it = g_counts.find(folders);
    return it == g_counts.end() ? -1 : it->second;
}

void _reset_for_tests() {
    std::lock_guard walk(_walk_lock);
    _reset_store();
    g_last_refresh.clear();
    std::lock_guard lock(g_counts_mutex);
    g_counts.clear();
}

}  // namespace velmora::music_index
