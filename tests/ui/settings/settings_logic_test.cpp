// The dialogs module's decisions without widgets: time text, screen choices, monitor clashes,
// the first page, folder forms and the module's constants.

#include "velmora/config/defaults.h"
#include "velmora/ui/settings/dialogs.h"
#include "velmora/ui/settings/format.h"
#include "velmora/ui/settings/settings_dialog.h"
#include "velmora/ui/settings/settings_logic.h"
#include "velmora/library/names.h"
#include "velmora/playback/chain.h"
#include "velmora/songbook/songbook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::ui::dialogs;

// The rows sit on both sides of each edge. 2.5 gives 0:02 and 3.5 gives 0:04, so a half goes to
// the even second. 59.6 gives 1:00, so rounding comes before the split into minutes; the other way
// round it would read 0:60. -0.4 gives dashes, so the sign is looked at before rounding, which
// would turn it into 0. 3605 stays 60:05 because there is no hours part.
TEST(FmtTime, FormatsSecondsRoundingHalvesToEvenWithoutCappingMinutes) {
    const struct {
        std::optional<double> sec;
        const char* text;
    } cases[] = {
        {std::nullopt, "--:--"}, {-1, "--:--"},   {-0.4, "--:--"},   {std::nan(""), "--:--"},
        {0, "0:00"},             {59.4, "0:59"},  {59.6, "1:00"},    {61, "1:01"},
        {605, "10:05"},          {3605, "60:05"}, {3725, "62:05"},   {187.4, "3:07"},
        {2.5, "0:02"},           {3.5, "0:04"},   {0.5, "0:00"},     {std::numeric_limits<double>::infinity(), "--:--"},
    };
    // An empty optional has no number to print, so -999 stands for it in the failure message.
    for (const auto& c : cases)
        EXPECT_EQ(fmt_time(c.sec), QString::fromLatin1(c.text)) << (c.sec ? *c.sec : -999);
}

// The label counts monitors from 1 while the value is the monitor's index in the given list, so
// "Monitor 2" carries 1. The value -1 means a window, and that entry is there even with no monitor
// at all.
TEST(ScreenChoices, WindowFirstThenMonitorsCountedFromOneValuedFromZero) {
    EXPECT_EQ(screen_choices_from({}), (QList<QPair<QString, int>>{{"Window (movable)", -1}}));
    EXPECT_EQ(screen_choices_from({{"DP-1", {2560, 1440}}, {"TV", {1920, 1080}}}),
              (QList<QPair<QString, int>>{{"Window (movable)", -1},
                                          {"Monitor 1: DP-1 (2560x1440)", 0},
                                          {"Monitor 2: TV (1920x1080)", 1}}));
}

