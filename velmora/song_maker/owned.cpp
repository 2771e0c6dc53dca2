/*
 * Finds music files in the given folders that match an artist and title. find_owned asks the music
 * index first and turns to a plain folder walk when the index throws. The walk lists the music
 * below each folder, scores each path by the song's words found in its last three components, and
 * returns the best first. Listings are kept in a process-wide cache whose lock is not held while
 * the disk is read.
 */
#include "velmora/song_maker/files.h"

#include "velmora/base/fold.h"
#include "velmora/base/log.h"
#include "velmora/base/text.h"
#include "velmora/music_index/music_index.h"
#include "velmora/platform/files/outside_files.h"
#include "velmora/song_maker/folders.h"
#include "velmora/song_maker/frame.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <mutex>
#include <system_error>

VELMORA_LOGGER(lcOwned, "velmora.ui.song_maker")

namespace velmora::song_maker {

namespace fs = std::filesystem;

namespace {

// A listing this old or older is walked afresh; until then files added or removed on disk go
// unnoticed, unless the cache is cleared.
constexpr double CACHE_SECONDS = 900.0;

// Folder text as passed -> (when the listing finished, the listing).
std::mutex cache_lock;
QHash<QString, std::pair<double, QStringList>> owned_cache;

// The words of the folded text that have at least two characters.
QStringList long_words(const QString& text) {
    // Repeated words stay in the list, so a word found in both artist and title weighs twice in
    // name_score.
    QStringList out;
    for (const QString& w : text::split_ws(text::normalize_text(text)))
        if (w.size() >= 2) out << w;
    return out;
}

// The words of the path's last three components (file name, its folder, that folder's parent).
QSet<QString> path_words(const QString& path) {
    // "/m/A/B/c.mp3" splits into five parts, the first one empty, so the tail starts at index 2
    // and reads "A B c.mp3". The max keeps a path of fewer than three parts whole.
    const QStringList parts = path.split(QLatin1Char('/'));
    const QString tail = parts.mid(std::max<qsizetype>(0, parts.size() - 3)).join(QLatin1Char(' '));
    const QStringList words = text::split_ws(text::normalize_text(tail));
    return QSet<QString>(words.begin(), words.end());
}

bool sort_scored(const std::pair<double, QString>& a, const std::pair<double, QString>& b) {
    if (a.first != b.first) return a.first > b.first;
    return a.second.size() < b.second.size();
}

}  // namespace

void _clear_owned_cache() {
    std::lock_guard lock(cache_lock);
    owned_cache.clear();
}

// The share of the song's words found in the path, 0 to 1, lifted to at least 0.75 when the
// title's long words are all there. With three artist words missing and a one-word title found,
// 1/4 = 0.25 becomes 0.75, just enough for _find_owned_walk.
double name_score(const QString& path, const QString& artist, const QString& title) {
    const QStringList song = long_words(artist + QLatin1Char(' ') + title);
    if (song.isEmpty()) return 0.0;
    const QSet<QString> have = path_words(path);
    int found = 0;
    for (const QString& w : song)
        if (have.contains(w)) ++found;
    double score = double(found) / double(song.size());
    const QStringList title_words = long_words(title);
    if (!title_words.isEmpty() &&
        std::all_of(title_words.begin(), title_words.end(), [&](const QString& w) { return have.contains(w); }))
        score = std::max(score, 0.75);
    return score;
}

QStringList _list_music(const QString& folder, int max_depth, int max_files) {
    {
        std::lock_guard lock(cache_lock);
        const auto hit = owned_cache.constFind(folder);
        if (hit != owned_cache.constEnd() && _files_now() - hit->first < CACHE_SECONDS) return hit->second;
    }
    QStringList out;
    struct Todo {
        fs::path path;
        QString shown;
        int depth;
    };
    std::vector<Todo> stack{{detail::fs_path(folder), folder, 0}};
    while (!stack.empty() && out.size() < max_files) {
        const Todo cur = std::move(stack.back());
        stack.pop_back();
        std::error_code ec;
        fs::directory_iterator it(cur.path, fs::directory_options::none, ec);
        // A folder that can't be opened is passed over and the rest of the walk goes on; if it is
        // the root, an empty listing is cached.
        if (ec) continue;
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec) break;  // the listing broke off: keep what was taken
            // A fresh code for each entry, so one that can't be examined is skipped alone. A
            // symbolic link does not count as a folder, so a link to a parent can't send the walk
            // in a circle.
            std::error_code tec;
            // The listing's own entry type: no status read for files and plain folders.
            const bool is_dir = !it->is_symlink(tec) && !tec && it->is_directory(tec);
            if (tec) continue;
            const QString name = detail::name_of(it->path());
            if (is_dir) {
                // The root has depth 0, so folders are entered down to max_depth levels below it.
                // The name test does not touch the root itself.
                if (cur.depth < max_depth && !name.startsWith(QLatin1Char('.')) && !name.startsWith(QLatin1Char('$')))
                    stack.push_back({it->path(), detail::join(cur.shown, name), cur.depth + 1});
                continue;
            }
            if (!_OWNED_EXTS.contains(detail::lower_ext(name)) || _temp_name(name)) continue;
            if (name.contains(QLatin1String("karaoke"), Qt::CaseInsensitive)) continue;
            if (!platform::is_regular_file(*it)) continue;
            out << detail::join(cur.shown, name);
        }
    }
    // Two threads may walk the same folder at once; the one that ends last replaces the other's
    // listing.
    std::lock_guard lock(cache_lock);
    owned_cache.insert(folder, {_files_now(), out});
    return out;
}

Scored _find_owned_walk(const QStringList& folders, const QString& artist, const QString& title, int limit) {
    if (text::split_ws(text::normalize_text(title)).isEmpty()) return {};
    const QStringList artist_words = long_words(artist);
    Scored out;
    for (const QString& folder : folders) {
        for (const QString& path : _list_music(folder)) {
            double s = name_score(path, artist, title);
            if (s < 0.75) continue;
            // The cut comes after the 0.75 test, so a path without any artist word stays in the
            // list but sinks: 0.75 becomes 0.45.
            if (!artist_words.isEmpty()) {
                const QSet<QString> have = path_words(path);
                if (std::none_of(artist_words.begin(), artist_words.end(),
                                 [&](const QString& w) { return have.contains(w); }))
                    s -= 0.3;
            }
            out.emplace_back(s, path);
        }
    }
    std::stable_sort(out.begin(), out.end(), sort_scored);
    // A negative limit keeps every hit, 0 keeps none.
    if (limit >= 0 && out.size() > size_t(limit)) out.resize(size_t(limit));
    return out;
}

Scored find_owned(const QStringList& folders, const QString& artist, const QString& title, int limit,
                  const config::Settings* settings) {
    bool playing = false;
    try {
        playing = music_index::show_running();
    } catch (...) {
        playing = false;  // a failing hook counts as nothing playing
    }
    try {
        // While the index is busy or a show runs, no refresh is started and the search uses the
        // index as it stands.
        if (!music_index::busy() && !playing)
            music_index::refresh(folders, settings ? library_roots(*settings) : QStringList());
        Scored hits = music_index::find(folders, artist, title, limit);
        music_index::count(folders);
        return hits;
    } catch (...) {
        log::exception(lcOwned(), QStringLiteral("music index search - falling back to a plain folder walk"));
    }
    return _find_owned_walk(folders, artist, title, limit);
}

}  // namespace velmora::song_maker
