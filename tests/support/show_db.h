#pragma once
// Small show databases for tests, made with the program's own schema and filled row by row.

#include "velmora/backup/copies.h"

#include <QString>
#include <SQLiteCpp/Database.h>

#include <memory>
#include <optional>
#include <ostream>

namespace velmora::test {

// Opens (creating when missing) a show database as the program does.
std::unique_ptr<SQLite::Database> open_show_db(const QString& path);

// Adds a singer and returns its id.
qint64 add_singer(SQLite::Database& con, const QString& name);

// One history row; a missing key or tempo is stored as NULL.
struct HistoryRow {
    qint64 singer_id = 0;
    QString sung_at;
    QString artist;
    QString title;
    QString discid;
    std::optional<qint64> key = 0;
    std::optional<qint64> tempo = 100;
    QString path;
};
void add_history(SQLite::Database& con, const HistoryRow& row);
// A history row with only a singer and a title.
void add_song(SQLite::Database& con, qint64 singer_id, const QString& title = QStringLiteral("Song"));

// Singers and history rows of a database file.
qint64 count_rows(const QString& db_path, const char* table);

}  // namespace velmora::test

namespace velmora::backup {
inline void PrintTo(const Counts& c, std::ostream* os) {
    *os << "{singers " << c.singers << ", history " << c.history << "}";
}
}  // namespace velmora::backup