// Each triple gives the outputs as {in use, monitor}. The last row clashes through its first and
// third outputs with an unused one between them, so comparing neighbours alone would not do.
TEST(DuplicateMonitor, OnlyOutputsInUseOnTheSameMonitorClash) {
    const struct {
        QList<OutputChoice> outputs;
        bool clash;
    } cases[] = {
        {{{true, 0}, {false, 0}, {false, -1}}, false},  // Vid 2 off keeps its monitor
        {{{true, -1}, {true, -1}, {true, -1}}, false},  // windows never clash
        {{{true, -1}, {true, 1}, {true, 1}}, true},
        {{{true, 0}, {true, 1}, {true, 2}}, false},
        {{{true, 2}, {false, 1}, {true, 2}}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(duplicate_monitor(c.outputs), c.clash);
}

// A name that matches no label gives 0, the same as an empty one, so the result can't tell "first
// page" from "not found". Case counts ("songbook" gives 0), and so does the ampersand: the name is
// written with one, as shown on the tab, not with the two by which Qt escapes it.
TEST(StartTab, MatchesTheShownLabelExactly) {
    const struct {
        const char* start;
        int index;
    } cases[] = {
        {"Show & Rotation", 2}, {"Show && Rotation", 0}, {"Songbook", 7},         {"songbook", 0},
        {"", 0},                {"Soundboard & Memes", 5}, {"Singer Display", 3}, {"Advanced", 8},
    };
    for (const auto& c : cases)
        EXPECT_EQ(start_tab_index(SettingsDialog::TAB_LABELS, QString::fromUtf8(c.start)), c.index) << c.start;
}

// In the first path the double slash becomes one, "." goes, "a/.." cancels out and the closing
// slash is dropped. Folders that differ in case alone stay two different folders.
TEST(NormaliseFolder, FoldsSeparatorsAndDotsButKeepsCase) {
    EXPECT_EQ(normalise_folder("/music//Karaoke/./a/../"), "/music/Karaoke");
    EXPECT_EQ(normalise_folder("/Music/KARAOKE"), "/Music/KARAOKE");
}

TEST(DialogConstants, FiltersAndThemeLabelsFollowTheirSources) {
    EXPECT_EQ(PAD_FILTER, MEDIA_FILTER);
    EXPECT_EQ(VIDEO_FILTER, MEDIA_FILTER);
    // Qt parts the filters of a file dialog with ";;", so the pieces come in the order the dialog
    // offers them. Their number is asserted first because the next checks index into the list.
    const QStringList media = MEDIA_FILTER.split(";;");
    ASSERT_EQ(media.size(), 4);
    EXPECT_EQ(media[0], "All files (*)");
    EXPECT_EQ(media[1], "Sounds and videos (" + AUDIO_EXTS + " " + VIDEO_EXTS + ")");
    // The counts pin both extension lists: adding or removing an extension means changing the
    // number here as well.
    EXPECT_EQ(AUDIO_EXTS.split(' ').size(), 11);
    EXPECT_EQ(VIDEO_EXTS.split(' ').size(), 13);
    EXPECT_EQ(AUDIO_FILTER.split(";;"), (QStringList{"Audio (" + AUDIO_EXTS + ")", "All files (*)"}));

    // The two key lists are compared as wholes, so a colour without a label, a label without a
    // colour and a different order each fail.
    QStringList theme_keys, label_keys;
    for (const auto& item : config::DEFAULT_THEME().items()) theme_keys << QString::fromStdString(item.key());
    for (const auto& [key, label] : THEME_LABELS) label_keys << key;
    EXPECT_EQ(label_keys, theme_keys);
}

// The lists the pages offer are the rows' own: a text setting's default is the first value it
// offers (what its list shows first), and the owners' tables of a choice hold its values in order.
TEST(SettingRows, TheListsThePagesOfferAreTheRowsOwn) {
    using namespace config::setting;
    for (const config::TextSetting* s : {&FilenamePattern, &Hwdec}) {
        // An assertion rather than an expectation, because front() on an empty list is undefined.
        ASSERT_FALSE(s->offered.empty()) << s->key;
        EXPECT_STREQ(s->offered.front().value, s->fallback) << s->key;
    }
    // The filter table must name the same modes as the setting's row, in the same order. For the
    // filename patterns below, just the number of entries is compared.
    QStringList modes, filtered;
    for (const config::SettingChoice& c : LoudnessMode.offered) modes << QString::fromUtf8(c.value);
    for (const auto& [mode, graph] : playback::LOUDNESS_FILTERS) filtered << mode;
    EXPECT_EQ(modes, filtered);
    EXPECT_EQ(songbook::THEMES().front().first, QString::fromUtf8(SongbookTheme.fallback));
    EXPECT_EQ(library::PATTERNS().size(), qsizetype(FilenamePattern.offered.size()));
}

// A name with no separator gives an empty folder. Repeated slashes before the name go with it, but
// a file directly under the root keeps "/", and a text that ends in a slash is all folder.
TEST(BrowseInto, StartFolderIsTheBoxsFolderPartAndBareNamesHaveNone) {
    const struct {
        const char* text;
        const char* folder;
    } cases[] = {
        {"", ""},
        {"intro.mp4", ""},
        {"/clips/intro.mp4", "/clips"},
        {"/clips//intro.mp4", "/clips"},
        {"/intro.mp4", "/"},
        {"/clips/", "/clips"},
        {"relative/dir/a.png", "relative/dir"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(browse_start_folder(QString::fromUtf8(c.text)), QString::fromUtf8(c.folder)) << c.text;
}

// Dots at the start of a name begin no extension, and of several dots the last one counts, so
// "crowd.cheer.wav" loses just ".wav". In the last row the label is 18 code points but 19 UTF-16
// units, since its final character takes two; a cut after 18 units would leave half of it.
TEST(BrowseInto, LabelIsTheNameWithoutItsLastExtensionCutTo18CodePoints) {
    const struct {
        QString path;
        QString label;
    } cases[] = {
        {"/s/Airhorn Remix Extended.mp3", "Airhorn Remix Exte"},
        {"/s/crowd.cheer.wav", "crowd.cheer"},
        {"/s/.hidden", ".hidden"},
        {"/s/..hidden", "..hidden"},
        {"/s/noext", "noext"},
        {"/s/trailing.", "trailing"},
        {"/s.d/plain", "plain"},  // a dot in the folder is no extension
        // 17 letters and then a character outside the basic plane: the 18th code point stays whole.
        {QStringLiteral("/s/abcdefghijklmnopq\U0001F3A4xyz.mp3"), QStringLiteral("abcdefghijklmnopq\U0001F3A4")},
    };
    for (const auto& c : cases) EXPECT_EQ(label_from_file(c.path), c.label) << c.path.toStdString();
}

// Whichever separator comes last decides, even when a path mixes both kinds, and the platform the
// test runs on makes no difference. A text with no separator comes back whole.
TEST(FilePart, TakesTheTextAfterEitherSeparator) {
    EXPECT_EQ(file_part("D:\\Loops\\stage.JPG"), "stage.JPG");
    EXPECT_EQ(file_part("/loops/crowd.mp4"), "crowd.mp4");
    EXPECT_EQ(file_part("C:/mixed\\bg.png"), "bg.png");
    EXPECT_EQ(file_part("bare.gif"), "bare.gif");
}

// The path is compared as plain text. If it is unchanged, the whole record is kept; if it differs,
// even by slashes or case, volume goes to 100 and sound is dropped, while loop stays. Emptying the
// path counts as a change too.
TEST(MergePad, KeepsThePadsOwnSettingsWhileItsFileStaysAndResetsThemForANewFile) {
    using json::Json;
    const Json assigned = Json::parse(
        R"({"label": "Horn", "path": "C:\\pads\\horn.mp3", "volume": 40, "sound": "C:\\s.wav", "loop": true, "x": 1})");
    const struct {
        const char* what;
        Json old;
        const char* label;
        const char* path;
        const char* want;
    } cases[] = {
        {"label only", assigned, " Air horn ", "C:\\pads\\horn.mp3",
         R"({"label": " Air horn ", "path": "C:\\pads\\horn.mp3", "volume": 40, "sound": "C:\\s.wav", "loop": true, "x": 1})"},
        {"new file", assigned, "Horn", "C:\\pads\\bell.mp3",
         R"({"label": "Horn", "path": "C:\\pads\\bell.mp3", "volume": 100, "loop": true, "x": 1})"},
        {"emptied path", assigned, "Horn", "", R"({"label": "Horn", "path": "", "volume": 100, "loop": true, "x": 1})"},
        {"same file, other slashes", assigned, "Horn", "C:/pads/horn.mp3",
         R"({"label": "Horn", "path": "C:/pads/horn.mp3", "volume": 100, "loop": true, "x": 1})"},
        {"same file, other case", assigned, "Horn", "C:\\Pads\\horn.mp3",
         R"({"label": "Horn", "path": "C:\\Pads\\horn.mp3", "volume": 100, "loop": true, "x": 1})"},
        {"empty stays empty", Json::parse(R"({"label": "", "path": "", "volume": 55})"), "x", "",
         R"({"label": "x", "path": "", "volume": 55})"},
        {"empty without volume", Json::parse(R"({"path": null})"), "", "", R"({"path": "", "label": ""})"},
        {"absent old, no path", Json(), "New", "", R"({"label": "New", "path": ""})"},
        {"absent old, a path", Json::object(), "New", "/m/a.mp4", R"({"volume": 100, "label": "New", "path": "/m/a.mp4"})"},
        {"old that is no record", Json("junk"), "", "/m/a.mp4", R"({"volume": 100, "label": "", "path": "/m/a.mp4"})"},
    };
    // Where there was no path and there is still none, no volume is added, and a stored one such
    // as 55 stays. A null path counts as empty and comes back as "".
    for (const auto& c : cases) {
        const Json before = c.old;
        const Json got = _merge_pad(c.old, QString::fromUtf8(c.label), QString::fromUtf8(c.path));
        // The dumped texts are compared, so a number that changes its form, such as 100 to 100.0,
        // shows up.
        EXPECT_EQ(json::dumps(got), json::dumps(Json::parse(c.want))) << c.what;
        // The merge returns a new record and must leave the one it was given as it was.
        EXPECT_EQ(c.old, before) << c.what;
    }
}
}  // namespace VELMORA_UNITY_ID
