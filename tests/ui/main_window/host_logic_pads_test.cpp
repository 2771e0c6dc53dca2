// The sound pads' texts: button texts and tooltips per kind of entry, the volume a pad plays at,
// the right-click menu per entry, and the labels given on assigning and renaming.

#include "velmora/config/setting_rows.h"
#include "velmora/ui/main_window/engines/host_logic_pads.h"

#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora::ui::host_logic;
using velmora::json::Json;

namespace {

// Ends each tooltip in the table below, that of an empty pad included.
const QString HINT = QStringLiteral("\nRight-click for options (assign, add a sound, volume, loop)");

// Entries are written as JSON text so that a case can leave a field out altogether, which differs
// from storing it empty.
Json entry(const char* text) { return Json::parse(text); }

}  // namespace

// pad_text takes the key name, the entry and a width; pad_tooltip takes the entry alone. The width
// limits only a name taken from the path, never a label typed by the host.
TEST(PadLogic, ButtonTextsAndTooltips) {
    struct Case {
        const char* what;
        QString prefix;
        const char* entry;
        int width;
        QString text;
        QString tip;
    };
    // At width 14 "applause_long_take.wav" becomes "applause_long_", at 12 "applause_lon". A
    // missing label works like an empty one and a missing volume reads 100%. Marks come in a fixed
    // order: video, muted, loop, the name, then the added sound. The loop mark and its tooltip
    // line need a video, and a pad without a file has no volume line but still lists its added
    // sound.
    const Case cases[] = {
        {"empty", "F1", R"({"path": "", "label": ""})", 14, "F1  (empty)", "Nothing assigned" + HINT},
        {"empty meme", "Shift+F3", R"({"path": "", "label": ""})", 12, "Shift+F3  (empty)", "Nothing assigned" + HINT},
        {"a label is shown whole", "F2", R"({"path": "/fx/airhorn.mp3", "label": "A very long label indeed"})", 14,
         "F2  A very long label indeed", "/fx/airhorn.mp3\nVolume: 100%" + HINT},
        {"file name cut to 14", "F4", R"({"path": "/fx/applause_long_take.wav", "label": ""})", 14,
         "F4  applause_long_", "/fx/applause_long_take.wav\nVolume: 100%" + HINT},
        {"file name cut to 12", "Shift+F4", R"({"path": "/fx/applause_long_take.wav", "label": ""})", 12,
         "Shift+F4  applause_lon", "/fx/applause_long_take.wav\nVolume: 100%" + HINT},
        {"short file name keeps its extension", "F5", R"({"path": "/fx/ding.ogg"})", 14, "F5  ding.ogg",
         "/fx/ding.ogg\nVolume: 100%" + HINT},
        {"video", "F6", R"({"path": "/fx/intro.mp4", "label": "Intro", "volume": 75})", 14, "F6  🎬 Intro",
         "/fx/intro.mp4\nVolume: 75%" + HINT},
        {"muted sound: only the muted mark", "F7", R"({"path": "/fx/boo.mp3", "label": "Boo", "volume": 0})", 14,
         "F7  🔇 Boo", "/fx/boo.mp3\nVolume: 0%" + HINT},
        {"muted looping video with a sound: marks in order", "F8",
         R"({"path": "/fx/soon.MKV", "label": "Soon", "volume": 0, "loop": true, "sound": "/fx/bed.mp3"})", 14,
         "F8  🎬 🔇 🔁 Soon +♪",
         "/fx/soon.MKV\nVolume: 0%\nPlus sound: /fx/bed.mp3\nLoops until stopped (Esc, or press the pad again)" + HINT},
        {"loop on a sound shows nothing", "F9", R"({"path": "/fx/boo.mp3", "label": "Boo", "loop": true})", 14,
         "F9  Boo", "/fx/boo.mp3\nVolume: 100%" + HINT},
        {"added sound without a file", "F1", R"({"path": "", "label": "", "sound": "/fx/bed.mp3"})", 14,
         "F1  (empty) +♪", "Nothing assigned\nPlus sound: /fx/bed.mp3" + HINT},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pad_text(c.prefix, entry(c.entry), c.width), c.text) << c.what;
        EXPECT_EQ(pad_tooltip(entry(c.entry)), c.tip) << c.what;
    }
    // A name is cut by characters, never inside one.
    EXPECT_EQ(pad_text("F1", entry(R"({"path": "/fx/🎺🎺🎺🎺🎺🎺🎺🎺🎺🎺🎺🎺🎺🎺🎺.mp3"})"), 14),
              QStringLiteral("F1  🎺🎺🎺🎺🎺🎺🎺🎺🎺🎺🎺🎺🎺🎺"));
    // The index counts from 0, so 0 is F1 and 8 is F9; the memes bank puts Shift in front.
    EXPECT_EQ(pad_key_text("soundboard", 0), QStringLiteral("F1"));
    EXPECT_EQ(pad_key_text("memes", 8), QStringLiteral("Shift+F9"));
    // These are the widths used in the table above, 14 for the plain keys and 12 for those with
    // Shift.
    EXPECT_EQ(pad_label_width("soundboard"), 14);
    EXPECT_EQ(pad_label_width("memes"), 12);
}

