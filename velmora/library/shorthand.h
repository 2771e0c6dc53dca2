#pragma once
// The last fallback of the song search: songs in which every typed word fits loosely (a piece
// of a word, initials, a shorthand such as "blk mrnng", or a typo). A LIKE prefilter narrows the
// library; each candidate is then tested in memory. Runs on the caller's thread and connection.

#include "velmora/library/song_rows.h"

#include <QStringList>

namespace SQLite {
class Database;
}

namespace velmora::library {

// `tokens`: the folded typed words (at least one). `order`: the ORDER BY text of the caller's
// sort column (never typed text). Returns (all hits, the first `limit` in that order, true), or
// (0, none, false). Database errors reach the caller. Off the main thread it yields the
// processor every 200 candidates.
SearchResult _shorthand_search(SQLite::Database& con, const QStringList& tokens, const QString& order,
                               int limit, bool typos = true);

}  // namespace velmora::library
