// What a Save of the Settings dialog changes and which steps it runs, and the Hotkeys box's text.

#include "velmora/ui/main_window/admin/host_logic_settings.h"

#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
namespace hl = velmora::ui::host_logic;
using json::Json;
using Step = hl::ApplyStep;

namespace {

// A settings map as a Save sees it: a few keys of every group.
Json base() {
    // Cases depend on what is absent as much as on what is here: skip_plain_audio and the tip keys
    // are missing, the second output is disabled and the songbook is off. Adding one of those keys
    // would change what several cases below prove.
    return json::loads(std::string(R"({
        "new_singer_position": "bottom", "auto_play_next": true, "loudness_mode": "off",
        "audio_device": "", "sfx_device": "same", "library_folders": ["/m/a", "/m/b"],
        "filename_pattern": "auto", "prefer_tags": false, "category_source": "folder",
        "soundboard_volume": 90, "soundboard": [{"file": "a.mp3"}], "memes": [],
        "outputs": [{"enabled": true, "screen": -1}, {"enabled": false, "screen": -1}],
        "font_size": 10, "theme": {"bg": "#000000"}, "break_title": "UP NEXT",
        "songbook_enabled": false, "songbook_title": "Fri", "songbook_hash": "x"
    })"));
}

// Replaces whole top-level values and never merges: a new "theme" drops the old map entirely. A
// null in the changes is stored as null, so taking a key away needs without() instead. The map
// comes in by value, which leaves the caller's copy alone.
Json with(Json j, const Json& changes) {
    for (auto it = changes.begin(); it != changes.end(); ++it) j[it.key()] = it.value();
    return j;
}

Json without(Json j, const char* key) {
    j.erase(key);
    return j;
}

}  // namespace

