#include "velmora/library/scan.h"
#include "velmora/library/log.h"

#include "velmora/config/paths.h"
#include "velmora/db/schema.h"
#include "velmora/db/sql.h"
#include "velmora/db/write_turns.h"
#include "velmora/library/folder_listing.h"
#include "velmora/library/manager.h"
#include "velmora/library/rows.h"
#include "velmora/base/log.h"
#include "velmora/base/threads.h"
#include "velmora/platform/processes/priority.h"
#include "velmora/base/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#ifndef Q_OS_WIN
#include <dirent.h>
#include <sys/stat.h>
#endif

namespace velmora::library {

std::atomic<int> scans_running{0};

void _io_background(bool on) { platform::io_background(on); }

QString scan_missing_text(const QString& root) {
    return QStringLiteral("Library folder not found (drive unplugged?): ") + root;
}

QString scan_start_text(const QString& root) { return QStringLiteral("Scanning ") + root + QStringLiteral(" ..."); }

QString scan_progress_text(const QString& root, qint64 files_seen, qint64 added) {
    return QStringLiteral("Scanning %1 ... %2 songs checked, %3 new")
        .arg(root, text::group_thousands(files_seen), text::group_thousands(added));
}

QString scan_drive_gone_text(const QString& root) {
    return QStringLiteral("Library drive went away during the scan: kept all songs. (") + root + QStringLiteral(")");
}

QString scan_done_text(const QString& root, qint64 total, qint64 added, qint64 removed, double elapsed) {
    QString name = root.section(SEP, -1);
    if (name.isEmpty()) name = root;
    return QStringLiteral("Library ready: %1 has %2 songs (%3 new/updated, %4 removed) in %5s")
        .arg(name, text::group_thousands(total), text::group_thousands(added), text::group_thousands(removed),
             QString::number(elapsed, 'f', 1));
}

static QString left_out_names(qsizetype count) {
    return count == 1 ? QStringLiteral("1 name") : text::group_thousands(count) + QStringLiteral(" names");
}

QString scan_left_out_count_text(qsizetype count) {
    return left_out_names(count) + QStringLiteral(" left out, not valid text: see the log");
}

QString scan_left_out_text(const QStringList& paths) {
    constexpr qsizetype SHOWN = 5;
    QString out = left_out_names(paths.size()) + QStringLiteral(" left out, not valid text (rename to play): ") +
                  paths.mid(0, SHOWN).join(QStringLiteral(" | "));
    if (paths.size() > SHOWN) out += QStringLiteral(" | ...");
    return out;
}

namespace {

struct StoredStat {
    double mtime;
    qint64 size;
};

bool skipped_folder(const QString& name) {
    const QString lower = name.toLower();
    return lower.startsWith(QLatin1Char('.')) || lower == QLatin1String("$recycle.bin") ||
           lower == QLatin1String("system volume information");
}

bool same_stat(const StoredStat& a, const FileStat& b) { return a.mtime == b.mtime && a.size == b.size; }

QHash<QString, StoredStat> load_stats(SQLite::Database& con, const char* sql, const QString* root,
                                      std::vector<QString>* order) {
    return db::guarded([&] {
        QHash<QString, StoredStat> out;
        SQLite::Statement st(con, sql);
        if (root) db::bind_value(st, 1, *root);
        while (st.executeStep()) {
            const QString path = db::text(st.getColumn(0));
            const double mtime = db::opt_real(st.getColumn(1)).value_or(std::numeric_limits<double>::quiet_NaN());
            out.insert(path, StoredStat{mtime, db::opt_int(st.getColumn(2)).value_or(-1)});
            if (order) order->push_back(path);
        }
        return out;
    });
}

// The connection's page cache made bigger while it lives (the cache also bounds how much a sort
// keeps in memory), then set back as it was.
class BiggerCache {
public:
    explicit BiggerCache(SQLite::Database& con) : _con(con) {
        _before = db::guarded([&] {
            SQLite::Statement q(con, "PRAGMA cache_size");
            return q.executeStep() ? q.getColumn(0).getInt64() : int64_t(0);
        });
        // Negative sizes are KiB: 64 MiB holds the sort keys of a few hundred thousand songs.
        // (The statement is put together in place: GCC 14 misreads the moved temporary of a
        // `"..." + std::string` as written past its end.)
        if (_before < 0 && _before > -KIB) db::guarded([&] {
            std::string sql = "PRAGMA cache_size=";
            sql += std::to_string(-KIB);
            con.exec(sql);
        });
        else _before = 0;
    }
    ~BiggerCache() {
        if (_before == 0) return;
        try {
            _con.exec("PRAGMA cache_size=" + std::to_string(_before));
        } catch (const std::exception& e) {
            log::warning(lcLibrary(), QStringLiteral("scan: could not set the page cache back: %1")
                                          .arg(log::plain(QString::fromUtf8(e.what()))));
        }
    }
    BiggerCache(const BiggerCache&) = delete;
    BiggerCache& operator=(const BiggerCache&) = delete;

private:
    static constexpr int64_t KIB = 64 * 1024;
    SQLite::Database& _con;
    int64_t _before = 0;  // the size to set back, none when 0
};

// The secondary indexes of `songs` (root, artist, path without letter case) taken off an empty
// table while a scan fills it, and made again from the finished rows. Kept up row by row, the
// three cost more than all the rest of a first scan: the rows land all over each index, and
// every chunk's commit writes most of its pages again. Built once from the rows, they cost a
// sort. The rows, their ids and the table's stamp come out the same; the indexes come back
// under their stored statements, word for word. A file left without them (the program stopped
// in between) gets them back at the next start, whose schema script makes what is missing.
// While they are aside the connection's page cache is the bigger one: the rows written stay in
// it, and each index is then made from the cache rather than from the file read back page by
// page (with the usual small cache the sort also spills to temporary files).
class IndexesAside {
public:
    // Takes the indexes off when `songs` holds no row at all; otherwise leaves everything.
    explicit IndexesAside(SQLite::Database& con) : _con(con) {
        db::guarded([&] {
            db::Transaction tx(con, db::Transaction::bulk);
            if (SQLite::Statement any(con, "SELECT 1 FROM songs LIMIT 1"); any.executeStep()) return;
            const auto& own = db::schema_objects();
            SQLite::Statement q(con,
                                "SELECT name, sql FROM main.sqlite_master WHERE type = 'index' AND tbl_name = 'songs' "
                                "AND sql IS NOT NULL ORDER BY name");
            while (q.executeStep()) {
                const std::string name = q.getColumn(0).getString();
                const auto it = own.find(name);
                if (it == own.end() || it->second.type != "index" || it->second.table != "songs") continue;
                _aside.push_back({name, q.getColumn(1).getString()});
            }
            q.reset();
            for (const auto& [name, sql] : _aside) con.exec("DROP INDEX main." + name);
            tx.commit();
            db::batch_written(con);
        });
        if (_aside.empty()) return;
        try {
            _cache.emplace(con);
        } catch (const std::exception& e) {
            // Only slower without it; the indexes set aside are made again all the same.
            log::warning(lcLibrary(), QStringLiteral("scan: could not widen the page cache: %1")
                                          .arg(log::plain(QString::fromUtf8(e.what()))));
        }
    }
    // Makes them again if still needed; a failure is only logged (the next start makes them).
    ~IndexesAside() {
        try {
            restore();
        } catch (const std::exception& e) {
            log::warning(lcLibrary(), QStringLiteral("scan: could not make the song indexes again: %1")
                                          .arg(log::plain(QString::fromUtf8(e.what()))));
        }
    }
    IndexesAside(const IndexesAside&) = delete;
    IndexesAside& operator=(const IndexesAside&) = delete;

