// ShowDB: queueing, reordering and changing queued songs.
#include "velmora/db/connection.h"
#include "velmora/db/showdb.h"
#include "velmora/db/sql.h"

#include <string>
#include <vector>

namespace velmora::db {
qint64 ShowDB::add_to_queue(qint64 singer_id, const SongRecord& song) {
    if (song.path.isNull()) throw ValueError(QStringLiteral("song record has no path"));
    const KeyTempo settings = get_pref(singer_id, song).value_or(KeyTempo{});
    return guarded([&] {
        // MAX gives NULL for a singer with nothing queued; COALESCE makes that -1, so the first
        // song lands on pos 0. Gaps left by removed songs are not refilled: with places 0, 1 and 5
        // the new song gets 6.
        SQLite::Statement top(con(), "SELECT COALESCE(MAX(pos), -1) FROM queue WHERE singer_id=?");
        bind_all(top, singer_id);
        top.executeStep();
        const qint64 pos = top.getColumn(0).getInt64() + 1;
        exec(con(),
             "INSERT INTO queue(singer_id, path, artist, title, discid, duration, key, tempo, pos, added) "
             "VALUES (?,?,?,?,?,?,?,?,?,?)",
             singer_id, song.path, song.artist, song.title, song.discid, song.duration, settings.key, settings.tempo, pos,
             now_str());
        return static_cast<qint64>(con().getLastInsertRowid());
    });
}

void ShowDB::reorder_queue(qint64 singer_id, const QList<qint64>& item_ids) {
    Transaction tx(con());
    guarded([&] {
        SQLite::Statement st(con(), "UPDATE queue SET pos=? WHERE id=? AND singer_id=?");
        // The place is the index in the list, so ids 7, 3, 9 get 0, 1, 2. An id that matches no
        // row of this singer still uses up its number: without a row for 3, 9 gets 2 all the same.
        for (qsizetype pos = 0; pos < item_ids.size(); ++pos) {
            // SQLite refuses new bindings on a statement that has been stepped until it is reset.
            st.reset();
            bind_all(st, pos, item_ids[pos], singer_id);
            st.exec();
        }
    });
    tx.commit();
}

void ShowDB::update_queue_item(qint64 item_id, const QueueItemUpdate& values) {
    // Column names come only from this fixed list, never from the caller.
    std::vector<std::string> sets;
    // The placeholders are positional, so these tests and the binds below must keep the same
    // order. With key and duration set, they take indexes 1 and 2 and the id takes 3.
    if (values.key) sets.emplace_back("key=?");
    if (values.tempo) sets.emplace_back("tempo=?");
    if (values.duration) sets.emplace_back("duration=?");
    if (values.path) sets.emplace_back("path=?");
    if (sets.empty()) return;
    std::string sql = "UPDATE queue SET ";
    for (size_t i = 0; i < sets.size(); ++i) sql += (i ? ", " : "") + sets[i];
    sql += " WHERE id=?";
    guarded([&] {
        SQLite::Statement st(con(), sql);
        int index = 0;
        if (values.key) bind_value(st, ++index, *values.key);
        if (values.tempo) bind_value(st, ++index, *values.tempo);
        if (values.duration) bind_value(st, ++index, *values.duration);
        if (values.path) bind_value(st, ++index, *values.path);
        bind_value(st, ++index, item_id);
        st.exec();
    });
}

// Paths compare with their capitals, as the column has SQLite's default binary collation.
void ShowDB::update_durations_for_path(const QString& path, double duration) {
    exec(con(), "UPDATE queue SET duration=? WHERE path=?", duration, path);
}

qint64 ShowDB::insert_queue_top(qint64 singer_id, const QueueRow& row) {
    Transaction tx(con());
    // The shift comes before the insert, or the new row would move from 0 to 1 with the others.
    // Places 0 and 1 become 1 and 2, which leaves 0 free.
    exec(con(), "UPDATE queue SET pos=pos+1 WHERE singer_id=?", singer_id);
    exec(con(),
         "INSERT INTO queue(singer_id, path, artist, title, discid, duration, key, tempo, pos, added) "
         "VALUES (?,?,?,?,?,?,?,?,0,?)",
         singer_id, row.path, nullable_text(row.artist), nullable_text(row.title), nullable_text(row.discid), row.duration, row.key,
         row.tempo, now_str());
    const qint64 id = con().getLastInsertRowid();
    tx.commit();
    return id;
}

}  // namespace velmora::db
