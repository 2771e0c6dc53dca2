// ShowManager: queued songs, the playing turn (with the state a crash-resume reads back) and
// putting the last sung song back.
#include "velmora/show/manager.h"

#include "velmora/show/not_kept.h"
#include "velmora/show/zip_warm.h"
#include "velmora/db/connection.h"
#include "velmora/base/errors.h"
#include "velmora/base/json.h"
#include "velmora/base/text.h"

#include <sqlite3.h>

#include <cmath>

namespace velmora::show {

qint64 ShowManager::add_song(qint64 sid, const velmora::db::SongRecord& song) {
    // The singer's place and the song together: a failed queueing does not leave the singer
    // in the rotation without it.
    const qint64 qid = _as_one_change([&] {
        QList<qint64> rot = rotation();
        if (!rot.contains(sid)) {
            _insert_new(rot, sid);
            _db.set_rotation(rot);
        }
        return _db.add_to_queue(sid, song);
    }, [&] { return song_for_host(song.title, song.path) + QStringLiteral(" was not queued for ") + _name_for_host(sid); });
    Q_EMIT changed();
    _warm_zip(song.path);
    return qid;
}

void ShowManager::remove_song(qint64 qid) {
    if (_playing_item == qid) return;
    _as_one_change([&] { _db.remove_queue_item(qid); }, [] { return QStringLiteral("The song was not taken out of the queue"); });
    Q_EMIT changed();
}

void ShowManager::reorder_queue(qint64 sid, const QList<qint64>& ids) {
    _as_one_change([&] { _db.reorder_queue(sid, ids); },
                   [&] { return QStringLiteral("The new order of ") + _name_for_host(sid) + QStringLiteral("'s songs was not kept"); });
    Q_EMIT changed();
}

void ShowManager::set_item_settings(qint64 qid, std::optional<int> key, std::optional<int> tempo) {
    const auto row = _db.queue_item(qid);
    if (!row) return;
    const int k = key.value_or(row->key);
    const int t = tempo.value_or(row->tempo);
    _as_one_change([&] {
        _db.update_queue_item(qid, velmora::db::QueueItemUpdate{.key = k, .tempo = t});
        _db.save_pref(row->singer_id, velmora::db::song_of(*row), k, t);
    }, [&] { return QStringLiteral("The key and tempo of ") + song_for_host(row->title, row->path) + QStringLiteral(" were not kept"); });
    Q_EMIT changed();
}

std::optional<ShowManager::QueueRow> ShowManager::start_item(qint64 qid) {
    const auto row = _db.queue_item(qid);
    if (!row) return std::nullopt;
    // One write of the file (the song's start waits for it): the arrow on the singer, and the
    // playing row at position 0 for a crash resume, dated from the start: a crash before the
    // first position save still finds a recent song to offer back, never one judged by the time
    // an earlier song was last saved. What is held here changes once it is stored. No position
    // of an earlier start is written after this one.
    _play_changed();
    _as_one_change([&] {
        _db.set_states({{QStringLiteral("current_singer"), QString::number(row->singer_id)},
                        {QStringLiteral("playing_item"), QString::number(qid)},
                        {QStringLiteral("playing_pos"), QStringLiteral("0")},
                        {QStringLiteral("playing_saved_at"), QString::number(static_cast<qint64>(std::trunc(wall_time())))}});
    }, [&] { return song_for_host(row->title, row->path) + QStringLiteral(" was not started"); });
    _current_singer = row->singer_id;
    _playing_item = qid;
    _on_stage = row->singer_id;
    _interrupted_item = std::nullopt;
    Q_EMIT changed();
    return row;
}

bool ShowManager::save_position(double secs) {
    if (!_playing_item) return false;
    const double rounded = text::round_to(secs, 1);
    const auto saved_at = static_cast<qint64>(std::trunc(wall_time()));
    // Off this thread where the database has a log thread: it writes the newest position on its
    // own connection, only while the state still names this song (its sync comes with the next).
    if (db::DiskSync* sync = _db.disk_sync(); sync && sync->ready()) {
        sync->keep_position(db::PlayPosition{.item = *_playing_item,
                                             .secs = QString::fromStdString(json::float_repr(rounded)), .saved_at = saved_at});
        return true;
    }
    // Never waits for the lock: a position that cannot be written now is worth nothing once
    // the next one is taken, so a busy database skips it.
    struct NoWait {
        SQLite::Database& con;
        explicit NoWait(SQLite::Database& c) : con(c) { db::wait_for_locks(con, false); }
        ~NoWait() { db::wait_for_locks(con, true); }
    } no_wait(_db.con());
    try {
        _as_one_change([&] {
            _db.set_state(QStringLiteral("playing_pos"), rounded);
            _db.set_state(QStringLiteral("playing_saved_at"), saved_at);
        });
    } catch (const OperationalError& e) {
        if (e.code() != SQLITE_BUSY) throw;
        return false;
    }
    return true;
}

void ShowManager::_play_changed() {
    if (db::DiskSync* sync = _db.disk_sync()) sync->play_changed();
}

void ShowManager::finish_item(bool sung) {
    const std::optional<qint64> qid = _playing_item;
    // The song has stopped, whatever becomes of the writes below; no position of it is written
    // after them.
    _playing_item = std::nullopt;
    _play_changed();
    _on_stage = std::nullopt;
    _as_one_change([&] {
        _db.set_state(QStringLiteral("playing_item"), std::nullopt);
        _db.set_state(QStringLiteral("playing_pos"), std::nullopt);
        if (!qid || !sung) return;
        if (const auto row = _db.queue_item(*qid)) {
            // A song is never both sung and still queued.
            _db.move_to_history(row->singer_id, *row);
            _last_finished = FinishedSong{row->singer_id, *row};
        }
    }, [] { return QStringLiteral("The end of the song was not kept"); });
    if (!qid) return;
    // Not sung (or gone meanwhile): the song keeps its place; the arrow stays on this singer.
    Q_EMIT changed();
}

bool counts_as_sung(const QString& reason, double played, double threshold) {
    if (reason == QLatin1String("eof")) return true;
    return reason == QLatin1String("stopped") && played >= threshold;
}

std::optional<EndedTurn> ShowManager::end_turn(const QString& reason, double played, double threshold) {
    const std::optional<qint64> qid = _playing_item;
    const bool sung = counts_as_sung(reason, played, threshold);
    // Read before the turn closes: a sung song leaves the queue.
    std::optional<QueueRow> row = qid ? _db.queue_item(*qid) : std::nullopt;
    finish_item(sung);
    if (!qid) return std::nullopt;
    return EndedTurn{std::move(row), sung};
}

void ShowManager::relocate_item(qint64 qid, const QString& path) {
    _db.update_queue_item(qid, velmora::db::QueueItemUpdate{.path = path});
}

std::optional<QString> ShowManager::undo_last() {
    if (!_last_finished) return std::nullopt;
    const FinishedSong last = *_last_finished;
    const qint64 sid = last.singer_id;
    // A singer deleted since has no history to take back and no place to return to.
    if (_db.existing_singers({sid}).isEmpty()) {
        _last_finished.reset();
        return std::nullopt;
    }
    // History out, song back on top and the singer next, all or nothing: after a failure the
    // song is still sung and undo can be tried again.
    _as_one_change([&] {
        _db.remove_last_history(sid, last.row.path);
        _db.insert_queue_top(sid, last.row);
        QList<qint64> rot = rotation();
        if (!rot.contains(sid)) {
            rot.append(sid);
            _db.set_rotation(rot);
        }
        rot = rotation();
        if (_current_singer == sid && rot.size() > 1) {
            set_current(singer_before(rot, sid));  // a break mark stays
        } else {
            make_next_quietly(sid);
        }
        _last_finished.reset();
    }, [&] { return song_for_host(last.row.title, last.row.path) + QStringLiteral(" was not put back"); });
    Q_EMIT changed();
    return _db.singer_name(sid);
}

}  // namespace velmora::show
