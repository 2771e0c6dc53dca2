// ShowDB: who else has a song queued tonight, and who sang it.
//
// A row is the same song when the key of its own artist and title (computed in SQL) equals the
// song's key, or when its path is exactly the song's path. The SQL key lower-cases only A to Z
// and trims only blanks; the row key always holds a "|", so it never equals a path key.
#include "velmora/db/showdb.h"
#include "velmora/db/song_keys.h"
#include "velmora/db/sql.h"

namespace velmora::db {
namespace {

QString key_of(const SongRecord& song) { return song_key(song.artist, song.title, song.path); }

QStringList first_column(SQLite::Statement& st) {
    QStringList out;
    while (st.executeStep()) out << text(st.getColumn(0));
    return out;
}

}  // namespace

QString ShowDB::key_sql(const QString& alias) {
    const QString p = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    return QStringLiteral("LOWER(TRIM(COALESCE(%1artist,'')))||'|'||LOWER(TRIM(COALESCE(%1title,'')))").arg(p);
}

QStringList ShowDB::queued_by(const SongRecord& song) const {
    const QString sql = QStringLiteral(
                            "SELECT DISTINCT s.name FROM queue q JOIN singers s ON s.id=q.singer_id WHERE (%1=? OR "
                            "q.path=?) AND q.singer_id IN (SELECT singer_id FROM rotation)")
                            .arg(key_sql(QStringLiteral("q")));
    return guarded([&] {
        SQLite::Statement st(con(), sql.toStdString());
        bind_all(st, key_of(song), song.path);
        return first_column(st);
    });
}

QList<SingerRef> ShowDB::queued_with_ids(const SongRecord& song, std::optional<qint64> also) const {
    const QString sql = QStringLiteral(
                            "SELECT DISTINCT s.id, s.name FROM queue q JOIN singers s ON s.id=q.singer_id WHERE (%1=? OR "
                            "q.path=?) AND (q.singer_id IN (SELECT singer_id FROM rotation) OR q.singer_id=?)")
                            .arg(key_sql(QStringLiteral("q")));
    return guarded([&] {
        SQLite::Statement st(con(), sql.toStdString());
        // -1 is nobody's id: with no `also`, only rotation singers count.
        bind_all(st, key_of(song), song.path, also.value_or(-1));
        QList<SingerRef> out;
        while (st.executeStep()) out << SingerRef{st.getColumn(0).getInt64(), text(st.getColumn(1))};
        return out;
    });
}

QStringList ShowDB::sung_since(const SongRecord& song, const std::optional<QString>& since) const {
    // Only the rows from `since` on are read (the sung_at index); the names come in the order
    // of their first row.
    const QString sql = QStringLiteral(
                            "SELECT s.name FROM history h JOIN singers s ON s.id=h.singer_id WHERE (%1=? OR "
                            "h.path=?) AND h.sung_at>=? GROUP BY s.name ORDER BY MIN(h.id)")
                            .arg(key_sql(QStringLiteral("h")));
    return guarded([&] {
        SQLite::Statement st(con(), sql.toStdString());
        bind_all(st, key_of(song), song.path, since);
        return first_column(st);
    });
}

}  // namespace velmora::db
