#pragma once
// A copy of what the song search reads from `songs` (the columns of a result row and the
// search text), kept per connection and read again only when the database changed, so that a
// keystroke's search needs no pass over the table. It answers exactly as the SQL statements
// would: SQLite's LIKE and its NOCASE ordering are reproduced. Owned by the connection's
// thread; dropped when the connection closes.

#include "velmora/library/search_like.h"
#include "velmora/library/song_rows.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace SQLite {
class Database;
}

namespace velmora::library {

// How a search's rows are ordered: by the column numbered `column` in SORT_COLUMNS (0 to 5),
// descending when `desc`, then by artist and title (ascending, ASCII letter case aside), then
// by id.
struct SongOrder {
    int column = 0;
    bool desc = false;
};

// A condition on the search text: every group holds, and a group holds when one of its LIKE
// patterns matches. No groups: every song.
using LikeGroups = std::vector<std::vector<LikePattern>>;

class SearchIndex {
public:
    // Keeps a copy for `con` from now on (made on its first use, dropped when `con` closes).
    // False when SQLite refused the hook that ties the copy to the connection.
    static bool keep_for(SQLite::Database& con);
    // The copy kept for `con`, up to date with what `con` reads now; null when none is kept or
    // the table holds values the copy cannot mirror exactly (blobs, text durations, search
    // texts that are not plain folded text), so the search must run as SQL. Never call it
    // inside a transaction that may still write and roll back: the copy could keep what the
    // rollback took back. Database errors reach the caller.
    static SearchIndex* of(SQLite::Database& con);

    // Positions of the songs that meet `where`, in table order.
    std::vector<uint32_t> select(const LikeGroups& where) const;
    // Puts the first `count` of `rows` (all when negative or larger) in `order`; the rest
    // follow in no particular order. Rows are compared by ranks made once per column and kept
    // (the same order, faster for many rows) when they exist or more than `few` rows are
    // sorted, else value by value.
    void sort(std::vector<uint32_t>& rows, SongOrder order, qint64 count, size_t few = 8000);

    // The first `count` of `rows` (all when negative) as result rows, as the database reads them.
    QList<SongRow> song_rows(const std::vector<uint32_t>& rows, qint64 count) const;

    size_t size() const { return _id.size(); }
    std::string_view search(uint32_t row) const {
        return std::string_view(_search).substr(_search_at[row], _search_at[row + 1] - _search_at[row] - 1);
    }
    // `_initials` of the row's artist and title, made once and kept (the views last until the
    // next call).
    std::array<std::u32string_view, 2> initials(uint32_t row);

    struct Version {
        int64_t data = 0, changes = 0, schema = 0, temp_schema = 0;
        bool operator==(const Version&) const = default;
    };

private:
    // Text columns of a result row.
    enum TextColumn { PATH, ARTIST, TITLE, DISCID, CATEGORY, EXT, TEXT_COLUMNS };
    struct Texts {
        std::string bytes;
        std::vector<uint32_t> at;  // row -> start in `bytes`; one extra entry for the end
        std::vector<uint8_t> null;
        std::string_view get(size_t row) const {
            return std::string_view(bytes).substr(at[row], at[row + 1] - at[row]);
        }
    };

    // Reads the table; false when it holds something the copy cannot mirror.
    bool load(SQLite::Database& con);
    // Sort ranks of one SORT_COLUMNS column: equal values (letter case aside) share a rank, no
    // value ranks 0.
    const std::vector<uint32_t>& ranks(int column);
    // The values of a SORT_COLUMNS column in two rows, compared as ORDER BY compares them.
    int compare(int column, uint32_t a, uint32_t b) const;
    const Texts& text_column(int column) const;

    Version _version;
    bool _loaded = false;
    bool _usable = false;
    std::vector<int64_t> _id;
    std::string _search;  // every search text followed by a NUL
    std::vector<uint32_t> _search_at;
    std::vector<uint8_t> _search_null;
    std::vector<Sketch> _sketch;  // of each search text
    std::array<Texts, TEXT_COLUMNS> _texts;
    std::vector<double> _duration;
    std::vector<uint8_t> _duration_null;
    std::array<std::vector<uint32_t>, 6> _ranks;
    // Per row: start and length of the artist's and the title's initials in `_initials_text`
    // (made on first use).
    std::vector<std::array<uint32_t, 4>> _initials_span;
    std::u32string _initials_text;
};

}  // namespace velmora::library
