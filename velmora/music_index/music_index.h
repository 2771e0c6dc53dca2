#pragma once
// The own-music index: the host's Music and DJ folders (not the karaoke library) listed with
// each file's size, time, artist and title tags and search words, kept in "music_index.json"
// in the data folder, brought up to date in the background and searched by artist and title.
//
// Module state with free functions, no class. `_files` is guarded by `_lock` (take it and call
// `_load` before the first use); `refresh` holds `_walk_lock` so refreshes never overlap;
// `refresh_async` runs one refresh at a time on the thread "music-index"; `_counts` has a lock
// of its own so `count_quick` never waits for `_lock`.

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace velmora::music_index {

// ---- constants ---------------------------------------------------------------------------
inline constexpr int MAX_DEPTH = 40;
inline constexpr double REFRESH_EVERY = 900.0;
// The index file, "music_index.json" in the data folder.
QString INDEX_PATH();
bool is_audio_ext(const QString& ext);  // AUDIO_EXTS: 11 lower-case extensions with the dot
bool is_video_ext(const QString& ext);  // VIDEO_EXTS: 6
// The extension of a file name: from its last "." on, lower case, when something other than
// "." stands before that dot; "" otherwise.
QString file_ext(const QString& name);

// ---- the index -----------------------------------------------------------------------------
// One file of the index. Read from the file as it stands: a key that is missing or of another
// type reads as absent/empty. `empty` marks an entry with no members at all.
struct Entry {
    std::optional<qint64> s;  // size in bytes
    double m = 0.0;           // modification time, seconds since the epoch with its fraction
    QString a;                // artist tag
    QString t;                // title tag
    QString h;                // search words (_hay)
    bool empty = false;
};
using EntryPtr = std::shared_ptr<const Entry>;

// Path to entry, in insertion order: a path stored again keeps its place, a new one goes last.
// A stored entry is never changed in place, so a copy of the map may share its entries.
class Files {
public:
    EntryPtr get(const QString& path) const { return _map.value(path); }
    void put(const QString& path, EntryPtr entry);
    // Removes every listed path (paths no longer present are passed over).
    void remove(const QStringList& paths);
    qsizetype size() const { return _order.size(); }
    const QStringList& paths() const { return _order; }
    std::vector<std::pair<QString, EntryPtr>> items() const;
    void clear();

private:
    QStringList _order;
    QHash<QString, EntryPtr> _map;
};

extern Files _files;           // guarded by _lock
extern std::mutex _lock;       // guards _files and the one-time load
extern std::mutex _walk_lock;  // held by refresh for a whole refresh

// Decodes the whole text of an index file; throws ValueError when it is not a readable index.
Files _read_index(const QByteArray& text);
// The text of the index file for snap: one ASCII line {"v":1,"files":{...}}.
QByteArray _write_index(const std::vector<std::pair<QString, EntryPtr>>& snap);
// Reads the index file into _files the first time it is called in a run. Caller holds _lock.
void _load();
// Writes _files to the index file through "music_index.tmp". Caller does not hold _lock.
void _save();

// The artist `a` and title `t` of the entries of those paths that have one (spelled exactly as
// stored). Takes _lock and loads the index on first use; the caller does not hold _lock.
QHash<QString, std::pair<QString, QString>> tags_of(const QStringList& paths);

// ---- pacing --------------------------------------------------------------------------------
// The pauses of the reader, the writer and the refresh, and the clock of the refresh, go through
// these so tests can count them. Empty restores the real ones.
using Sleeper = std::function<void(double seconds)>;
using Clock = std::function<double()>;  // seconds since the epoch
void set_sleeper(Sleeper sleeper);
void set_clock(Clock clock);
void _sleep(double seconds);
double _now();

// The hook through which the index asks whether a karaoke song is playing (the host window
// sets it while it is built, and clears it with an empty callable). Safe from any thread.
void set_show_running(std::function<bool()> fn);
// The hook's answer; false while no hook is set. An error of the hook reaches the caller.
bool show_running();

// ---- walk ----------------------------------------------------------------------------------
struct FoundFile {
    QString path;     // the folder text as the caller passed it, then "/" and the sub-path
    QString name;
    bool ok = false;  // the status read worked
    qint64 size = 0;
    double mtime = 0.0;
};
// Candidate audio and video files of a folder tree, depth first; folders in skip_roots
// (normalised roots) are left out; links to folders are never entered. Never fails.
std::vector<FoundFile> _walk(const QString& folder, const QStringList& skip_roots);
// True for temporary files, unfinished downloads and names holding "karaoke".
bool _skip_name(const QString& name);
// Absolute, cleaned, in the platform's path case, ending in exactly one "/".
QString _norm_root(const QString& folder);

// ---- refresh -------------------------------------------------------------------------------
// Brings the index up to date for folders, leaving out the trees of skip_roots. Runs on the
// caller's thread; waits for a running refresh. Errors reach the caller.
void refresh(const QStringList& folders, const std::optional<QStringList>& skip_roots = std::nullopt,
             bool force = false);
void _refresh(const QStringList& folders, const std::optional<QStringList>& skip_roots, bool force);
// The pause after one file: longer while a song plays. Never fails.
void _gentle(bool after_tags);
// Starts one refresh on the thread "music-index"; false (and nothing else) when one runs.
// `then` runs on that thread after the refresh, when busy() is already false again.
bool refresh_async(const QStringList& folders, const std::optional<QStringList>& skip_roots = std::nullopt,
                   bool force = false, std::function<void()> then = {});
bool busy();
// Indexed files under folders; remembered for count_quick under the list as passed.
int count(const QStringList& folders);
// The last count for the same list, or -1. Never waits for _lock.
int count_quick(const QStringList& folders);

// For tests: forget the load, the walk times and the counts, and empty the index.
void _reset_for_tests();

// ---- search --------------------------------------------------------------------------------
QString _hay(const QString& path, const QString& artist, const QString& title);
QString clean_title(const QString& title);
// tok is one folded word; hay the words of a search text.
bool _tok_in(const QString& tok, const QSet<QString>& hay);
// How well the entry stored under path matches artist and title: 0.0, or 0.25 to 1.0.
double score(const Entry& entry, const QString& path, const QString& artist, const QString& title);
// The best files under folders for artist and title: at most limit (score, path) pairs.
std::vector<std::pair<double, QString>> find(const QStringList& folders, const QString& artist,
                                             const QString& title, int limit = 4);

}  // namespace velmora::music_index
