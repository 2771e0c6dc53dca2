#pragma once
// Library songs for search tests and benchmarks: a show database file whose `songs` rows are
// written as the library writes them, search text included.

#include <QList>
#include <QString>

#include <SQLiteCpp/Database.h>

#include <memory>
#include <optional>

namespace velmora::test {

struct Song {
    QString artist;
    QString title;
    QString discid;
    QString category;
    QString path;  // the file; its stem goes into the search text
    std::optional<double> duration;
};

// A new show database (db::init_db, db::connect) in a fresh temporary folder or at `file`.
std::unique_ptr<SQLite::Database> make_song_db(const QString& file = QString());
// Adds songs in one transaction; returns the id of each, in order.
QList<qint64> insert_songs(SQLite::Database& con, const QList<Song>& songs);

}  // namespace velmora::test
