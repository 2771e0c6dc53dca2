// The module's constants: the leading track-number pattern and the search-name groups with their
// plain fallbacks.

#include "velmora/library/nicknames.h"
#include "velmora/ui/bgm_window/module.h"

#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora::ui::bgm_window;

// Checks two things the music window takes from its module header: the pattern that finds a
// leading track number and the helpers that compare song names in a search. The helpers exist as a
// full group and as a plain fallback. The fallback is tested under its own namespace in either
// build, while the last test calls the unqualified names and so shows which group the build
// selected.
TEST(TrackNo, LeadingTrackNumbers) {
    const struct {
        const char* name;
        const char* match;  // nullptr: no match
    } cases[] = {
        {"01 - Song", "01 - "},
        {"07. Song", "07. "},
        {"Track 3 Song", "Track 3 "},
        {"TRACK03_Song", "TRACK03_"},
        {"12) Song", "12) "},
        {"01-Song", "01-"},
        {"track 7 - x", "track 7 - "},
        {"7 Days", "7 "},                 // a title that starts with a number is read as one too
        {"  3 -Song", "  3 -"},
        {"01\u00a0Song", "01\u00a0"},     // Unicode blanks
        {"\u0660\u0667 - x", "\u0660\u0667 - "},  // and Unicode digits
        {"1999 Song", nullptr},           // four digits
        {"Song 01", nullptr},             // not at the start
        {"01", nullptr},                  // nothing follows
        {"Tracks 1 x", nullptr},
    };
    for (const auto& c : cases) {
        // The names must be decoded as UTF-8: two rows hold a no-break space or non-ASCII digits.
        const QRegularExpressionMatch m = TRACKNO().match(QString::fromUtf8(c.name));
        if (!c.match) {
            EXPECT_FALSE(m.hasMatch()) << c.name;
            continue;
        }
        ASSERT_TRUE(m.hasMatch()) << c.name;
        EXPECT_EQ(m.capturedStart(), 0) << c.name;
        // The match takes in the separator and the blanks after it, so cutting it from "01 - Song"
        // leaves "Song".
        EXPECT_EQ(m.captured(), QString::fromUtf8(c.match)) << c.name;
    }
}

TEST(SearchNames, PlainFallbacks) {
    const struct {
        const char* in;
        const char* want;
    } cases[] = {
        {"Don't Stop", "don t stop"},
        {"Rock/Pop", "rock pop"},
        {"  Hello,  World!! ", "hello world"},
        {"Café", "caf"},
        {"Café Olé", "caf ol"},
        {"R&B 2000", "r b 2000"},
        {"Ελλάδα abc", "abc"},
        {"", ""},
    };
    // A run of characters other than ASCII letters and digits becomes one blank, and blanks at the
    // ends go. In "Café Olé" the first é and the space after it are one run, which gives "caf ol".
    for (const auto& c : cases)
        EXPECT_EQ(fallback::normalize_text(QString::fromUtf8(c.in)), QString::fromUtf8(c.want)) << c.in;
    EXPECT_EQ(fallback::normalize_text(QString()), QString());
    EXPECT_TRUE(fallback::NICKNAMES().isEmpty());
    EXPECT_EQ(fallback::_initials(QStringLiteral("stone temple pilots")), QString());
    EXPECT_FALSE(fallback::_abbr_of(QStringLiteral("blk"), QStringLiteral("black")));
    // The fallback refuses even a word compared with itself.
    EXPECT_FALSE(fallback::_near(QStringLiteral("hello"), QStringLiteral("hello"), 2));
}

TEST(SearchNames, TheBuildsGroupsAreInForce) {
#ifdef VELMORA_BGM_SEARCH_FALLBACK
    EXPECT_EQ(normalize_text(QStringLiteral("Café & Co")), QStringLiteral("caf co"));
    EXPECT_TRUE(NICKNAMES().isEmpty());
    EXPECT_FALSE(_near(QStringLiteral("hello"), QStringLiteral("hlelo"), 1));
#else
    EXPECT_EQ(normalize_text(QStringLiteral("Café & Co")), QStringLiteral("cafe and co"));
    // Compares addresses, so an equal copy of the library's table would fail.
    EXPECT_EQ(&NICKNAMES(), &velmora::library::NICKNAMES());
    EXPECT_EQ(_initials(QStringLiteral("Stone Temple Pilots")), QStringLiteral("stp"));
    EXPECT_TRUE(_abbr_of(QStringLiteral("blk"), QStringLiteral("black")));
    // The words differ by one swap of neighbouring letters; the fallback branch expects the same
    // call to be refused.
    EXPECT_TRUE(_near(QStringLiteral("hello"), QStringLiteral("hlelo"), 1));
#endif
}
}  // namespace VELMORA_UNITY_ID
