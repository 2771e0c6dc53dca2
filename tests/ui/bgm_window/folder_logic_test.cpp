// The folder side's rules: stored pins read back, a pin's normal form and the same-folder test,
// the pin rows' texts, the pin list's height and the done test of leading the tree.

#include "velmora/ui/bgm_window/folder_logic.h"

#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::ui::bgm_window;

namespace {
// Decodes as UTF-8 because the expected row texts below hold an emoji.
QString u(const char* s) { return QString::fromUtf8(s); }
}  // namespace

TEST(FolderLogic, StoredPinsKeepOnlyTextInTheirOrder) {
    EXPECT_EQ(stored_pins(json::Json()), QStringList());
    // A bare string or an object yields no pins at all; it is not wrapped into a one-entry list.
    EXPECT_EQ(stored_pins(json::Json("/m")), QStringList());  // not a list: no pins
    EXPECT_EQ(stored_pins(json::Json{{"a", "/m"}}), QStringList());
    // The number, the null and the nested list are skipped one by one, so the text entries around
    // them survive.
    EXPECT_EQ(stored_pins(json::Json::parse(R"(["/b", 3, null, "/a", ["/x"], "/b"])")),
              (QStringList{u("/b"), u("/a"), u("/b")}));  // duplicates stay as stored
}

TEST(FolderLogic, NormalFormAndSameFolder) {
    struct Case { const char* in; const char* form; };
    // Doubled and trailing slashes go, "." vanishes and "a/.." cancels out, while a root keeps its
    // one slash and letter case is untouched.
    for (const Case& c : {Case{"/m//rock/", "/m/rock"}, Case{"/m/./a/../rock", "/m/rock"}, Case{"/", "/"},
                          Case{"//", "/"}, Case{"/m/Rock", "/m/Rock"}})
        EXPECT_EQ(pin_form(u(c.in)), u(c.form)) << c.in;
    EXPECT_TRUE(same_folder(u("/m/rock"), u("/m/rock")));
    EXPECT_FALSE(same_folder(u("/m/rock"), u("/m/Rock")));  // this platform's paths keep their case
    // The comparison does not normalise: a trailing slash alone makes two paths differ, so both
    // sides need pin_form first.
    EXPECT_FALSE(same_folder(u("/m/rock"), u("/m/rock/")));
}

TEST(FolderLogic, PinRowsShowTheLastNameAndSayWhenMissing) {
    struct Case { const char* path; bool exists; const char* text; const char* tip; bool missing; };
    // The text drops trailing slashes, but the tip repeats the path exactly as given; a missing
    // folder adds a second line to it.
    const Case cases[] = {
        {"/home/kj/Music/Rock", true, "📁  Rock", "/home/kj/Music/Rock", false},
        {"/home/kj/Music/Rock//", true, "📁  Rock", "/home/kj/Music/Rock//", false},
        {"/", true, "📁  /", "/", false},  // a root shows whole
        {"/media/usb/Party & <Mix>", false, "📁  Party & <Mix>",
         "/media/usb/Party & <Mix>\n(not found right now - is the drive plugged in?)", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pin_row(u(c.path), c.exists), (PinRow{u(c.text), u(c.tip), c.missing})) << c.path;
}

TEST(FolderLogic, PinListHeightShowsAtMostEightRows) {
    struct Case { qsizetype pins; int hint; int height; };
    // Height is rows * max(18, hint) + 6, with rows held between 1 and 8: no pins still take one
    // row (20 + 6 = 26), and 40 pins at hint 12 give 8 * 18 + 6 = 150.
    for (const Case& c : {Case{0, 20, 26}, Case{0, 10, 24}, Case{1, 20, 26}, Case{3, 20, 66}, Case{8, 20, 166},
                          Case{9, 20, 166}, Case{40, 12, 150}})
        EXPECT_EQ(pins_height(c.pins, c.hint), c.height) << c.pins << " pins, hint " << c.hint;
}

TEST(FolderLogic, RevealDoneTestIgnoresSlashesAndCase) {
    struct Case { const char* model; const char* target; bool same; };
    // Both sides go through reveal_key, which also evens out backslashes; a mere prefix such as
    // "/m/Musi" must not count as arrival.
    for (const Case& c : {Case{"/m/Music", "/m/Music/", true}, Case{"D:/Music", "D:/Music/", true},
                          Case{"C:/Users/host/Music", "C:\\Users\\host/Music", true}, Case{"/m/Music", "/m/music", true},
                          Case{"/", "/", true}, Case{"/m/Music", "/m/Musi", false}})
        EXPECT_EQ(reveal_key(u(c.model)) == reveal_key(u(c.target)), c.same) << c.model << " vs " << c.target;
}
}  // namespace VELMORA_UNITY_ID
