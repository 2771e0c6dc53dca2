/*
 * Makes and fills show databases through the program's own setup, and counts their rows through a
 * connection of its own.
 */
#include "tests/support/show_db.h"

#include "velmora/db/connection.h"

#include <SQLiteCpp/Statement.h>

namespace velmora::test {

std::unique_ptr<SQLite::Database> open_show_db(const QString& path) {
    db::init_db(path);
    return db::connect(path);
}

qint64 add_singer(SQLite::Database& con, const QString& name) {
    SQLite::Statement q(con, "INSERT INTO singers(name, created) VALUES (?, '2024-01-01 20:00:00')");
    q.bind(1, name.toStdString());
    q.exec();
    // The id is the last insert on this connection, so it is read before anything else is
    // inserted.
    return con.getLastInsertRowid();
}

void add_history(SQLite::Database& con, const HistoryRow& row) {
    SQLite::Statement q(con,
                        "INSERT INTO history(singer_id, path, artist, title, discid, key, tempo, sung_at) "
                        "VALUES (?,?,?,?,?,?,?,?)");
    q.bind(1, static_cast<int64_t>(row.singer_id));
    q.bind(2, row.path.toStdString());
    q.bind(3, row.artist.toStdString());
    q.bind(4, row.title.toStdString());
    q.bind(5, row.discid.toStdString());
    // Bind with an index alone stores NULL. The test is for presence, so a key of 0 is stored as
    // 0.
    if (row.key) q.bind(6, static_cast<int64_t>(*row.key)); else q.bind(6);
    if (row.tempo) q.bind(7, static_cast<int64_t>(*row.tempo)); else q.bind(7);
    q.bind(8, row.sung_at.toStdString());
    q.exec();
}

void add_song(SQLite::Database& con, qint64 singer_id, const QString& title) {
    HistoryRow row;
    // The fields not set here keep HistoryRow's defaults, such as key 0 and tempo 100.
    row.singer_id = singer_id;
    row.title = title;
    add_history(con, row);
}

qint64 count_rows(const QString& db_path, const char* table) {
    // A separate read-only connection sees only committed rows, and throws on a missing file
    // instead of creating it.
    SQLite::Database con(db_path.toStdString(), SQLite::OPEN_READONLY);
    return con.execAndGet(std::string("SELECT COUNT(*) FROM ") + table).getInt64();
}

}  // namespace velmora::test
