#pragma once
// A copy of what the song search reads from `songs` (the columns of a result row and the
// search text), brought in line only when the songs changed, so that a keystroke's search needs
// no pass over the table. Beside the columns it keeps what the loose passes look up (the
// initials of the names in an InitialsIndex, the words in a WordIndex), made with the copy. It answers exactly as the
// SQL statements would: SQLite's LIKE and its NOCASE ordering are reproduced. One copy per
// database file, shared by every connection that keeps one (one search at a time uses it) and
// freed when the last of them closes.

#include "velmora/library/columns.h"
#include "velmora/library/search/initials_index.h"
#include "velmora/library/search/word_index.h"
#include "velmora/library/search/like_pattern.h"
#include "velmora/library/song_rows.h"

#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace SQLite {
class Database;
}
struct sqlite3_stmt;

namespace velmora::library {

// How a search's rows are ordered: by `column`, descending when `desc`, then by artist and
// title (ascending, ASCII letter case aside), then by id.
struct SongOrder {
    LibraryColumn column = LibraryColumn::ARTIST;
    bool desc = false;
};

// A condition on the search text: every group holds, and a group holds when one of its LIKE
// patterns matches. No groups: every song.
using LikeGroups = std::vector<std::vector<LikePattern>>;

class SearchIndex {
public:
    // The copy of one database and what goes with it (search_index.cpp).
    struct Shared;

    // The copy in use by one search: the others wait until it is let go.
    class Held {
    public:
        Held() = default;
        SearchIndex* get() const { return _index; }
        SearchIndex* operator->() const { return _index; }
        SearchIndex& operator*() const { return *_index; }
        explicit operator bool() const { return _index != nullptr; }

    private:
        friend class SearchIndex;
        std::shared_ptr<Shared> _shared;
        std::unique_lock<std::recursive_mutex> _lock;
        SearchIndex* _index = nullptr;
    };

    // Keeps a copy for `con` from now on: the one of its database when another connection
    // keeps one or one is being made, else one made on its first use; let go when `con`
    // closes. False when SQLite refused the hook that ties the copy to the connection.
    static bool keep_for(SQLite::Database& con);
    // The copy kept for `con`, up to date with what `con` reads now; null when none is kept, the
    // table holds values the copy cannot mirror exactly (blobs, text durations, search texts
    // that are not plain folded text), `con` reads an older state than the copy holds or has
    // temporary tables of its own: the search must run as SQL. A copy behind by changes the
    // song journal holds notes of takes over just those rows; behind by anything else, it is
    // read again beside the one held, which answers meanwhile (the first copy of a database is
    // waited for). Never call it inside a transaction that may still write and roll back: the
    // copy could keep what the rollback took back. Database errors reach the caller.
    static Held of(SQLite::Database& con);
    // Makes the copy of `con`'s database now, unless one is made or being made: the connections
    // that keep one take it over (brought up to date as above) instead of reading the table on
    // their first search. For a worker at start. Database errors reach the caller.
    static void prepare(SQLite::Database& con);
    // Waits until no copy of `con`'s database is being read beside the one in use, and has the
    // next search take it over. For tests and benchmarks.
    static void settle(SQLite::Database& con);
    // How often any copy has read a whole table in this process.
    static int full_loads() { return _full_loads.load(); }
    // A copy of `con`'s song table of its own, read now and kept by no connection; null when
    // the table holds values a copy cannot mirror. For tests and benchmarks.
    static std::unique_ptr<SearchIndex> read(SQLite::Database& con);
    // Copies of fewer rows than this are read again in the search that needs it rather than
    // beside the copy in use (it takes a few tens of ms). Tests set it lower.
    static std::atomic<size_t> read_beside_from;

