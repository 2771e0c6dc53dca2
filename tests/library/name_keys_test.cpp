/*
 * Checks three helpers that make a wanted song comparable with a library row: the key a title is
 * reduced to, the artist and title pairs a row can be read as, and the bonus for a matching disc.
 * Each test walks a table of inputs and prints the one that fails. The paths are only text; no
 * file or database is touched.
 */
#include "velmora/library/name_keys.h"

#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora::library;

TEST(TitleKey, JunkShortFormsAndWaysOfWritingAnd) {
    // Replacements work on whole words: Thru becomes through, but 2Nite stays 2nite and the n
    // inside Rnb is not read as "and". Bracketed junk goes as a unit, even when the two brackets
    // differ, while (Live) loses only its brackets. A title that is all junk gives an empty key.
    const std::pair<const char*, const char*> cases[] = {
        {"Hold Me Thru The Nite (Karaoke Version)", "hold me through the night"},
        {"Hold Me Through The Night [MP3+G]", "hold me through the night"},
        {"'Cause I Luv U", "because i love you"},
        {"Gonna Be OK - Karaoke", "going to be okay"},
        {"Wanna Dance (Instrumental)", "want to dance"},
        {"Ur Song (With Lyrics]", "your song"},
        {"Rock & Roll Nite", "rock and roll night"},
        {"Rock N Roll 2Nite", "rock and roll 2nite"},
        {"Rock 'n' Roll", "rock and roll"},
        {"Rock And Roll", "rock and roll"},
        {"Hold Me (Vocal Guide)", "hold me"},
        {"Title (Karaoke) (Live)", "title live"},
        {"Tour (Live)", "tour live"},
        {"Conversion Song (Acoustic Conversion)", "conversion song"},
        {"Karaoke Nights", "nights"},
        {"Song With Lyrics", "song"},
        {"Cdg Blues", "cdg blues"},
        {"Rnb U", "rnb you"},
        {"Vocal Version", ""},
        {"(Karaoke)", ""},
        {"Karaoke", ""},
    };
    for (const auto& [title, key] : cases) EXPECT_EQ(_title_key(QString::fromUtf8(title)), QString::fromUtf8(key)) << title;
    EXPECT_EQ(_title_key(QString()), QString());
}

TEST(NamePairs, ReadsTheFileNameBothWays) {
    using P = QList<NamePair>;
    const NamePair fwd{"Avery Lane", "Hold Me"}, back{"Hold Me", "Avery Lane"};
    // The field further holds just the pairs read from the file name, which follow the two from
    // the stored names. Underscores become spaces where they also stand around the hyphen, but
    // stay in "Avery_Lane - Hold_Me".
    struct {
        const char* path;
        P further;
    } cases[] = {
        {"D:\\Karaoke\\XY1234-05 - Avery Lane - Hold Me.zip", {fwd, back}},
        {"/k/Hold Me - Avery Lane.cdg", {back, fwd}},
        {"Qx - 450201 - Avery Lane - Hold Me.mp3", {fwd, back}},
        {"Avery_Lane_-_Hold_Me.cdg", {fwd, back}},
        {"Avery_Lane - Hold_Me.cdg", {{"Avery_Lane", "Hold_Me"}, {"Hold_Me", "Avery_Lane"}}},
        {"01 - Avery Lane - Hold Me.mp3", {fwd, back}},
        {"Avery Lane - Hold Me - Live.mp3", {}},
        {"Avery Lane-Hold Me.mp3", {}},
        {"Zed - 1999.mp3", {}},
        {"Mr. Lane - Hold Me.mp3", {{"Mr. Lane", "Hold Me"}, {"Hold Me", "Mr. Lane"}}},
        {"XYZAB - 1234 - Avery Lane - Hold Me.mp3", {}},
        {"Avery Lane \u2013 Hold Me", {fwd, back}},
    };
    for (const auto& c : cases) {
        const LibraryRow row{QString::fromUtf8(c.path), QStringLiteral("A"), QStringLiteral("T"), QString()};
        // Lists compare by position, so the order of the readings is checked too.
        P expected{{"A", "T"}, {"T", "A"}};
        expected << c.further;
        EXPECT_EQ(_name_pairs(row), expected) << c.path;
    }
    EXPECT_EQ(_name_pairs(LibraryRow{}), (P{{"", ""}, {"", ""}}));
}

TEST(DiscBonus, SameDiscSameNumberSameBrand) {
    // For this id a stored id that is equal in any case earns 1.0, XY1234 earns 0.8 and the brand
    // XY alone 0.3. XY12345 drops to 0.3 because its number runs on past 1234, and AXY1234 to 0.0
    // because a letter stands before XY. A path that spells the full id still earns 0.8, not 1.0.
    const QString wanted = QStringLiteral("XY1234-05");
    struct {
        const char* discid;
        const char* path;
        double bonus;
    } cases[] = {
        {"xy1234-05", "any", 1.0},
        {"XY1234-07", "any", 0.8},
        {"", "D:/Karaoke/XY1234/Avery Lane - Hold Me.zip", 0.8},
        {"", "D:/Karaoke/XY 1234-05 - Avery Lane - Hold Me.cdg", 0.8},
        {"", "D:/Karaoke/XY12345/Avery Lane - Hold Me.zip", 0.3},
        {"XY9999-01", "D:/Karaoke/Other/file.zip", 0.3},
        {"", "D:/Karaoke/XY - Avery Lane - Hold Me.zip", 0.3},
        {"", "D:/Karaoke/XY(2019)/file.zip", 0.3},
        {"", "D:/Karaoke/XY", 0.3},
        {"", "D:/Karaoke/XY/Avery Lane - Hold Me.zip", 0.0},
        {"", "D:/Karaoke/AXY1234/file.zip", 0.0},
        {"QZ1234-05", "D:/Karaoke/QZ1234-05 - Avery Lane - Hold Me.zip", 0.0},
    };
    for (const auto& c : cases) {
        const LibraryRow row{QString::fromUtf8(c.path), QString(), QString(), QString::fromUtf8(c.discid)};
        EXPECT_EQ(_disc_bonus(wanted, row), c.bonus) << c.discid << " " << c.path;
    }
    const LibraryRow same{QStringLiteral("x"), {}, {}, QStringLiteral("xy1234-05")};
    // Blanks around the wanted id are ignored, and an id of blanks alone counts as none.
    EXPECT_EQ(_disc_bonus(QStringLiteral("  XY1234-05 "), same), 1.0);
    EXPECT_EQ(_disc_bonus(QString(), same), 0.0);
    EXPECT_EQ(_disc_bonus(QStringLiteral("  "), same), 0.0);
    // No brand letters: only the very same disc id counts.
    EXPECT_EQ(_disc_bonus(QStringLiteral("1234-05"), LibraryRow{"D:/1234-05.zip", {}, {}, "1234-05"}), 1.0);
    EXPECT_EQ(_disc_bonus(QStringLiteral("1234-05"), LibraryRow{"D:/1234-05.zip", {}, {}, "1234-07"}), 0.0);
}
}  // namespace VELMORA_UNITY_ID