// A key counts as changed when it was added, dropped or given another value, and a stored null
// differs from a missing key. The list comes back in sorted order, Alpha before zeta.
TEST(SettingsChanges, ChangedKeysAndTheirLogLine) {
    const struct {
        const char* name;
        Json after;
        std::vector<std::string> keys;
        const char* log;
    } cases[] = {
        {"no change", base(), {}, "settings saved, changed: nothing"},
        {"one pad of a group", with(base(), {{"soundboard", Json::array({{{"file", "b.mp3"}}})}}), {"soundboard"},
         "settings saved, changed: soundboard"},
        {"an extra key only the dialog holds", with(base(), {{"zeta", 1}, {"Alpha", 2}}), {"Alpha", "zeta"},
         "settings saved, changed: Alpha, zeta"},
        {"a dropped key", without(base(), "memes"), {"memes"}, "settings saved, changed: memes"},
        {"null against missing", with(without(base(), "memes"), {{"memes", nullptr}}), {"memes"},
         "settings saved, changed: memes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The map before the Save is base() in each case, so only the map after it varies.
        const auto keys = hl::changed_keys(base(), c.after);
        EXPECT_EQ(keys, c.keys);
        // The log line is built from the keys just computed, not from the expected ones, so a
        // wrong key list shows up in both checks.
        EXPECT_EQ(hl::settings_saved_log(keys), QString::fromUtf8(c.log));
    }
}

// The singer position, the outputs update and the saved status are in each expected plan, even
// with no change. The other steps depend on the changed keys: theme, tip and output changes go
// without RefreshAll, while the remaining changes here bring it in.
TEST(SettingsChanges, ApplyPlanRunsOnlyTheStepsOfWhatChanged) {
    const std::vector<Step> always_head{Step::SingerPosition};
    // Some changes count by their effect, not their text. A missing skip_plain_audio and "" both
    // mean off, so neither plain audio step runs, yet the differing key still brings RefreshAll.
    // Swapped folders likewise give RefreshAll without LibraryFolders. A new songbook title does
    // nothing more while the songbook is off, and a new hash alone does not run the Songbook step
    // even while it is on.
    const struct {
        const char* name;
        Json before;
        Json after;
        std::vector<Step> steps;
    } cases[] = {
        {"no change", base(), base(), {Step::SingerPosition, Step::UpdateOutputs, Step::SavedStatus}},
        {"auto_play_next alone", base(), with(base(), {{"auto_play_next", false}}),
         {Step::SingerPosition, Step::RefreshAll, Step::UpdateOutputs, Step::SavedStatus}},
        {"theme and a break text: the theme alone reconfigures the screens", base(),
         with(base(), {{"theme", {{"bg", "#111111"}}}, {"break_title", "NEXT"}}),
         {Step::SingerPosition, Step::Theme, Step::UpdateOutputs, Step::SavedStatus}},
        {"a tip key", base(), with(base(), {{"tip_show_qr", true}}),
         {Step::SingerPosition, Step::ScreenContent, Step::UpdateOutputs, Step::SavedStatus}},
        {"a second screen", base(), with(base(), {{"outputs", Json::array({{{"enabled", true}}, {{"enabled", true}}})}}),
         {Step::SingerPosition, Step::OutputSet, Step::ScreenContent, Step::UpdateOutputs, Step::SavedStatus}},
        {"plain audio on", base(), with(base(), {{"skip_plain_audio", true}}),
         {Step::SingerPosition, Step::PlainAudioOn, Step::RefreshAll, Step::UpdateOutputs, Step::SavedStatus}},
        {"plain audio off", with(base(), {{"skip_plain_audio", true}}), with(base(), {{"skip_plain_audio", false}}),
         {Step::SingerPosition, Step::PlainAudioOff, Step::RefreshAll, Step::UpdateOutputs, Step::SavedStatus}},
        {"plain audio \"\" against missing is no switch", base(), with(base(), {{"skip_plain_audio", ""}}),
         {Step::SingerPosition, Step::RefreshAll, Step::UpdateOutputs, Step::SavedStatus}},
        {"devices, loudness, pattern and tags together", base(),
         with(base(), {{"sfx_device", "hw:1"}, {"loudness_mode", "tame"}, {"filename_pattern", "a - t"},
                       {"category_source", "tag"}}),
         {Step::SingerPosition, Step::Loudness, Step::AudioDevices, Step::Reparse, Step::TagRescan, Step::RefreshAll,
          Step::UpdateOutputs, Step::SavedStatus}},
        {"pads and their volume", base(), with(base(), {{"soundboard_volume", 50}, {"memes", Json::array({1})}}),
         {Step::SingerPosition, Step::SoundboardVolume, Step::PadLabels, Step::RefreshAll, Step::UpdateOutputs,
          Step::SavedStatus}},
        {"songbook title while off", base(), with(base(), {{"songbook_title", "Sat"}}),
         {Step::SingerPosition, Step::RefreshAll, Step::UpdateOutputs, Step::SavedStatus}},
        {"songbook on", base(), with(base(), {{"songbook_enabled", true}}),
         {Step::SingerPosition, Step::RefreshAll, Step::UpdateOutputs, Step::Songbook, Step::SavedStatus}},
        {"songbook hash only, while on", with(base(), {{"songbook_enabled", true}}),
         with(base(), {{"songbook_enabled", true}, {"songbook_hash", "y"}}),
         {Step::SingerPosition, Step::RefreshAll, Step::UpdateOutputs, Step::SavedStatus}},
        {"the same folders in another order", base(), with(base(), {{"library_folders", {"/m/b", "/m/a"}}}),
         {Step::SingerPosition, Step::RefreshAll, Step::UpdateOutputs, Step::SavedStatus}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares the full sequence, so a step that is extra, missing or out of place fails the
        // case. The order in which steps run is part of what is promised here.
        EXPECT_EQ(hl::apply_plan(c.before, c.after).steps, c.steps);
    }
}

// The folders go from /m/a, /m/b to /m/a, /m/c, /M/B. The unchanged /m/a appears in neither list,
// and /M/B counts as new although it differs from /m/b only in case.
TEST(SettingsChanges, AReplacedFolderIsRemovedBeforeTheNewOneIsAdded) {
    const hl::ApplyPlan plan = hl::apply_plan(base(), with(base(), {{"library_folders", {"/m/a", "/m/c", "/M/B"}}}));
    // The position checks below need this first, because a step that is not in the plan would get
    // the end position and could still compare as later.
    ASSERT_TRUE(plan.has(Step::LibraryFolders));
    EXPECT_EQ(plan.removed_folders, QStringList{"/m/b"});
    EXPECT_EQ(plan.added_folders, (QStringList{"/m/c", "/M/B"}));  // exact texts: case counts
    // Gives the index of a step's first appearance, or the number of steps if it is absent.
    const auto at = [&](Step s) { return std::find(plan.steps.begin(), plan.steps.end(), s) - plan.steps.begin(); };
    EXPECT_LT(at(Step::SingerPosition), at(Step::LibraryFolders));
    EXPECT_LT(at(Step::LibraryFolders), at(Step::RefreshAll));
}

// The count gets a comma between thousands, and zero uses the same sentence instead of one of its
// own.
TEST(SettingsChanges, PlainAudioStatusGroupsThousands) {
    EXPECT_EQ(hl::plain_audio_status(1234), "Left 1,234 plain audio files out of the karaoke library");
    EXPECT_EQ(hl::plain_audio_status(0), "Left 0 plain audio files out of the karaoke library");
}

TEST(HotkeysText, SeventeenLinesWithTheDescriptionsLinedUp) {
    const QStringList lines = hl::hotkeys_text().split(QLatin1Char('\n'));
    // Fifteen key lines, a blank one and the closing hint make 17. This check is fatal because the
    // lines are then read by fixed index.
    ASSERT_EQ(lines.size(), 17);
    EXPECT_TRUE(lines[15].isEmpty());
    EXPECT_EQ(lines[16], "Right-click a soundboard pad to assign a file to it.");
    // The text ends with the hint itself, so the box shows no empty line below it.
    EXPECT_FALSE(hl::hotkeys_text().endsWith(QLatin1Char('\n')));
    // The description starts in column 14 (index 13), except lines 9 and 11.
    for (int i = 0; i < 15; ++i) {
        SCOPED_TRACE(lines[i].toStdString());
        // The column is an index from 0. "Ctrl+Space" takes 10 characters and three spaces follow,
        // so its description starts at 13; "Esc" needs ten spaces to reach the same place.
        const int col = i == 8 ? 14 : i == 10 ? 20 : 13;
        // A character at the column with a space right before it pins the start exactly. Either
        // check alone would also pass for a description that begins further left or has a gap
        // inside it.
        EXPECT_NE(lines[i][col], QLatin1Char(' '));
        EXPECT_EQ(lines[i][col - 1], QLatin1Char(' '));
    }
    EXPECT_EQ(lines[0], "Ctrl+Space   Play / Pause (starts next singer if nothing is loaded)");
    EXPECT_EQ(lines[14], "Esc          Stop sound effects / memes");
}
}  // namespace VELMORA_UNITY_ID
