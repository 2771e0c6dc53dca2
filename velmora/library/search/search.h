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

// Header section of the library table -> column of `songs` (see columns.h); other numbers
// sort by artist.
const QMap<int, QString>& SORT_COLUMNS();

// Searches the library for `text` (null or empty lists every song). Rows are sorted by the
// column `sort_col` (descending when `desc`), then artist and title, then id; `limit` caps the
// rows while `total` counts every match. With `allow_fuzzy` the nickname, shorthand and typo
// passes may answer, flagged fuzzy. Database errors reach the caller.
// On a connection given to keep_search_copy the passes run over that copy of the table (not
// inside the caller's own transaction, nor when the table holds values the copy cannot
// mirror); everywhere else they run as SQL statements. The results are the same.
// With `paths` RowPaths::ON_DEMAND the copy reads no path (rows it answers hold a null path),
// for a caller that reads them with read_song_paths for the rows it shows or acts on: a
// keystroke then reads nothing of the table however many rows it returns.
enum class RowPaths { READ, ON_DEMAND };
SearchResult search_songs(SQLite::Database& con, const QString& text, int sort_col = 0, bool desc = false,
                          int limit = 3000, bool allow_fuzzy = true, RowPaths paths = RowPaths::READ);
// Reads the path of every row of `rows` whose path is null, by its id, as the database reads it;
// a row gone from the table keeps its null path. Database errors reach the caller.
void read_song_paths(SQLite::Database& con, QList<SongRow>& rows);
// The same search with every pass run as SQL statements over the table: the reference the copy
// is checked against, and the fallback.
SearchResult search_songs_sql(SQLite::Database& con, const QString& text, int sort_col = 0, bool desc = false,
                              int limit = 3000, bool allow_fuzzy = true);
// Makes the searches on `con` answer from a copy of what they read of the song table, kept in
// memory until it closes: a keystroke's search then reads no table (a few ms to a few tens of
// ms at 250,000 songs). Every connection of one database that keeps a copy shares the same one.
// Changes of songs made by this program's writers (see song_writes.h) are taken over row by
// row; other writes leave the copy as it is, and a change of songs made elsewhere has the copy
// read again beside the one in use, which answers meanwhile (a few seconds at 250,000 songs; a
// small library is read again at once). Meant for the connection of a thread that searches
// while the host types; call it on that thread.
void keep_search_copy(SQLite::Database& con);
// Makes the copy of the song table now, unless it is made or being made: the connections of
// this database that keep one take it over (brought up to date by the song changes since). The
// library's worker does it at start so that the host's first keystroke finds the copy made.
// Database errors reach the caller.
void prepare_search_copy(SQLite::Database& con);

}  // namespace velmora::library