    // Positions of the songs that meet `where`, in table order.
    std::vector<uint32_t> select(const LikeGroups& where) const;
    // Of `rows`, those that meet `where` (in the same order).
    std::vector<uint32_t> select_among(const LikeGroups& where, const std::vector<uint32_t>& rows) const;
    // How many songs select(where) gives at most, told by the byte sketches alone (without
    // reading the texts); counting stops once past `enough`.
    size_t most_selected(const LikeGroups& where, size_t enough = SIZE_MAX) const;
    // Puts the first `count` of `rows` (all when negative or larger) in `order`; the rest
    // follow in no particular order. Rows are compared by ranks made once per column and kept
    // (the same order, faster for many rows) when they exist or more than `few` rows are
    // sorted, else value by value.
    void sort(std::vector<uint32_t>& rows, SongOrder order, qint64 count, size_t few = 8000);
    // Keeps of `keep` only the rows among the first `count` of `rows` in `order`.
    void keep_among_first(std::vector<uint32_t>& keep, std::vector<uint32_t> rows, SongOrder order, size_t count);
    // Keeps of `keep` (rows that meet `where`) only those among the first `count` rows in `order`
    // that meet `where`, and puts them in that order. Tests only the rows that come before the
    // last of `keep`.
    void keep_among_first_meeting(std::vector<uint32_t>& keep, const LikeGroups& where, SongOrder order,
                                  size_t count);

    // The first `count` of `rows` (all when negative) as result rows, as the database reads them
    // but for the path, which the copy does not keep (left null).
    QList<SongRow> song_rows(const std::vector<uint32_t>& rows, qint64 count) const;
    // Reads the paths of those of `rows` whose path is null from the table, as the database
    // reads them; for the rows of a search, in the same transaction as the search.
    static void add_paths(SQLite::Database& con, QList<SongRow>& rows);

    size_t size() const { return _id.size(); }
    // How often the copy has read the whole table so far.
    int full_reads() const { return _full_reads; }
    std::string_view search(uint32_t row) const {
        return std::string_view(_search).substr(_search_at[row], _search_at[row + 1] - _search_at[row] - 1);
    }
    // `_initials` of the row's artist and title.
    std::array<std::u32string_view, 2> initials(uint32_t row) const;

    // Live rows (sorted) whose search text holds `bytes` (not empty, no NUL).
    std::vector<uint32_t> rows_with(std::string_view bytes) const;
    // Live rows (sorted) where `bytes` (whole characters, not empty) spells the first characters
    // of consecutive words of the search text.
    std::vector<uint32_t> rows_with_run(std::string_view bytes) const;
    // Live rows (sorted) whose artist's or title's initials are `w`.
    std::vector<uint32_t> rows_with_initials(std::u32string_view w) const;
    // Live rows (sorted) with a word of the search text (cut at white space) that passes
    // `filter` and for which `test` holds; each distinct word is tested once.
    std::vector<uint32_t> rows_with_word(const WordIndex::Filter& filter,
                                         const std::function<bool(std::u32string_view)>& test) const;

    struct Version {
        int64_t data = 0, changes = 0, schema = 0, temp_schema = 0;
        bool operator==(const Version&) const = default;
    };

private:
    // How the copy stands against what a connection reads.
    enum class Follow { IN_LINE, UPDATED, CONNECTION_BEHIND, MUST_READ };
    // Brings the copy in line with `stamp` of what `con` reads (schema `schema`) by the notes of
    // the song journal, when it can.
    Follow follow(SQLite::Database& con, std::optional<int64_t> stamp, int64_t schema);
    // While a copy is read beside this one: takes over the rows the program's own song writes
    // changed up to `stamp` (the journal's notes), which the copy could not follow in line.
    void take_own_writes(SQLite::Database& con, int64_t stamp);
    // Reads the table whole (at `stamp`, schema `schema`); `stop` asked now and then, ends the
    // read early (the copy is then of no use).
    void read_all(SQLite::Database& con, std::optional<int64_t> stamp, int64_t schema,
                  const std::function<bool()>& stop = {});
    // Makes ahead what the first searches would otherwise make: the sort ranks of artist and
    // title, and the rows in the panel's first order.
    void warm();
    // Whether the copy holds so many gone rows that it is worth reading again.
    bool worn() const;
    // Reads a new copy of the table on a connection of its own, to take over from the one in use
    // when ready.
    static void read_beside(const std::shared_ptr<Shared>& shared);
    static std::atomic<int> _full_loads;
    // Text columns of a result row.
    enum TextColumn { PATH, ARTIST, TITLE, DISCID, CATEGORY, EXT, TEXT_COLUMNS };
    struct Texts {
        // Set in the entry after a row's start when the row has no value.
        static constexpr uint32_t NONE = 0x80000000u;
        std::string bytes;
        std::vector<uint32_t> at;  // row -> start in `bytes`; one extra entry for the end
        std::string_view get(size_t row) const {
            const uint32_t from = at[row] & ~NONE, to = at[row + 1] & ~NONE;
            return std::string_view(bytes).substr(from, to - from);
        }
        bool is_null(size_t row) const { return (at[row + 1] & NONE) != 0; }
    };