// The result is master times the pad's own volume divided by 100.
TEST(PadLogic, EffectiveVolume) {
    struct Case {
        Json master;
        const char* entry;
        int want;
    };
    // Halves go to the even number: 90 with 75 is 67.5 and gives 68, 90 with 25 is 22.5 and gives
    // 22, 50 with 25 is 12.5 and gives 12. A pad volume that is missing or no number counts as
    // 100, and values beyond the range end at 100.
    const Case cases[] = {
        {90, R"({"path": "a.mp3", "volume": 100})", 90}, {90, R"({"path": "a.mp3", "volume": 75})", 68},
        {90, R"({"path": "a.mp3", "volume": 50})", 45},  {90, R"({"path": "a.mp3", "volume": 25})", 22},
        {90, R"({"path": "a.mp3", "volume": 0})", 0},    {90, R"({"path": "a.mp3"})", 90},
        {100, R"({"path": "a.mp3", "volume": 75})", 75}, {nullptr, R"({"path": "a.mp3"})", 90},
        {"loud", R"({"path": "a.mp3", "volume": "x"})", 90}, {150, R"({"path": "a.mp3", "volume": 250})", 100},
        {50, R"({"path": "a.mp3", "volume": 25})", 12},
    };
    for (const Case& c : cases) {
        // The master goes through read_setting first, so null or "loud" has already become 90 when
        // pad_volume sees it.
        const int master = velmora::config::read_setting(velmora::config::setting::SoundboardVolume, &c.master);
        EXPECT_EQ(pad_volume(master, entry(c.entry)), c.want) << c.master << " " << c.entry;
    }
}

namespace {

// The menu as lines: "text", with "[x]"/"[ ]" for checkable items, "  " in front of submenu
// items, "--" for a separator, and the stored change of a Set item.
QStringList lines(const PadMenu& m) {
    QStringList out;
    bool in_volume = false;
    for (const PadMenuItem& i : m.items) {
        // The submenu's title is written only on entering a run of volume items. The flag is
        // updated for each item, so items of one submenu must stand next to each other or the
        // title would appear twice.
        if (i.volume_menu && !in_volume) out << QStringLiteral("<") + m.volume_title + QStringLiteral(">");
        in_volume = i.volume_menu;
        const QString indent = i.volume_menu ? QStringLiteral("  ") : QString();
        // The separator takes the indent of the item it precedes, which shows whether it lies
        // inside the submenu or in the main menu.
        if (i.separator_before) out << indent + QStringLiteral("--");
        QString line = indent + i.text;
        if (i.checkable) line += i.checked ? QStringLiteral(" [x]") : QStringLiteral(" [ ]");
        // Only Set items carry a change to show; the other actions appear by their text alone.
        if (i.action == PadAction::Set) line += QStringLiteral(" ") + QString::fromStdString(i.changes.dump());
        out << line;
    }
    return out;
}

}  // namespace