    // Makes each index again, one per transaction that makes way for the changes that wait, as
    // the chunks of rows are written. Database errors reach the caller.
    void restore() {
        if (_aside.empty()) return;
        while (!_aside.empty()) {
            const std::string& name = _aside.back().first;
            const std::string& sql = _aside.back().second;
            db::guarded([&] {
                db::Transaction tx(_con, db::Transaction::bulk);
                SQLite::Statement there(_con, "SELECT 1 FROM main.sqlite_master WHERE type = 'index' AND name = ?");
                there.bind(1, name);
                const bool made = there.executeStep();
                there.reset();
                if (!made) _con.exec(sql);
                tx.commit();
                db::batch_written(_con);
            });
            _aside.pop_back();
        }
        _cache.reset();
    }

private:
    SQLite::Database& _con;
    std::vector<std::pair<std::string, std::string>> _aside;  // name, stored statement
    std::optional<BiggerCache> _cache;  // while the indexes are aside
};

// One batch of new or changed rows as the walk of the folders hands it to the writer, with the
// walk's counts when it was handed over.
struct WalkBatch {
    std::vector<SongFileRow> rows;
    qint64 files_seen = 0;
    qint64 added = 0;
    bool full = true;  // false for the last, shorter batch
};

// The batches between a scan's walk (on a thread of its own) and its writer. At most `capacity`
// wait at a time, so the walk runs only a few batches ahead of the database.
class BatchQueue {
public:
    explicit BatchQueue(size_t capacity) : _capacity(capacity) {}