    // Reads the table; false when it holds something the copy cannot mirror.
    bool load(SQLite::Database& con, const std::function<bool()>& stop);
    // Takes over the current values of the rows with these ids (rows gone from the table are
    // dropped); false when a value cannot be mirrored.
    bool update(SQLite::Database& con, const std::vector<int64_t>& ids);
    // Empties the copy.
    void clear();
    // Appends the row `s` stands on (columns as `ROW_COLUMNS`); false when it holds something
    // the copy cannot mirror.
    bool append(sqlite3_stmt* s);
    // Its parts: the text columns; the search text (`text` the row's, empty when it has none)
    // and its sketch; the duration.
    bool append_texts(sqlite3_stmt* s);
    bool append_search(sqlite3_stmt* s, std::string_view& text);
    bool append_duration(sqlite3_stmt* s);
    // Marks a row as gone: no search finds it again.
    void drop(uint32_t row);
    // Sort ranks of one column: equal values (letter case aside) share a rank, no value ranks 0.
    const std::vector<uint32_t>& ranks(LibraryColumn column);
    // The values of a column in two rows, compared as ORDER BY compares them.
    int compare(LibraryColumn column, uint32_t a, uint32_t b) const;
    // The texts of a text column (all but DURATION).
    const Texts& text_column(LibraryColumn column) const;
    // Whether the row's search text meets `where`.
    bool meets(const LikeGroups& where, uint32_t row) const;
    // Whether the row's sketch lets every group of `where` through (the text may meet it).
    bool sketches_meet(const LikeGroups& where, uint32_t row) const;
    // Live rows whose text in `bytes` (row texts one after the other, each followed by a NUL,
    // starting at `at`) holds `needle`.
    std::vector<uint32_t> rows_holding(const std::string& bytes, const std::vector<uint32_t>& at,
                                       std::string_view needle) const;

    int64_t _schema = 0;
    std::optional<int64_t> _stamp;  // of the table when the copy was last brought in line
    std::optional<int64_t> _own_to;  // the stamp up to which take_own_writes took the notes
    std::string _file;              // the database's key in the song journal
    bool _loaded = false;
    bool _usable = false;
    int _full_reads = 0;
    std::vector<int64_t> _id;
    std::vector<uint8_t> _dead;
    size_t _dead_count = 0;
    std::string _search;  // every search text followed by a NUL
    std::vector<uint32_t> _search_at;
    std::vector<uint8_t> _search_null;
    std::vector<Sketch> _sketch;  // of each search text
    std::array<Texts, TEXT_COLUMNS> _texts;
    std::vector<double> _duration;
    std::vector<uint8_t> _duration_null;
    PerColumn<std::vector<uint32_t>> _ranks;
    // Per column with ranks: one row of each rank, in rank order.
    PerColumn<std::vector<uint32_t>> _rank_rows;
    // Every row (gone ones too) in an order, made when first asked for and kept in line with
    // added rows: by column, ascending and descending.
    PerColumn<std::array<std::vector<uint32_t>, 2>> _in_order;
    const std::vector<uint32_t>& in_order(SongOrder order);
    // Per row its place in `in_order(order)`, made from it when first asked for.
    PerColumn<std::array<std::vector<uint32_t>, 2>> _positions;
    const std::vector<uint32_t>& positions(SongOrder order);
    // Whether row `a` comes before row `b` in `order`, by the ranks (which must exist).
    bool before(SongOrder order, uint32_t a, uint32_t b) const;
    // Gives a row added after the ranks were made its rank; false when no rank is left between
    // its neighbours.
    bool place(LibraryColumn column, uint32_t row);
    // The initials of each row's artist and title.
    InitialsIndex _initials;
    // The words of the search texts and the rows of each.
    WordIndex _words;
    // The row of a live id: rows before `_sorted_rows` were read in id order and are found by
    // halving; the rest are in `_row_of`.
    size_t _sorted_rows = 0;
    bool _reading_all = false;
    std::unordered_map<int64_t, uint32_t> _row_of;
    std::optional<uint32_t> row_of(int64_t id) const;
    // The rows of the last few texts looked for with rows_with (the passes of one search often
    // look for the same word).
    mutable std::vector<std::pair<std::string, std::vector<uint32_t>>> _found;
};

}  // namespace velmora::library
