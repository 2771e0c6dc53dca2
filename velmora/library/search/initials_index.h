#pragma once
// The initials of the artist and the title of every row of the search copy ("tlr" for "The Long
// Road", as `_initials` makes them), and the rows of each: the initials pass looks its rows up
// instead of reading every row's.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::library {

class InitialsIndex {
public:
    void reserve(size_t rows);
    // Takes in the initials of the next row's artist and title (none: the name has no value);
    // false when a name has more than 255 words or the initials pass 4 G characters (the copy
    // then leaves the table to SQLite).
    bool append(std::optional<std::string_view> artist, std::optional<std::string_view> title);
    // Lists the rows of each initials, after the table was read whole; rows added later are
    // looked through.
    void list();
    // The row's artist's and title's initials (empty under two words).
    std::array<std::u32string_view, 2> of(uint32_t row) const;
    // The rows (sorted, gone ones too) whose artist's or title's initials are `w`.
    std::vector<uint32_t> rows_with(std::u32string_view w) const;

private:
    // Each distinct initials is kept once, by id (0: none): its characters from `_at[id]` to
    // `_at[id + 1]` in `_text`. Per row the ids of its artist's and title's.
    std::u32string _text;
    std::vector<uint32_t> _at = {0, 0};
    std::vector<std::array<uint32_t, 2>> _of_row;
    // The ids by their characters: open addressing, a power of two of slots at most half full.
    std::vector<uint32_t> _slots = std::vector<uint32_t>(1024, UINT32_MAX);
    // The rows of each id (`_rows_at[id]` on in `_rows`) for the rows before `_listed`.
    std::vector<uint32_t> _rows_at, _rows;
    uint32_t _listed = 0;

    std::u32string_view text(uint32_t id) const;
    // The slot of `w` (not empty): the one that holds its id, else the free one where it would go.
    size_t slot(std::u32string_view w) const;
    // The id of `w`, added when new.
    uint32_t id(std::u32string_view w);
};

}  // namespace velmora::library
