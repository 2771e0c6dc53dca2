// The library table's per-column tables: written with per_column, a table takes exactly one value
// per column, so a column added to LibraryColumn stops the compile until every table has its
// value. The static_asserts are the compile-time proof; the build runs them.

#include "velmora/library/columns.h"

#include <gtest/gtest.h>

#include <utility>

namespace VELMORA_UNITY_ID {
using namespace velmora::library;

namespace {

// Whether per_column<int> takes a table of sizeof...(I) values.
template <std::size_t... I>
constexpr bool takes_values(std::index_sequence<I...>) {
    return requires { per_column<int>(((void)I, 0)...); };
}

static_assert(takes_values(std::make_index_sequence<LIBRARY_COLUMN_COUNT>{}));
static_assert(!takes_values(std::make_index_sequence<LIBRARY_COLUMN_COUNT - 1>{}),
              "a table a value short (a column added without its value) does not compile");
static_assert(!takes_values(std::make_index_sequence<LIBRARY_COLUMN_COUNT + 1>{}));

}  // namespace

TEST(LibraryColumns, PerColumnTablesHoldTheirValuesInColumnOrder) {
    constexpr auto widths = per_column<int>(240, 320, 120, 120, 70, 70);
    static_assert(widths.size() == LIBRARY_COLUMNS.size());
    EXPECT_EQ(widths[index_of(LibraryColumn::ARTIST)], 240);
    EXPECT_EQ(widths[index_of(LibraryColumn::EXT)], 70);
}

}  // namespace VELMORA_UNITY_ID
