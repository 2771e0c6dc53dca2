/*
 * Runs one table of songs through three brand checks that look at a song's disc id, path and
 * category. Every row states the answer of all three, so a pattern that grows too wide fails on
 * the false columns as surely as a broken one fails on the true ones.
 */
#include "velmora/requests/brands.h"

#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {

// The three flags are independent: a disc id of SC1234 in a Pioneer folder sets both sc and old.
struct Case {
    const char* discid;
    const char* path;
    const char* category;
    bool sc, sf, old;
};

}  // namespace

TEST(Brands, DiscIdPathAndCategoryTable) {
    // A disc id needs SC, at most three more letters, then a digit, so SCORP1 passes. In paths the
    // brand must stand as its own word: Karaoke-SC counts, ESC does not. A brand folder three
    // levels above the file is ignored. Either slash separates folders, and a file name that
    // starts with a number, even after blanks, counts as old numbered. Categories follow rules of
    // their own: "SoundChoice" is accepted in a folder name but not as a category.
    const Case cases[] = {
        {"SC8123-05", "", "", true, false, false},
        {"scg1234", "", "", true, false, false},
        {"SCORP1", "", "", true, false, false},
        {"SCKDX1", "", "", true, false, false},
        {"SCABCD1", "", "", false, false, false},  // four letters before the digit
        {"SC 8123", "D:\\Karaoke\\Pop\\Artist - Title.cdg", "", false, false, false},
        {"", "D:\\Karaoke\\Sound Choice\\Artist - Title.cdg", "", true, false, false},
        {"", "D:\\Karaoke\\SoundChoice Country\\Artist - Title.cdg", "", true, false, false},
        {"", "D:\\Karaoke\\SC_Hits\\Artist - Title.cdg", "", true, false, false},
        {"", "D:\\Karaoke\\SC Pop\\Artist - Title.cdg", "", true, false, false},
        {"", "D:\\Karaoke\\Karaoke-SC\\Artist - Title.cdg", "", true, false, false},
        {"", "D:\\Karaoke\\Pop\\Scarlet Skies - Artist.cdg", "", false, false, false},
        {"", "D:\\Karaoke\\Misc\\Disc 5 - Artist.cdg", "", false, false, false},
        {"", "D:\\Karaoke\\ESC\\Artist - Title.cdg", "", false, false, false},
        {"", "E:\\SC\\Pop\\80s\\Artist - Title.cdg", "", false, false, false},
        {"", "/media/karaoke/SC/Artist - Title.cdg", "", true, false, false},
        {"", "D:/Karaoke\\Misc/[SC8123-05] Artist - Title.cdg", "", true, false, false},
        {"", "D:\\Karaoke\\Misc\\SC8123-01 - Artist - Title.zip", "", true, false, false},
        {"", "D:\\Karaoke\\Misc\\SC8123x - Artist.zip", "", true, false, false},
        {"", "", "Sound Choice Country", true, false, false},
        {"", "", "SoundChoice", false, false, false},
        {"SF335", "", "", false, true, false},
        {"", "D:\\Karaoke\\SunflyHits\\Artist - Title.cdg", "", false, true, false},
        {"", "D:\\Karaoke\\Misc\\[SF335-05] Artist - Title.cdg", "", false, true, false},
        {"", "D:\\Karaoke\\Misc\\ASF335 Artist - Title.cdg", "", false, false, false},
        {"", "", "Sunfly", false, true, false},
        {"", "", "SF335", false, false, false},
        {"", "D:\\Karaoke\\Pioneer Karaoke\\Artist - Title.cdg", "", false, false, true},
        {"", "D:\\Karaoke\\Misc\\PIONEER-1234.cdg", "", false, false, true},
        {"", "", "pioneer", false, false, true},
        {"", "D:\\Karaoke\\Misc\\01 - Artist - Title.cdg", "", false, false, true},
        {"", "D:\\Karaoke\\Misc\\9 Lives - Artist.cdg", "", false, false, true},
        {"", "D:\\Karaoke\\Misc\\  7 Years - Artist.cdg", "", false, false, true},
        {"", "C:01 - Artist.cdg", "", false, false, false},  // the drive stays part of the name
        {"", "Pioneer\\a\\b\\Artist - Title.cdg", "", false, false, false},
        {"SC1234", "D:\\Karaoke\\Pioneer\\Artist - Title.cdg", "", true, false, true},
        {"", "", "", false, false, false},
    };
    for (const Case& c : cases) {
        library::SongRow d;
        d.discid = QString::fromUtf8(c.discid);
        d.path = QString::fromUtf8(c.path);
        d.category = QString::fromUtf8(c.category);
        // Starting from a std::string makes each + join text; two plain char pointers could not be
        // added. The line names the failing row.
        const std::string what = std::string(c.discid) + " | " + c.path + " | " + c.category;
        EXPECT_EQ(requests::is_sound_choice(d), c.sc) << what;
        EXPECT_EQ(requests::is_sunfly(d), c.sf) << what;
        EXPECT_EQ(requests::is_old_numbered(d), c.old) << what;
    }
}
}  // namespace VELMORA_UNITY_ID