    // The walk: waits for room; false once the writer has gone (the walk then stops).
    bool push(WalkBatch&& batch) {
        std::unique_lock lock(_mutex);
        _room.wait(lock, [&] { return _closed || _batches.size() < _capacity; });
        if (_closed) return false;
        _batches.push_back(std::move(batch));
        _ready.notify_one();
        return true;
    }
    // The walk: no more batches.
    void finish() {
        std::lock_guard lock(_mutex);
        _finished = true;
        _ready.notify_one();
    }
    // The writer: the next batch, or none once the walk has finished and all are taken.
    std::optional<WalkBatch> pop() {
        std::unique_lock lock(_mutex);
        _ready.wait(lock, [&] { return _finished || !_batches.empty(); });
        if (_batches.empty()) return std::nullopt;
        WalkBatch batch = std::move(_batches.front());
        _batches.pop_front();
        _room.notify_one();
        return batch;
    }
    // The writer: takes no more batches.
    void close() {
        std::lock_guard lock(_mutex);
        _closed = true;
        _room.notify_one();
    }
    // Whether the writer has gone.
    bool closed() {
        std::lock_guard lock(_mutex);
        return _closed;
    }

private:
    const size_t _capacity;
    std::mutex _mutex;
    std::condition_variable _ready, _room;
    std::deque<WalkBatch> _batches;
    bool _finished = false;
    bool _closed = false;
};

// What a scan's walk found besides its rows; the writer reads it once the walk has ended.
struct WalkResult {
    QSet<QString> seen;  // the known paths still there
    QStringList unread;  // folders that could not be listed (compare form)
    QStringList left_out;  // names that are not valid text
    qint64 files_seen = 0;
    qint64 added = 0;
    bool stopped = false;  // the scan was told to stop
    std::exception_ptr error;
};

// The walk's thread, ended and waited for when it goes (the writer's queue closed first, so that a
// walk waiting for room stops).
class WalkThread {
public:
    WalkThread(BatchQueue& queue, std::thread thread) : _queue(queue), _thread(std::move(thread)) {}
    ~WalkThread() { join(); }
    WalkThread(const WalkThread&) = delete;
    WalkThread& operator=(const WalkThread&) = delete;
    void join() {
        _queue.close();
        if (_thread.joinable()) _thread.join();
    }

private:
    BatchQueue& _queue;
    std::thread _thread;
};

// Whether folder a comes before folder b in the order of the paths inside them: as texts each
// followed by a separator ("A/x" comes after "A b/x").
bool folder_path_less(const QString& a, const QString& b) {
    const qsizetype n = std::min(a.size(), b.size());
    const int c = QStringView(a).first(n).compare(QStringView(b).first(n));
    if (c != 0) return c < 0;
    if (a.size() == b.size()) return false;
    return a.size() < b.size() ? SEP < b[n] : a[n] < SEP;
}

#ifndef Q_OS_WIN
// Whether the folder is a mount point: on another device than its parent, or the system's root.
std::optional<bool> is_mount_point(const QString& folder) {
    struct stat self, parent;
    if (stat(QFile::encodeName(folder).constData(), &self) != 0) return std::nullopt;
    if (stat(QFile::encodeName(folder + QStringLiteral("/..")).constData(), &parent) != 0) return std::nullopt;
    return self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
}

bool lists_empty(const QString& folder) {
    DIR* dir = opendir(QFile::encodeName(folder).constData());
    if (!dir) return false;
    bool empty = true;
    while (dirent* ent = readdir(dir)) {
        const char* n = ent->d_name;
        if (!(n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))) {
            empty = false;
            break;
        }
    }
    closedir(dir);
    return empty;
}
#endif

}  // namespace

bool LibraryManager::_drive_gone(const QString& root, bool has_rows) {
    if (!QFileInfo(root).isDir()) return true;
#ifndef Q_OS_WIN
    const std::optional<bool> mounted = is_mount_point(root);
    if (has_rows) {
        if (lists_empty(root)) return true;
        const auto known = _mounted.constFind(root);
        if (known != _mounted.constEnd() && *known && mounted == false) return true;
    }
    if (mounted) _mounted.insert(root, *mounted);
#else
    Q_UNUSED(has_rows);
#endif
    return false;
}

