// A job has ended: the host's status line, the ready notice, and queueing the finished song for
// its singer once the library lists the saved file. Main thread, but for the library look-up,
// which runs on a worker of its own.

#include "velmora/base/run_then.h"
#include "velmora/base/log.h"
#include "velmora/base/threads.h"
#include "velmora/db/connection.h"
#include "velmora/db/sql.h"
#include "velmora/library/relocate.h"
#include "velmora/song_maker/jobs.h"
#include "velmora/db/showdb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace velmora::song_maker {

VELMORA_LOGGER(lcFinish, "velmora.ui.song_maker")

namespace {

constexpr int FIRST_LOOK_MS = 1500;  // after the job ended
constexpr int NEXT_LOOK_MS = 2000;   // after each miss
constexpr int NUDGE_AT = 3;          // the miss after which the library is asked to look
constexpr int MAX_LOOKS = 45;

json::Json row_json(const SQLite::Statement& st) {
    json::Json row = json::Json::object();
    for (int i = 0; i < st.getColumnCount(); ++i) {
        const SQLite::Column c = st.getColumn(i);
        json::Json v;
        if (c.isInteger()) v = static_cast<long long>(c.getInt64());
        else if (c.isFloat()) v = c.getDouble();
        else if (c.isText()) v = c.getString();
        row[st.getColumnName(i)] = v;  // NULL and blobs as null
    }
    return row;
}

std::optional<json::Json> first_match(SQLite::Statement& st, const QString& key) {
    while (st.executeStep())
        if (path_key(QString::fromStdString(st.getColumn("path").getString())) == key) return row_json(st);
    return std::nullopt;
}

// The made song's library row as the queue takes it.
db::SongRecord queued_song(const json::Json& row) {
    const auto text = [&row](const char* key) { return json::to_qstring(row.value(key, json::Json())); };
    db::SongRecord song{text("path"), text("artist"), text("title"), text("discid"), std::nullopt};
    if (const json::Json d = row.value("duration", json::Json()); d.is_number()) song.duration = d.get<double>();
    return song;
}

}  // namespace

QString path_key(const QString& path) {
#ifdef Q_OS_WIN
    return QDir::cleanPath(QDir::fromNativeSeparators(path)).toLower();
#else
    return QDir::cleanPath(path);
#endif
}

std::optional<json::Json> find_song_row(SQLite::Database& con, const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    const QString key = path_key(path);
    return db::guarded([&]() -> std::optional<json::Json> {
        {
            SQLite::Statement st(con, "SELECT * FROM songs WHERE path = ?");
            db::bind_all(st, QDir::toNativeSeparators(QDir::cleanPath(path)));
            if (auto row = first_match(st, key)) return row;
        }
        // The walk reads the paths alone (a scan of the path index, much smaller than the
        // rows), then the one row that matches.
        SQLite::Statement walk(con, "SELECT rowid, path FROM songs WHERE path LIKE ? ESCAPE '\\'");
        db::bind_all(walk, QStringLiteral("%") + library::like_literal(QFileInfo(path).fileName()));
        while (walk.executeStep()) {
            if (path_key(QString::fromStdString(walk.getColumn(1).getString())) != key) continue;
            SQLite::Statement st(con, "SELECT * FROM songs WHERE rowid = ?");
            st.bind(1, walk.getColumn(0).getInt64());
            if (st.executeStep()) return row_json(st);
        }
        return std::nullopt;
    });
}

void SongMaker::on_finished(int jid) {
    const std::shared_ptr<Job> j = job(jid);
    if (!j) return;
    const QString label = j->label();
    if (j->state() == QLatin1String("failed")) {
        host.status(QStringLiteral("⚠ Song Maker: '") + label + QStringLiteral("' didn't finish - ") + j->text());
        return;
    }
    mark_wanted_done(*j);
    const QString singer = j->singer();
    QString line = QStringLiteral("🎵 '") + label + QStringLiteral("' is ready");
    if (!singer.isEmpty()) line += QStringLiteral(" - adding it to ") + singer + QStringLiteral("'s queue...");
    host.status(line);
    if (!singer.isEmpty()) {
        _queue_waits[jid] = 0;
        ++_looks[jid].attempt;
        _arm_look(jid, FIRST_LOOK_MS);
        return;
    }
    const QString name = requested_by(*j);
    _notify(*j, name.isEmpty() ? QString() : name + QStringLiteral(" asked for this one."), name);
}

void SongMaker::_arm_look(int jid, int ms) {
    after(ms, [this, jid, attempt = _looks.value(jid).attempt] {
        if (_looks.value(jid).attempt == attempt) _try_queue(jid);
    });
}

void SongMaker::_try_queue(int jid) {
    const std::shared_ptr<Job> j = job(jid);
    if (!j) return;
    const QString result = j->result();
    if (result.isEmpty()) return;  // not saved: nothing to look for
    QueueLook& look = _looks[jid];
    if (look.busy) return;  // the answer on its way goes on with the attempt
    if (!QCoreApplication::instance()) return;
    look.busy = true;
    // The walk over every song path can take a good part of a frame on a large library, so it
    // runs away from the window, on a connection of its own.
    const QString db_path = QString::fromStdString(host.show_db().con().getFilename());
    // The job rides along until the answer has landed (or been dropped, the owner gone).
    threads::run_then<std::optional<json::Json>>(
        QStringLiteral("SongMakerLook"), this,
        [db_path, result] {
            std::optional<json::Json> row;
            try {
                const std::unique_ptr<SQLite::Database> con = db::connect(db_path);
                row = find_song_row(*con, result);
            } catch (...) {
                // A busy or failing database counts as a miss: the next look may get through, and
                // the host hears in every case.
                log::exception(lcFinish(), QStringLiteral("couldn't look up the made song in the library"));
            }
            return row;
        },
        [this, j](std::optional<json::Json> row) { on_looked(j->id, row); });
}

void SongMaker::on_looked(int jid, const std::optional<json::Json>& row) {
    _looks[jid].busy = false;
    const std::shared_ptr<Job> j = job(jid);
    if (!j) return;
    if (row) {
        const QString singer = j->singer();
        if (const std::optional<qint64> sid = host.add_singer(singer)) host.queue_songs(*sid, {queued_song(*row)}, false);
        _notify(*j, QStringLiteral("It's in ") + singer + QStringLiteral("'s queue."));
        return;
    }
    const int n = _queue_waits.value(jid, 0) + 1;
    _queue_waits[jid] = n;
    if (n == NUDGE_AT) {
        try {
            host.note_change(j->result());
        } catch (...) {
            // Only a nudge: the library's own watch finds the file later anyway.
        }
    }
    if (n < MAX_LOOKS) {
        _arm_look(jid, NEXT_LOOK_MS);
    } else {
        _notify(*j, QStringLiteral("It's saved, but the library hasn't picked it up yet - search for it and add it by hand."));
    }
}

void SongMaker::queue_for(int jid, const QString& singer) {
    const std::shared_ptr<Job> j = job(jid);
    if (!j || singer.isEmpty()) return;
    j->set_singer(singer);
    _queue_waits[jid] = 0;
    ++_looks[jid].attempt;  // a look armed by an earlier attempt is dropped
    _try_queue(jid);
}

void SongMaker::_notify(const Job& j, const QString& extra, const QString& offer) {
    std::function<void()> take;
    if (!offer.isEmpty()) {
        take = [self = QPointer<SongMaker>(this), jid = j.id, offer] {
            if (self) self->queue_for(jid, offer);
        };
    }
    host.ready_notice(j.label(), extra, offer, std::move(take));
}

}  // namespace velmora::song_maker
