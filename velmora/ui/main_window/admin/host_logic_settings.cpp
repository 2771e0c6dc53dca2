// What a Save of the Settings dialog changes and which parts of the running show hear of it;
// the Hotkeys box's text.

#include "velmora/ui/main_window/host_logic_audience_windows.h"
#include "velmora/ui/main_window/admin/host_logic_settings.h"

#include "velmora/base/text.h"
#include "velmora/config/setting_rows.h"
#include "velmora/songbook/publisher.h"

#include <algorithm>
#include <set>

namespace velmora::ui::host_logic {

namespace {

// Compares the settings from before the dialog with those it returned, and turns the difference
// into an ordered list of steps for the running show. changed_keys supplies the difference:
// SettingsApply stores just those keys and logs them, and apply_plan maps them to steps.
// SettingsApply then runs the steps in list order, so the order of the pushes is behaviour, not
// style. The remaining functions word the outcome of the save and the hotkey list.
bool differs(const json::Json& before, const json::Json& after, const std::string& key) {
    // Anything but a JSON object counts as holding no keys.
    const bool had = before.is_object() && before.contains(key);
    const bool has = after.is_object() && after.contains(key);
    // Presence is compared first, so the values are read only when both sides hold the key. A key
    // holding null therefore still differs from a missing one.
    return had != has || (has && before[key] != after[key]);
}

// Searching backwards from position 0 can match only at the very start, so the rest of the key is
// not scanned.
bool starts_with(const std::string& key, const char* prefix) { return key.rfind(prefix, 0) == 0; }

bool is_screen_content(const std::string& key) {
    // Membership goes by name alone: a new setting whose key begins this way gets ScreenContent
    // instead of RefreshAll. "tip" and "marquee" have no underscore, so they match more widely
    // than the other two.
    return starts_with(key, "break_") || starts_with(key, "qr_") || starts_with(key, "tip") ||
           starts_with(key, "marquee");
}

}  // namespace

std::vector<std::string> changed_keys(const json::Json& before, const json::Json& after) {
    std::set<std::string> keys;  // std::string orders by byte, which is code-point order in UTF-8
    // Both sides are walked because a removed key exists only in `before`, and SettingsApply must
    // erase it from the store. From {a:1, b:2} and {b:2, c:3} the set holds a, b, c and the result
    // is a, c.
    for (const json::Json* side : {&before, &after})
        if (side->is_object())
            for (auto it = side->begin(); it != side->end(); ++it) keys.insert(it.key());
    std::vector<std::string> out;
    for (const std::string& k : keys)
        if (differs(before, after, k)) out.push_back(k);
    return out;
}

QString settings_saved_log(const std::vector<std::string>& keys) {
    QStringList names;
    for (const std::string& k : keys) names << QString::fromStdString(k);
    return QStringLiteral("settings saved, changed: ") +
           (names.isEmpty() ? QStringLiteral("nothing") : names.join(QStringLiteral(", ")));
}

bool ApplyPlan::has(ApplyStep s) const { return std::find(steps.begin(), steps.end(), s) != steps.end(); }

ApplyPlan apply_plan(const json::Json& before, const json::Json& after) {
    const std::vector<std::string> keys = changed_keys(before, after);
    const std::set<std::string> changed(keys.begin(), keys.end());
    const auto is_changed = [&](const config::SettingRow& row) { return changed.count(config::key_of(row)) > 0; };
    using namespace config::setting;
    ApplyPlan plan;
    auto& steps = plan.steps;

    // Pushed without a condition, like UpdateOutputs and SavedStatus, so a Save that changes
    // nothing still yields these steps.
    steps.push_back(ApplyStep::SingerPosition);
    if (is_changed(&LoudnessMode)) steps.push_back(ApplyStep::Loudness);
    if (is_changed(&AudioDevice) || is_changed(&SfxDevice)) steps.push_back(ApplyStep::AudioDevices);

    const QStringList old_folders = config::read_in(before, LibraryFolders);
    const QStringList new_folders = config::read_in(after, LibraryFolders);
    // The second test keeps a folder listed twice from being removed twice. Old A, B, B against
    // new B, C gives removed A and added C. Texts are compared exactly, so a path respelled in
    // another case counts as one removal and one addition.
    for (const QString& f : old_folders)
        if (!new_folders.contains(f) && !plan.removed_folders.contains(f)) plan.removed_folders << f;
    for (const QString& f : new_folders)
        if (!old_folders.contains(f) && !plan.added_folders.contains(f)) plan.added_folders << f;
    // A mere reordering fills neither list and adds no step here, though the changed key still
    // counts further down.
    if (!plan.removed_folders.isEmpty() || !plan.added_folders.isEmpty()) steps.push_back(ApplyStep::LibraryFolders);

    if (is_changed(&FilenamePattern)) steps.push_back(ApplyStep::Reparse);
    if (is_changed(&PreferTags) || is_changed(&CategorySource)) steps.push_back(ApplyStep::TagRescan);

    // The two values are read, not just the key checked, because the direction picks the step:
    // switching on drops rows, switching off rescans.
    const bool plain_before = config::read_in(before, SkipPlainAudio);
    const bool plain_after = config::read_in(after, SkipPlainAudio);
    if (plain_before != plain_after) steps.push_back(plain_after ? ApplyStep::PlainAudioOn : ApplyStep::PlainAudioOff);

    if (is_changed(&SoundboardVolume)) steps.push_back(ApplyStep::SoundboardVolume);
    if (is_changed(&Memes) || is_changed(&Soundboard)) steps.push_back(ApplyStep::PadLabels);
    // Comes before any ScreenContent step, so the set of screens is brought up to date before
    // content is handed to them.
    if (is_changed(&Outputs)) steps.push_back(ApplyStep::OutputSet);

    // At most one of these three redraws is chosen, the widest first. A new font size together
    // with a changed "qr_" key gives only Theme, since that step reconfigures the screens as well.
    if (is_changed(&FontSize) || is_changed(&Theme)) {
        steps.push_back(ApplyStep::Theme);
    } else if (is_changed(&Outputs) || std::any_of(keys.begin(), keys.end(), is_screen_content)) {
        steps.push_back(ApplyStep::ScreenContent);
    } else if (!keys.empty()) {
        // Reached by any other change, including ones that already have a step of their own, such
        // as the loudness mode.
        steps.push_back(ApplyStep::RefreshAll);
    }

    steps.push_back(ApplyStep::UpdateOutputs);
    if (velmora::songbook::publish_after_settings(before, after)) steps.push_back(ApplyStep::Songbook);
    // Last, so its message is not overwritten by an earlier step's. After the dialog the outcome
    // of the write is not known yet, so this step shows nothing and _settings_save_done reports it
    // later.
    steps.push_back(ApplyStep::SavedStatus);
    return plan;
}

// Shown once the sweep has counted the dropped rows, and held back while a settings save is
// pending so that "Settings saved" does not replace it.
QString plain_audio_status(qint64 removed) {
    return QStringLiteral("Left ") + text::group_thousands(removed) +
           QStringLiteral(" plain audio files out of the karaoke library");
}

QString settings_unsaved_status() {
    return QStringLiteral("Settings are in use, but couldn't be written to disk");
}

QString settings_unsaved_warning() {
    return QStringLiteral(
        "Your changes are in use now, but they couldn't be written to disk, so they will be lost when "
        "Velmora Host closes.\n\nCheck that the settings folder still exists and can be written to, then "
        "open Settings and press Save again.");
}

QString settings_disk_full_status() {
    return QStringLiteral("Settings are in use, but the disk is full, so they weren't saved");
}

// Chosen over the general warning only when the free space could be read and is below the margin;
// the folder tells the host which disk to clear.
QString settings_disk_full_warning(const QString& folder) {
    return QStringLiteral(
               "The disk is full, so your changes to the settings couldn't be saved. They are in use now, but "
               "will be lost when Velmora Host closes.\n\nFree some space on the disk that holds:\n") +
           folder + QStringLiteral("\n\nThen open Settings and press Save again.");
}

// This is display text only and binds no key, so a changed shortcut has to be changed here by hand
// too. The columns are lined up with spaces inside each string.
QString hotkeys_text() {
    static const char* const lines[] = {
        "Ctrl+Space   Play / Pause (starts next singer if nothing is loaded)",
        "Ctrl+S       Stop (between singers: stops the background music)",
        "Ctrl+Shift+S Stop everything (song and background music)",
        "Ctrl+R       Start over",
        "Ctrl+M       Mute",
        "Ctrl+N       Next singer now",
        "Ctrl+D       Singer display on/off",
        "Ctrl+F       Search library",
        "Ctrl+Up/Down  Key up/down (song playing)",
        "Ctrl+[ / ]   Lyric sync earlier/later",
        "Ctrl+Shift+Up/Down  Volume",
        "Ctrl+E       EQ",
        "F1-F9        Soundboard",
        "Shift+F1-F9  Meme videos",
        "Esc          Stop sound effects / memes",
        "",
        "Right-click a soundboard pad to assign a file to it.",
    };
    QStringList out;
    for (const char* line : lines) out << QString::fromUtf8(line);
    return out.join(QLatin1Char('\n'));
}

}  // namespace velmora::ui::host_logic
