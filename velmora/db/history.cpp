// ShowDB: each singer's remembered key and tempo per song, and the history of sung songs.
#include "velmora/db/connection.h"
#include "velmora/db/showdb.h"
#include "velmora/db/song_keys.h"
#include "velmora/db/sql.h"

#include <QHash>

namespace velmora::db {
namespace {

// The columns are found by name, so a statement passed here must select "key" and "tempo". Where
// opt_int gives no value, the key reads as 0 and the tempo as 100, the pair save_pref stores as no
// row at all.
KeyTempo read_key_tempo(const SQLite::Statement& st) {
    return KeyTempo{static_cast<int>(opt_int(st.getColumn("key")).value_or(0)),
                    static_cast<int>(opt_int(st.getColumn("tempo")).value_or(100))};
}

// Opens no transaction of its own, so that move_to_history can run it inside the one it holds. The
// time is taken here with now_str(), so a row is dated by when it is written.
void insert_history(SQLite::Database& con, qint64 singer_id, const QueueRow& item) {
    exec(con,
         "INSERT INTO history(singer_id, path, artist, title, discid, key, tempo, sung_at) VALUES (?,?,?,?,?,?,?,?)",
         singer_id, nullable_text(item.path), nullable_text(item.artist), nullable_text(item.title), nullable_text(item.discid), item.key,
         item.tempo, now_str());
}

}  // namespace

// Tries the exact song key first and falls back to a loose comparison, so an exact row wins over a
// loose one. None means nothing is stored, which callers can tell apart from a stored pair.
std::optional<KeyTempo> ShowDB::get_pref(qint64 singer_id, const SongRecord& song) const {
    return guarded([&]() -> std::optional<KeyTempo> {
        SQLite::Statement exact(con(), "SELECT key, tempo FROM prefs WHERE singer_id=? AND song_key=?");
        bind_all(exact, singer_id, song_key(song.artist, song.title, song.path));
        if (exact.executeStep()) return read_key_tempo(exact);

        const auto wanted = _loose_key(song.artist, song.title);
        if (!wanted) return std::nullopt;
        // In song key order, so that the first loose match is always the same one.
        SQLite::Statement all(con(), "SELECT song_key, key, tempo FROM prefs WHERE singer_id=? ORDER BY song_key");
        bind_all(all, singer_id);
        // Loose keys are worked out in C++, not in SQL, so this may step through all of the
        // singer's stored rows before it gives up.
        while (all.executeStep()) {
            const QString stored = text(all.getColumn("song_key"));
            if (!stored.contains(QLatin1Char('|'))) continue;  // a path key never matches loosely
            if (loose_key_of_song_key(stored) == wanted) return read_key_tempo(all);
        }
        return std::nullopt;
    });
}

void ShowDB::save_pref(qint64 singer_id, const SongRecord& song, int key, int tempo) {
    const QString sk = song_key(song.artist, song.title, song.path);
    // Key 0 with tempo 100 is kept as the absence of a row: saving 2/100 and then 0/100 leaves
    // nothing under this song key. Only the row with exactly this key is touched.
    if (key == 0 && tempo == 100) {
        exec(con(), "DELETE FROM prefs WHERE singer_id=? AND song_key=?", singer_id, sk);
    } else {
        // OR REPLACE takes the place of an earlier row only through a unique constraint, so the
        // table needs one over singer_id and song_key.
        exec(con(), "INSERT OR REPLACE INTO prefs(singer_id, song_key, key, tempo) VALUES (?,?,?,?)", singer_id, sk,
             key, tempo);
    }
}

void ShowDB::add_history(qint64 singer_id, const QueueRow& item) { insert_history(con(), singer_id, item); }

// The insert and the delete are committed together, so a song never ends up both in the history
// and still queued, or in neither. The queue row goes by item.id alone; singer_id only decides
// whose history gets the song.
void ShowDB::move_to_history(qint64 singer_id, const QueueRow& item) {
    Transaction tx(con());
    insert_history(con(), singer_id, item);
    exec(con(), "DELETE FROM queue WHERE id=?", item.id);
    tx.commit();
}

// Takes away one row at most, the newest for this exact path; with equal sung_at the higher id
// counts as newer. Without a match the subquery yields NULL, "id=NULL" holds for no row and
// nothing is deleted.
void ShowDB::remove_last_history(qint64 singer_id, const QString& path) {
    exec(con(),
         "DELETE FROM history WHERE id=(SELECT id FROM history WHERE singer_id=? AND path=? "
         "ORDER BY sung_at DESC, id DESC LIMIT 1)",
         singer_id, path);
}

std::optional<QString> ShowDB::last_sung(qint64 singer_id, const QString& path) const {
    return guarded([&] {
        SQLite::Statement st(con(), "SELECT MAX(sung_at) FROM history WHERE singer_id=? AND path=?");
        bind_all(st, singer_id, path);
        // MAX without GROUP BY yields exactly one row even when nothing matches, so the result of
        // the step needs no check; a singer who never sang the path shows up as a NULL in that
        // row.
        st.executeStep();
        return opt_text(st.getColumn(0));
    });
}

// Folds the rows into one entry per song key. Rows come newest first, so the first one met
// supplies the key, tempo, date and path shown, and the older ones only raise its count. Rows A
// (key 2), B, A (key 0) give A with key 2 and times 2, then B with times 1.
QList<HistorySong> ShowDB::history(qint64 singer_id) const {
    return guarded([&] {
        SQLite::Statement st(con(),
                             "SELECT path, artist, title, discid, key, tempo, sung_at FROM history WHERE singer_id=? "
                             "ORDER BY sung_at DESC, id DESC");
        bind_all(st, singer_id);
        QList<HistorySong> songs;
        QHash<QString, qsizetype> index;  // grouping key -> place in songs
        while (st.executeStep()) {
            const QString path = text(st.getColumn("path"));
            const QString artist = text(st.getColumn("artist"));
            const QString title = text(st.getColumn("title"));
            const QString key = song_key(artist, title, path);
            if (const auto it = index.constFind(key); it != index.constEnd()) {
                ++songs[*it].times;
                continue;
            }
            const KeyTempo kt = read_key_tempo(st);
            // The place is stored before the append, while size() is still the index the new entry
            // will get. An index stays valid as the list grows, which a pointer into it would not.
            index.insert(key, songs.size());
            songs << HistorySong{path, artist, title, text(st.getColumn("discid")), kt.key, kt.tempo,
                                 text(st.getColumn("sung_at")), 1};
        }
        return songs;
    });
}

// Counts performances, not different songs, and a row dated exactly `since` is included. The bound
// is compared with the stored sung_at, so it must have the form now_str() writes.
qint64 ShowDB::sung_tonight(qint64 singer_id, const std::optional<QString>& since) const {
    return guarded([&] {
        SQLite::Statement st(con(), "SELECT COUNT(*) FROM history WHERE singer_id=? AND sung_at>=?");
        bind_all(st, singer_id, since);
        st.executeStep();
        return static_cast<qint64>(st.getColumn(0).getInt64());
    });
}

QStringList ShowDB::singer_names() const {
    return guarded([&] {
        // NOCASE folds only A to Z, so a name starting with an accented letter sorts after Z.
        SQLite::Statement st(con(), "SELECT name FROM singers ORDER BY name COLLATE NOCASE");
        QStringList names;
        while (st.executeStep()) names << text(st.getColumn(0));
        return names;
    });
}

QList<SongCsvRow> ShowDB::all_songs_csv_rows() const {
    return guarded([&] {
        SQLite::Statement st(con(),
                             "SELECT artist, title, discid, category, duration, path FROM songs "
                             "ORDER BY artist COLLATE NOCASE, title COLLATE NOCASE");
        QList<SongCsvRow> rows;
        while (st.executeStep()) {
            // Columns are read by position here: the order of the SELECT list, these indexes and
            // the fields of SongCsvRow must change together.
            rows << SongCsvRow{text(st.getColumn(0)), text(st.getColumn(1)), text(st.getColumn(2)),
                               text(st.getColumn(3)), opt_real(st.getColumn(4)), text(st.getColumn(5))};
        }
        return rows;
    });
}

}  // namespace velmora::db
