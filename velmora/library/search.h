#pragma once
// The library search behind the host's search box: every typed word anywhere in a song's search
// text, with nickname, shorthand and typo fallbacks when nothing matches plainly. Runs on the
// caller's thread with the caller's connection and keeps nothing between calls.

#include "velmora/library/song_rows.h"

#include <QMap>
#include <QString>

namespace SQLite {
class Database;
}

namespace velmora::library {

// The stored search text of a song: the folded artist, title, disc id, category and file stem,
// one blank, then the folded artist and title each with its blanks removed ("abcd backinblue").
// Missing values are passed as empty texts.
QString build_search_text(const QString& artist, const QString& title, const QString& discid,
                          const QString& category, const QString& stem);

// Sort column number of the library table -> column of `songs`; other numbers sort by artist.
const QMap<int, QString>& SORT_COLUMNS();

// Searches the library for `text` (null or empty lists every song). Rows are sorted by the
// column `sort_col` (descending when `desc`), then artist and title, then id; `limit` caps the
// rows while `total` counts every match. With `allow_fuzzy` the nickname, shorthand and typo
// passes may answer, flagged fuzzy. Database errors reach the caller.
// The passes run over a copy of the table kept for `con` (see SearchIndex), made on the first
// search and made again after the database changed; inside a transaction, or when the table
// holds values the copy cannot mirror, they run as SQL statements.
SearchResult search_songs(SQLite::Database& con, const QString& text, int sort_col = 0, bool desc = false,
                          int limit = 3000, bool allow_fuzzy = true);
// The same search with every pass run as SQL statements over the table: the reference the copy
// is checked against, and the fallback.
SearchResult search_songs_sql(SQLite::Database& con, const QString& text, int sort_col = 0, bool desc = false,
                              int limit = 3000, bool allow_fuzzy = true);

}  // namespace velmora::library
