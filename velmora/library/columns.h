#pragma once
// The library table's columns: what the searches sort by and the window's table shows, in this
// order (a column's place is its header section). The list ends in its count, so a column added
// before `Count` fails to compile until every table of them and every switch over them takes it in.

#include <array>
#include <cstddef>
#include <optional>
#include <type_traits>

namespace velmora::library {

// `Count` is no column: it stays last and counts the ones before it.
enum class LibraryColumn { ARTIST, TITLE, DISCID, CATEGORY, DURATION, EXT, Count };

inline constexpr int LIBRARY_COLUMN_COUNT = int(LibraryColumn::Count);

// Every column, in order.
inline constexpr std::array<LibraryColumn, LIBRARY_COLUMN_COUNT> LIBRARY_COLUMNS = [] {
    std::array<LibraryColumn, LIBRARY_COLUMN_COUNT> all{};
    for (int i = 0; i < LIBRARY_COLUMN_COUNT; ++i) all[std::size_t(i)] = LibraryColumn(i);
    return all;
}();

// One value for each column, indexed by index_of.
template <class T>
using PerColumn = std::array<T, LIBRARY_COLUMN_COUNT>;
constexpr std::size_t index_of(LibraryColumn c) { return std::size_t(c); }

// A PerColumn table written out value by value, in the order of the columns. It takes exactly
// one value per column: a table written with a value too few (or too many) does not compile,
// where a plain `PerColumn<T> t = {...}` would leave a column added later at 0.
template <class T, class... V>
    requires(sizeof...(V) == LIBRARY_COLUMN_COUNT && (std::is_convertible_v<V, T> && ...))
constexpr PerColumn<T> per_column(V... values) {
    return PerColumn<T>{static_cast<T>(values)...};
}

// The column at a header section; none for any other number.
constexpr std::optional<LibraryColumn> column_at(int section) {
    if (section < 0 || section >= LIBRARY_COLUMN_COUNT) return std::nullopt;
    return LIBRARY_COLUMNS[std::size_t(section)];
}

// The `songs` column a library column shows and sorts by ("artist", ..., "duration", "ext").
constexpr const char* column_name(LibraryColumn c) {
    switch (c) {
        case LibraryColumn::ARTIST: return "artist";
        case LibraryColumn::TITLE: return "title";
        case LibraryColumn::DISCID: return "discid";
        case LibraryColumn::CATEGORY: return "category";
        case LibraryColumn::DURATION: return "duration";
        case LibraryColumn::EXT: return "ext";
        case LibraryColumn::Count: break;
    }
    return "artist";
}

}  // namespace velmora::library
