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
// The same search over a connection's in-memory copy of the table.
SearchResult _shorthand_search(SearchIndex& index, const QStringList& tokens, SongOrder order, int limit,
                               bool typos = true);

namespace shorthand {

// The prefilter's LIKE patterns, one group per token: the token's characters in order with
// anything between them, then (with typos, for 4 or more characters) its typo forms.
QList<QStringList> prefilter(const QStringList& tokens, bool typos);

// The test of one candidate song against every token: `_word_fits` of each, with the cheap
// ways to an answer taken first.
class Fit {
public:
    // `well_formed`: every search text handed in is well-formed UTF-8, so that a token found
    // among its bytes is found among its characters and the other way round.
    Fit(const QStringList& tokens, bool typos, bool well_formed);
    // The artist's and the title's initials of the candidate, asked for at most once.
    using Initials = std::function<std::array<std::u32string_view, 2>()>;
    // `search`: the song's search text as stored (UTF-8; empty when it has none).
    bool operator()(std::string_view search, const Initials& initials);

private:
    struct Token {
        std::u32string chars;
        std::string bytes;
        size_t first_bytes;  // bytes of the first character
    };
    // False only when no word of `search` can be a shorthand of `t` or begin a run of initials
    // spelling it (the word tests other than the piece and the initials, without typos).
    static bool may_abbreviate(const Token& t, std::string_view search);

    std::vector<Token> _tokens;
    bool _typos;
    bool _well_formed;
    // Kept from one candidate to the next.
    std::vector<size_t> _open;  // tokens not found as a piece of the search text
    std::u32string _text;
    std::vector<std::u32string_view> _words;
};

}  // namespace shorthand

}  // namespace velmora::library
