#pragma once
// The song rows that the library searches hand back, and reading them from a statement.

#include "velmora/db/song_records.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace SQLite {
class Statement;
}

namespace velmora::library {

// One `songs` row as a search result. A text column holding no value reads as a null QString.
struct SongRow {
    qint64 id = 0;
    QString path;
    QString artist;
    QString title;
    QString discid;
    QString category;
    std::optional<double> duration;  // seconds; none until measured
    QString ext;

    bool operator==(const SongRow&) const = default;
};

// What a search found: how many songs matched in all, the first rows in the asked order, and
// whether they are close matches (nickname, shorthand or typo) rather than exact ones.
struct SearchResult {
    qint64 total = 0;
    QList<SongRow> rows;
    bool fuzzy = false;
};

// The song record of one row: its texts (a missing one empty) and a length above 0.
db::SongRecord song_record(const SongRow& r);

// The selected columns, in the order read_song_row expects them.
inline constexpr const char* SONG_ROW_COLUMNS = "id, path, artist, title, discid, category, duration, ext";

// Reads the current row of a statement that selected SONG_ROW_COLUMNS first.
SongRow read_song_row(const SQLite::Statement& st);
// A text column of the current row; a null QString when it holds no value.
QString column_text(const SQLite::Statement& st, int index);
// Binds `values` as texts to the placeholders from `first` on; returns the next placeholder.
int bind_texts(SQLite::Statement& st, const QStringList& values, int first = 1);
// "search LIKE ?" `count` times joined by `glue` (" AND " or " OR ").
QString like_conditions(qsizetype count, const QString& glue);
// The word with "%" on both sides.
QString contains_pattern(const QString& word);

}  // namespace velmora::library
