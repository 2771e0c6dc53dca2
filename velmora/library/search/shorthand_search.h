#pragma once
// The last fallback of the song search: songs in which every typed word fits loosely (a piece
// of a word, initials, a shorthand such as "blk mrnng", or a typo). A LIKE prefilter narrows the
// library; each candidate is then tested in memory. Runs on the caller's thread and connection.

#include "velmora/library/search/search_index.h"
#include "velmora/library/song_rows.h"

#include <QStringList>

namespace SQLite {
class Database;
}

namespace velmora::library {

// `tokens`: the folded typed words (at least one). `order`: the ORDER BY text of the caller's
// sort column (never typed text). Returns (all hits, the first `limit` in that order, true), or
// (0, none, false). Database errors reach the caller. Off the main thread it yields the
// processor every 200 candidates. This form runs the prefilter as SQL.
SearchResult shorthand_search(SQLite::Database& con, const QStringList& tokens, const QString& order,
                              int limit, bool typos = true);
// The same search over a connection's in-memory copy of the table.
SearchResult shorthand_search(SearchIndex& index, const QStringList& tokens, SongOrder order, int limit,
                              bool typos = true);

// The prefilter's LIKE patterns, one group per token: the token's characters in order with
// anything between them, then (with typos, for 4 or more characters) its typo forms.
QList<QStringList> shorthand_prefilter(const QStringList& tokens, bool typos);

}  // namespace velmora::library
