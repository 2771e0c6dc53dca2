/*
 * Finds the singer by name, groups their history by file, and keeps the most-sung file whose song
 * is among the matches. That file is then read from the library and put in front of the match
 * list. A step that finds nothing hands the list back as it came, and a failure in the database
 * work ends the same way, so the caller can use the result without checking.
 */
#include "velmora/requests/history_pref.h"
#include "velmora/requests/log.h"

#include "velmora/base/fold.h"
#include "velmora/base/log.h"
#include "velmora/base/text.h"
#include "velmora/db/sql.h"

#include <QSet>

#include <algorithm>

namespace velmora::requests {

namespace {

QString song_key(const QString& artist, const QString& title) {
    return text::normalize_text(artist) + u'|' + text::normalize_text(title);
}

struct Chosen {
    qint64 count = 0;
    QString last;
    std::optional<QString> path;
};

QList<Match> promote(SQLite::Database& con, const QString& singer_name, const QList<Match>& matches) {
    std::optional<qint64> singer;
    {
        SQLite::Statement st(con, "SELECT id FROM singers WHERE name=? COLLATE NOCASE");
        db::bind_all(st, text::strip(singer_name));
        if (st.executeStep()) singer = st.getColumn(0).getInt64();
    }
    if (!singer) return matches;

    QSet<QString> wanted;
    for (const Match& m : matches) wanted.insert(song_key(m.song.artist, m.song.title));

    std::optional<Chosen> chosen;
    {
        // SQLite fills artist and title from the row holding MAX(sung_at), so each file is judged
        // by the tags of its latest performance.
        SQLite::Statement st(con, "SELECT path, artist, title, COUNT(*) AS n, MAX(sung_at) AS last "
                                  "FROM history WHERE singer_id=? GROUP BY path");
        db::bind_all(st, *singer);
        while (st.executeStep()) {
            if (!wanted.contains(song_key(db::text(st.getColumn("artist")), db::text(st.getColumn("title"))))) continue;
            const qint64 n = st.getColumn("n").getInt64();
            const QString last = db::text(st.getColumn("last"));
            if (!chosen || n > chosen->count || (n == chosen->count && last > chosen->last)) {
                chosen = Chosen{n, last, db::opt_text(st.getColumn("path"))};
            }
        }
    }
    if (!chosen || !chosen->path) return matches;  // a group without a path is in no library row

    Match promoted;
    {
        SQLite::Statement st(con, "SELECT id, path, artist, title, discid, category, duration, ext "
                                  "FROM songs WHERE path=?");
        db::bind_all(st, *chosen->path);
        // A file sung before but no longer in the library cannot be offered.
        if (!st.executeStep()) return matches;
        promoted.song = library::read_song_row(st);
    }
    promoted.sung_before = int(chosen->count);
    // The list is not assumed to be sorted: with scores 0.80 and 0.90 the promoted copy gets 0.91.
    double top = matches.front().score;
    for (const Match& m : matches) top = std::max(top, m.score);
    promoted.score = top + 0.01;

    // The promoted file's own entry is left out below if it was matched, so it does not appear
    // twice.
    QList<Match> out{promoted};
    for (const Match& m : matches) {
        if (m.song.path != promoted.song.path) out << m;
    }
    return out;
}

}  // namespace

QList<Match> prefer_history(SQLite::Database& con, const QString& singer_name, const QList<Match>& matches) {
    if (singer_name.isEmpty() || matches.isEmpty()) return matches;
    try {
        return db::guarded([&] { return promote(con, singer_name, matches); });
    } catch (...) {
        log::exception(lcRequests(), QStringLiteral("prefer_history"));
        return matches;
    }
}

}  // namespace velmora::requests
