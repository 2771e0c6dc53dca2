/*
 * Fills in missing song lengths along two paths that share probe_duration. request_duration queues
 * single songs for _run_urgent, which answers each from the table or by probing and emits
 * duration_ready. fill_durations walks the rows without a length in batches, probes them outside
 * any transaction, writes each batch in one, and gives way as soon as another task waits.
 * _urgent_lock guards the set of waiting paths and the record of failed files; _dur_lock guards
 * the flag that keeps the fill from being queued twice.
 */
#include "velmora/library/fill.h"
#include "velmora/library/log.h"

#include "velmora/db/connection.h"
#include "velmora/db/sql.h"
#include "velmora/db/write_turns.h"
#include "velmora/library/durations.h"
#include "velmora/library/manager.h"
#include "velmora/library/song_writes.h"
#include "velmora/library/zips.h"
#include "velmora/base/log.h"

#include <QFile>
#include <QFileInfo>

#include <thread>
#include <vector>

namespace velmora::library {

namespace {

// False for none and also for the -1 that fill_durations stores for a failed probe.
bool positive(const std::optional<double>& v) { return v && *v > 0; }

}  // namespace

void LibraryManager::_queue_durations() {
    {
        std::lock_guard lock(_dur_lock);
        if (_dur_queued) return;
        _dur_queued = true;
    }
    // Put after the lock is released; a call that finds the flag already set adds no second task.
    tasks.put(Task{QStringLiteral("durations"), {}, {}});
}

void LibraryManager::request_duration(const QString& path) {
    // _run_urgent takes an empty path as nothing to do, so one is never queued from here.
    if (path.isEmpty()) return;
    {
        std::lock_guard lock(_urgent_lock);
        if (_urgent_waiting.contains(path)) return;  // already on its way
        // Entered before the put: the other way round, the worker could take the path and clear it
        // first, and the late entry would then block every later request for it.
        _urgent_waiting.insert(path);
    }
    urgent.put(path);
}

void LibraryManager::_run_urgent() {
    auto con = db::connect(_db_path);
    while (!_stop) {
        const QString path = urgent.get().value_or(QString());
        // An empty result only leads back to the check of _stop.
        if (path.isEmpty()) continue;
        {
            std::lock_guard lock(_urgent_lock);
            // Cleared before the lookup, so a request that comes in during a long probe is queued
            // again rather than dropped.
            _urgent_waiting.remove(path);
        }
        try {
            const std::optional<double> stored = db::guarded([&]() -> std::optional<double> {
                SQLite::Statement st(*con, "SELECT duration FROM songs WHERE path=?");
                db::bind_value(st, 1, path);
                if (!st.executeStep()) return std::nullopt;
                return db::opt_real(st.getColumn(0));
            });
            if (positive(stored)) {
                Q_EMIT duration_ready(path, *stored);
                continue;
            }
            // A file that failed this session is probed again only once it has changed.
            const std::optional<FileStat> now = read_stat(path);
            {
                std::lock_guard lock(_urgent_lock);
                const auto failed = _urgent_failed.constFind(path);
                // The same mtime and size as at the failure mean the same result, so no signal is
                // sent. A file that cannot be read now does not match and is still tried.
                if (failed != _urgent_failed.constEnd() && now && failed->mtime == now->mtime && failed->size == now->size)
                    continue;
            }
            const std::optional<double> length = probe_duration(path, ffprobe);
            if (positive(length)) {
                song_exec(*con, "UPDATE songs SET duration=? WHERE path=?", *length, path);
                {
                    std::lock_guard lock(_urgent_lock);
                    _urgent_failed.remove(path);
                }
                Q_EMIT duration_ready(path, *length);
            } else if (now) {
                std::lock_guard lock(_urgent_lock);
                // Keeps the state read before the probe: if the file changes while it is being
                // probed, the next request sees a difference and tries again.
                _urgent_failed.insert(path, *now);
            }
        } catch (...) {
            // Caught for each path, so one failing lookup does not end the loop.
            log::exception(lcLibrary(), QStringLiteral("duration lookup failed"));
        }
    }
}

void LibraryManager::fill_durations(SQLite::Database& con) {
    auto last_emit = std::chrono::steady_clock::now();
    bool dirty = false;
    // Songs whose files cannot be reached now (a drive unplugged meanwhile) keep their unknown
    // length; the batches after them start past their ids.
    qint64 after_id = 0;
    while (!_stop) {
        // Other tasks go first. The next pass starts again at id 0, but rows already written no
        // longer have a NULL duration and are not selected again.
        if (!tasks.empty()) {
            if (dirty) Q_EMIT changed();
            _queue_durations();
            return;
        }
        struct Row {
            qint64 id;
            QString path;
            QString ext;
        };
        // The rows are copied out and the statement ends here, so no read stays open during the
        // slow probes.
        std::vector<Row> rows = db::guarded([&] {
            std::vector<Row> out;
            SQLite::Statement st(con, "SELECT id, path, ext FROM songs WHERE duration IS NULL AND id > ? ORDER BY id LIMIT ?");
            db::bind_all(st, after_id, FILL_BATCH);
            while (st.executeStep())
                out.push_back({st.getColumn(0).getInt64(), db::text(st.getColumn(1)), db::text(st.getColumn(2))});
            return out;
        });
        if (rows.empty()) break;
        // Moves on even past rows that stay NULL. After ids 3, 7 and 9 the next batch asks for id
        // > 9, so unreachable files cannot make the loop repeat itself.
        after_id = rows.back().id;

        std::vector<std::pair<double, qint64>> updates;
        std::vector<qint64> bad;
        std::vector<std::pair<QString, FileStat>> bad_info;
        for (const Row& row : rows) {
            // Lengths found so far in this batch are dropped; their rows stay NULL and are found
            // by a later pass.
            if (_stop) return;
            const std::optional<FileStat> st = read_stat(row.path);
            if (!st) continue;
            if (row.ext == QLatin1String(".zip")) {
                const ZipMembers m = zip_members(row.path);
                // A zip counts as a song only with both a .cdg and audio, or with a video. Any
                // other loses its row and is noted in bad_files.
                if (!((m.cdg && m.audio) || m.video)) {
                    bad.push_back(row.id);
                    bad_info.emplace_back(row.path, *st);
                    continue;
                }
            }
            const std::optional<double> length = probe_duration(row.path, ffprobe);
            // -1 marks a failed probe: no longer NULL, the row is not selected by later passes,
            // while _run_urgent still treats it as unknown.
            updates.emplace_back(positive(length) ? *length : -1.0, row.id);
            std::this_thread::sleep_for(FILL_PAUSE);
        }

        db::guarded([&] {
            // Lengths, removals and bad_files marks are committed together, so a row is not
            // removed without its mark.
            SongWrite tx(con);
            SQLite::Statement update(con, "UPDATE songs SET duration=? WHERE id=?");
            for (const auto& [length, id] : updates) {
                // SQLite refuses new bindings on a statement that has been stepped until it is
                // reset.
                update.reset();
                db::bind_all(update, length, id);
                update.exec();
            }
            if (!bad.empty()) {
                SQLite::Statement del(con, "DELETE FROM songs WHERE id=?");
                for (const qint64 id : bad) {
                    del.reset();
                    db::bind_all(del, id);
                    del.exec();
                }
                SQLite::Statement mark(con, "INSERT OR REPLACE INTO bad_files(path, mtime, size) VALUES (?,?,?)");
                for (const auto& [path, st] : bad_info) {
                    mark.reset();
                    db::bind_all(mark, path, st.mtime, st.size);
                    mark.exec();
                }
            }
            tx.commit();
        });
        db::batch_written(con);

        if (updates.empty() && bad.empty()) continue;  // every file of the batch out of reach
        dirty = true;
        const auto now = std::chrono::steady_clock::now();
        // Limits how often changed is emitted; dirty stays set in between, so that the last
        // batches are still announced when the loop ends or gives way.
        if (now - last_emit > FILL_CHANGED_EVERY) {
            Q_EMIT changed();
            last_emit = now;
            dirty = false;
        }
    }
    if (dirty) Q_EMIT changed();
}

}  // namespace velmora::library
