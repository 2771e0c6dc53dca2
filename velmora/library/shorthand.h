#pragma once
// The last fallback of the song search: songs in which every typed word fits loosely (a piece
// of a word, initials, a shorthand such as "blk mrnng", or a typo). A LIKE prefilter narrows the
// library; each candidate is then tested in memory. Runs on the caller's thread and connection.

#include "velmora/library/search_index.h"
#include "velmora/library/song_rows.h"

#include <QStringList>

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace SQLite {
class Database;
}

namespace velmora::library {

// `tokens`: the folded typed words (at least one). `order`: the ORDER BY text of the caller's
// sort column (never typed text). Returns (all hits, the first `limit` in that order, true), or
// (0, none, false). Database errors reach the caller. Off the main thread it yields the
// processor every 200 candidates. This form runs the prefilter as SQL.
SearchResult _shorthand_search(SQLite::Database& con, const QStringList& tokens, const QString& order,
                               int limit, bool typos = true);
// The same search over the connection's in-memory copy of the table (`index` belongs to `con`).
SearchResult _shorthand_search(SQLite::Database& con, SearchIndex& index, const QStringList& tokens,
                               SongOrder order, int limit, bool typos = true);

// The songs with these ids, in the order of `ids` (ids no longer in the table are left out).
QList<SongRow> fetch_songs(SQLite::Database& con, const std::vector<qint64>& ids);

namespace shorthand {

// The prefilter's LIKE patterns, one group per token: the token's characters in order with
// anything between them, then (with typos, for 4 or more characters) its typo forms.
QList<QStringList> prefilter(const QStringList& tokens, bool typos);

// The test of one candidate song against every token.
class Fit {
public:
    Fit(const QStringList& tokens, bool typos);
    // The artist's and the title's initials of the candidate, asked for at most once.
    using Initials = std::function<std::array<std::u32string_view, 2>()>;
    // `search`: the song's search text as stored (UTF-8; empty when it has none).
    bool operator()(std::string_view search, const Initials& initials) const;

private:
    std::vector<std::u32string> _tokens;
    std::vector<std::string> _bytes;  // the tokens in UTF-8
    bool _typos;
};

}  // namespace shorthand

}  // namespace velmora::library