// Comparing the whole list fixes the order, the separators, the checks and the change each item
// would store. A pad without a file offers nothing but assigning.
TEST(PadLogic, MenuItemsAndChecks) {
    EXPECT_EQ(lines(pad_menu_items(entry(R"({"path": "", "label": ""})"))),
              QStringList{"Assign sound or video clip..."});
    // A stored volume of 60 matches none of the offered steps, so the title shows it and no step
    // is checked. The entry's loop flag brings no loop item, because the file is a sound.
    EXPECT_EQ(lines(pad_menu_items(entry(R"({"path": "/fx/a.mp3", "label": "A", "volume": 60, "loop": true})"))),
              (QStringList{"Assign sound or video clip...", "<Volume (60%)>", R"(  100% [ ] {"volume":100})",
                           R"(  75% [ ] {"volume":75})", R"(  50% [ ] {"volume":50})", R"(  25% [ ] {"volume":25})",
                           "  --", R"(  Mute [ ] {"volume":0})", "Rename...", "--", "Clear this pad"}));
    // A video adds the item for an extra sound and the loop item, and its mute item speaks of the
    // clip's own sound, since an added sound is separate.
    EXPECT_EQ(lines(pad_menu_items(entry(R"({"path": "/fx/a.mp4", "label": "A"})"))),
              (QStringList{"Assign sound or video clip...", "Add a sound to play with this clip...", "<Volume (100%)>",
                           R"(  100% [x] {"volume":100})", R"(  75% [ ] {"volume":75})", R"(  50% [ ] {"volume":50})",
                           R"(  25% [ ] {"volume":25})", "  --", R"(  Mute the clip's own sound [ ] {"volume":0})",
                           R"(🔁 Loop until stopped [ ] {"loop":true})", "Rename...", "--", "Clear this pad"}));
    // Checked items store the way back: Mute on a muted pad stores 100, not the volume it had
    // before, and Loop on a looping one stores false. Removing the added sound stores an empty
    // string.
    EXPECT_EQ(
        lines(pad_menu_items(entry(R"({"path": "/fx/a.webm", "volume": 0, "loop": true, "sound": "/fx/s.mp3"})"))),
        (QStringList{"Assign sound or video clip...", "Change the added sound...", R"(Remove the added sound {"sound":""})",
                     "<Volume (muted)>", R"(  100% [ ] {"volume":100})", R"(  75% [ ] {"volume":75})",
                     R"(  50% [ ] {"volume":50})", R"(  25% [ ] {"volume":25})", "  --",
                     R"(  Mute the clip's own sound [x] {"volume":100})", R"(🔁 Loop until stopped [x] {"loop":false})",
                     "Rename...", "--", "Clear this pad"}));
    const PadMenu video = pad_menu_items(entry(R"({"path": "/fx/a.mp4"})"));
    // Position 7 is the loop item: assign, add a sound, four volumes and mute come before it.
    // Submenu titles and separators are not items of their own and do not count.
    EXPECT_EQ(video.items[7].tooltip,
              QStringLiteral("For a 'starting soon' screen: plays over and over until you press Esc or the pad again"));
}

// An assigned label is the file name without its last extension, cut to 16 characters, so inner
// dots stay. The leading dot of ".hidden" does not start an extension, otherwise the label would
// be empty.
TEST(PadLogic, AssignedAndRenamedLabels) {
    EXPECT_EQ(pad_assigned_label("/fx/crowd.cheer.final.mp3"), QStringLiteral("crowd.cheer.fina"));
    EXPECT_EQ(pad_assigned_label("/fx/airhorn.wav"), QStringLiteral("airhorn"));
    EXPECT_EQ(pad_assigned_label("/fx/.hidden"), QStringLiteral(".hidden"));
    EXPECT_EQ(pad_assigned_label("/fx/noext"), QStringLiteral("noext"));
    // A blank name gives an empty label, and with that pad_text falls back to the file name.
    EXPECT_EQ(pad_renamed_label("   "), QString());
    // Spaces are trimmed before the cut to 20 characters; the other way round, the two leading
    // spaces would use up two of them.
    EXPECT_EQ(pad_renamed_label("  Twenty-five characters!!  "), QStringLiteral("Twenty-five characte"));
    // The no-break space counts as white space and is trimmed too.
    EXPECT_EQ(pad_renamed_label("\u00a0Intro\t"), QStringLiteral("Intro"));
    EXPECT_EQ(pad_flash_css(Json{{"accent", "#123456"}, {"accent_text", "#ffffff"}}),
              QStringLiteral("background:#123456; color:#ffffff;"));
}
}  // namespace VELMORA_UNITY_ID