void LibraryManager::scan_root(SQLite::Database& con, const QString& root) {
    ++scans_running;
    _io_background(true);
    try {
        _scan_root_now(con, root);
    } catch (...) {
        _io_background(false);
        --scans_running;
        throw;
    }
    _io_background(false);
    --scans_running;
}

void LibraryManager::_scan_root_now(SQLite::Database& con, const QString& root) {
    const bool has_rows = db::guarded([&] {
        SQLite::Statement st(con, "SELECT 1 FROM songs WHERE root=? LIMIT 1");
        db::bind_value(st, 1, root);
        return st.executeStep();
    });
    if (_drive_gone(root, has_rows)) {
        Q_EMIT status(scan_missing_text(root));
        return;
    }
    const auto t0 = std::chrono::steady_clock::now();
    Q_EMIT status(scan_start_text(root));

    std::vector<QString> known_order;
    const QHash<QString, StoredStat> known =
        load_stats(con, "SELECT path, mtime, size FROM songs WHERE root=?", &root, &known_order);
    const QHash<QString, StoredStat> bad = load_stats(con, "SELECT path, mtime, size FROM bad_files", nullptr, nullptr);
    // A first scan into an empty table fills it without the secondary indexes; every scan writes
    // its rows without the per-row stamp triggers, the writer moving the stamp on per chunk.
    std::optional<IndexesAside> aside;
    if (known.isEmpty()) aside.emplace(con);
    std::optional<StampTriggersOff> triggers_off;
    triggers_off.emplace(con);
    // The rows go out in batches of two whole chunks: every transaction holds a full chunk (unless
    // its time ran out or a change waits for the lock), and a batch never leaves a short chunk behind.
    constexpr size_t BATCH = 2 * 200;

    QSet<QString> nested;
    for (const QString& other : roots()) {
        if (other != root && _inside(other, root)) nested.insert(compare_form(other));
    }
    const bool skip_plain = settings.get(config::setting::SkipPlainAudio);
    const RecordSettings read = record_settings();

    // The folders are walked (listed, their files looked at and their rows made) on a thread of
    // its own while this one writes the rows it hands over, batch by batch and in its order.
    BatchQueue queue(3);
    WalkResult walked;
    const auto walk = [&] {
        const QStringList& audio_exts = config::CDG_AUDIO_EXTS();
        const QString cdg = QStringLiteral(".cdg");
        // Whether the folder lists a media file of this lower-case stem and extension; the name
        // is put together in one text kept from file to file.
        QString name_key;
        const auto listed = [&name_key](const Listing& l, QStringView stem, QStringView ext) {
            name_key.truncate(0);
            name_key.append(stem);
            name_key.append(ext);
            return l.lists(name_key);
        };
        WalkBatch batch;
        batch.rows.reserve(BATCH);
        QStringList stack{root};
        Listing listing;
        EntryBuffer entry_buffer;
        while (!stack.isEmpty()) {
            if (_stop) {
                walked.stopped = true;
                return;
            }
            if (queue.closed()) return;
            const QString folder = stack.takeLast();
            OpenFolder dir;
            try {
                list_folder(dir, folder, listing, entry_buffer);
            } catch (const QString& err) {
                log::warning(lcLibrary(), QStringLiteral("scan: %1").arg(log::plain(err)));
                walked.unread << compare_form(folder);
                continue;
            }
            walked.left_out << listing.left_out;
            // Folders and files are taken in the order of their paths (a listing comes in the
            // file system's own order): new rows then reach the path index in order, each chunk
            // adding to a few neighbouring pages of it rather than rewriting pages all over it.
            std::sort(listing.folders.begin(), listing.folders.end(), folder_path_less);
            std::sort(listing.files.begin(), listing.files.end(),
                      [](const FileEntry& x, const FileEntry& y) { return x.name < y.name; });
            listing.sort_names();
            const qsizetype pushed = stack.size();
            for (const QString& sub : listing.folders) {
                const QString name = sub.section(SEP, -1);
                if (skipped_folder(name) || nested.contains(compare_form(sub))) continue;
                stack << sub;
            }
            std::reverse(stack.begin() + pushed, stack.end());  // the first in order is taken next
            // The folder's category, found once for all its files.
            std::optional<QString> category;
            for (const FileEntry& e : listing.files) {
                const bool is_audio = e.media->cdg_audio;
                if (is_audio && listed(listing, e.stem_lower(), cdg)) continue;
                if (e.media->cdg) {
                    bool partner = false;
                    for (const QString& x : audio_exts) {
                        if (listed(listing, e.stem_lower(), x)) {
                            partner = true;
                            break;
                        }
                    }
                    if (!partner) continue;
                }
                if (skip_plain && is_audio) continue;
                ++walked.files_seen;
                const std::optional<FileStat> st = file_stat(dir, listing, e);
                if (!st) continue;
                const QString path = join_entry(folder, e.name);
                if (const auto b = bad.constFind(path); b != bad.constEnd() && same_stat(*b, *st)) continue;
                const auto k = known.constFind(path);
                if (k != known.constEnd() && same_stat(*k, *st)) {
                    walked.seen.insert(path);
                    continue;
                }
                if (!category) category = folder_category(path, root);
                if (std::optional<SongFileRow> row = make_record(path, root, *st, true, &read, &*category)) {
                    // Only the known rows are looked up in `seen` (to tell the ones gone).
                    if (k != known.constEnd()) walked.seen.insert(path);
                    batch.rows.push_back(std::move(*row));
                    ++walked.added;
                }
                if (batch.rows.size() >= BATCH) {
                    batch.files_seen = walked.files_seen;
                    batch.added = walked.added;
                    if (!queue.push(std::move(batch))) return;
                    batch = WalkBatch{};
                    batch.rows.reserve(BATCH);
                }
            }
            std::this_thread::yield();
        }
        batch.files_seen = walked.files_seen;
        batch.added = walked.added;
        batch.full = false;
        queue.push(std::move(batch));
    };
    WalkThread walker(queue, threads::start_thread(QStringLiteral("LibraryScanWalk"), [&] {
        platform::lower_thread_priority();
        _io_background(true);
        try {
            walk();
        } catch (...) {
            walked.error = std::current_exception();
        }
        _io_background(false);
        queue.finish();
    }));

    RowsWriter writer(con, SONG_UPSERT);
    SongRowTexts texts;
    auto last_emit = std::chrono::steady_clock::now();
    while (std::optional<WalkBatch> batch = queue.pop()) {
        if (_stop) return;
        write_song_rows(writer, batch->rows, &texts);
        if (!batch->full) continue;
        const auto now = std::chrono::steady_clock::now();
        if (now - last_emit > std::chrono::seconds(3)) {
            Q_EMIT changed();
            Q_EMIT status(scan_progress_text(root, batch->files_seen, batch->added));
            last_emit = now;
        }
    }
    walker.join();
    if (walked.error) std::rethrow_exception(walked.error);
    if (walked.stopped) return;
    const QSet<QString>& seen = walked.seen;
    const QStringList& unread = walked.unread;
    const QStringList& left_out = walked.left_out;
    const qint64 added = walked.added;
    triggers_off.reset();
    if (aside) aside->restore();

    std::vector<QString> gone;
    for (const QString& path : known_order) {
        if (!seen.contains(path)) gone.push_back(path);
    }
    if (!gone.empty() && _drive_gone(root, true)) {
        log::warning(lcLibrary(), QStringLiteral("scan: %1 disappeared during the scan; keeping its %2 songs")
                                      .arg(log::plain(root), QString::number(known.size())));
        Q_EMIT status(scan_drive_gone_text(root));
        gone.clear();
    }
    if (!gone.empty() && !unread.isEmpty()) {
        QStringList prefixes;
        for (const QString& u : unread) prefixes << folder_prefix(u);
        std::erase_if(gone, [&](const QString& path) {
            const QString p = compare_form(path);
            for (const QString& prefix : prefixes) {
                if (p.startsWith(prefix)) return true;
            }
            return false;
        });
    }
    _write_rows_in_chunks(con, SONG_DELETE, qsizetype(gone.size()), [&](SQLite::Statement& st, qsizetype i, int first) {
        db::bind_value(st, first, gone[size_t(i)]);
    });

    const qint64 total = db::guarded([&] {
        SQLite::Statement st(con, "SELECT COUNT(*) FROM songs WHERE root=?");
        db::bind_value(st, 1, root);
        st.executeStep();
        return qint64(st.getColumn(0).getInt64());
    });
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    QString done = scan_done_text(root, total, added, qint64(gone.size()), elapsed);
    if (!left_out.isEmpty()) {
        log::warning(lcLibrary(), QStringLiteral("scan: ") + log::plain(scan_left_out_text(left_out)));
        done += QStringLiteral(" - ") + scan_left_out_count_text(left_out.size());
    }
    Q_EMIT status(done);
    // Listeners redo their work on `changed`: a scan that found the folder as it was stays quiet.
    if (added > 0 || !gone.empty()) Q_EMIT changed();
}

}  // namespace velmora::library
