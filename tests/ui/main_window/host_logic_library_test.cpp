// The library panel's texts and decisions: the Type column, the count line, when "+ Didn't have
// it" shows, and the column widths fitted to the table's width.

#include "velmora/ui/main_window/show/host_logic_library.h"

#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora::ui::host_logic;

// Only leading dots are dropped, and then the whole remainder has to match: \"cdg.bak\" is no
// \"cdg\". The match minds letter case, so \".CDG\" keeps its own text.
TEST(LibraryLogic, TypeText) {
    const std::pair<const char*, const char*> cases[] = {
        {".cdg", "mp3+g"}, {".zip", "mp3+g"}, {"..zip", "mp3+g"}, {".mp4", "mp4"}, {".CDG", "CDG"},
        {"", ""},          {".", ""},         {"mkv", "mkv"},     {".cdg.bak", "cdg.bak"},
    };
    for (const auto& [ext, want] : cases) EXPECT_EQ(type_text(QString::fromUtf8(ext)), QString::fromUtf8(want)) << ext;
    EXPECT_EQ(type_text(QString()), QString());
}

// A fuzzy search takes its own wording and never mentions the shown limit, even at 4,500 found and
// 3,000 shown. Otherwise the hint appears once total exceeds shown, so 3,001 has it and 3,000 does
// not. Only a count of 1 is singular.
TEST(LibraryLogic, CountLine) {
    struct Case {
        bool fuzzy;
        qint64 total, shown;
        const char* want;
    };
    const Case cases[] = {
        {true, 1, 1, "No exact match - 1 close match"},
        {true, 12, 12, "No exact match - 12 close matches"},
        {true, 4500, 3000, "No exact match - 4,500 close matches"},
        {false, 45210, 3000, "45,210 songs found (showing 3,000 - type more to narrow)"},
        {false, 3001, 3000, "3,001 songs found (showing 3,000 - type more to narrow)"},
        {false, 3000, 3000, "3,000 songs found"},
        {false, 2318, 2318, "2,318 songs found"},
        {false, 1, 1, "1 song found"},
        {false, 0, 0, "0 songs found"},
        {false, 1234567, 3000, "1,234,567 songs found (showing 3,000 - type more to narrow)"},
    };
    for (const Case& c : cases) EXPECT_EQ(count_line(c.total, c.shown, c.fuzzy), QString::fromUtf8(c.want));
}

// Two things are needed: text left after trimming, and either no hits or only fuzzy ones. U+3000,
// the ideographic space, counts as blank, so it gives false even with fuzzy set.
TEST(LibraryLogic, ShowWanted) {
    struct Case {
        const char* typed;
        qint64 total;
        bool fuzzy;
        bool want;
    };
    const Case cases[] = {
        {"zeppelin", 0, false, true},  {"zeppelin", 2, true, true},   {"zeppelin", 2, false, false},
        {"", 0, false, false},         {"  \t ", 0, false, false},    {"\u3000", 0, true, false},
        {" a ", 0, false, true},
    };
    for (const Case& c : cases) EXPECT_EQ(show_wanted(QString::fromUtf8(c.typed), c.total, c.fuzzy), c.want) << c.typed;
}

TEST(LibraryLogic, FitWidths) {
    using W = std::array<int, 6>;
    // The shares are 32, 42, 13, 7 and 6 percent, which use up the full width. The fourth column
    // is outside that sum and stays at 50.
    EXPECT_EQ(fit_widths(1000), (W{320, 420, 130, 50, 70, 60}));
    // Length and Type take the 50-pixel floor: the visible columns then add up to 622.
    EXPECT_EQ(fit_widths(600), (W{192, 252, 78, 50, 50, 50}));
    EXPECT_EQ(fit_widths(300), (W{96, 126, 50, 50, 50, 50}));
    EXPECT_EQ(fit_widths(1917), (W{613, 805, 249, 50, 134, 115}));
    // A width of 300 is still fitted; 299 gives an empty result, so the widths must be tested
    // before use.
    EXPECT_FALSE(fit_widths(299));
    EXPECT_FALSE(fit_widths(0));
}
}  // namespace VELMORA_UNITY_ID
