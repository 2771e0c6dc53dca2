#pragma once
// The host window's texts and decisions as pure functions of plain values:
// Applying settings, theme, shortcuts and launchers (host_logic_settings.cpp).

#include "velmora/base/json.h"

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace velmora::ui::host_logic {

// The top-level keys present in `before` or in `after` whose values differ, compared whole as
// JSON (a key missing on one side holds no value there), in ascending code-point order.
std::vector<std::string> changed_keys(const json::Json& before, const json::Json& after);
// The log line after Save: "settings saved, changed: a, b", or "... changed: nothing".
QString settings_saved_log(const std::vector<std::string>& keys);

// What applying saved settings does, in the order the window runs it.
enum class ApplyStep {
    SingerPosition,    // the rotation's placement policy (always)
    Loudness,          // the loudness filter
    AudioDevices,      // karaoke and effects devices, background music, Vid 1's clip player
    LibraryFolders,    // removed folders, then added ones
    Reparse,           // the file-name pattern changed
    TagRescan,         // tag use or category source changed: scan times reset, full rescan
    PlainAudioOn,      // plain audio rows dropped from the library
    PlainAudioOff,     // full rescan brings them back
    SoundboardVolume,  // the effects player's volume and the pads playing now
    PadLabels,         // soundboard or meme pads changed
    OutputSet,         // which audience screens exist
    Theme,             // theme or text size (it reconfigures the screens and redraws itself)
    ScreenContent,     // the audience screens' content
    RefreshAll,        // something else changed: redraw the panels
    UpdateOutputs,     // the screens' pages (always)
    Songbook,          // publish the songbook
    SavedStatus,       // the closing status line (always)
};
struct ApplyPlan {
    std::vector<ApplyStep> steps;
    // Library folders as exact texts: removed ones in their old order, added ones in their new.
    QStringList removed_folders;
    QStringList added_folders;
    bool has(ApplyStep s) const;
};
// The steps a Save runs, given the settings before the dialog and as saved.
ApplyPlan apply_plan(const json::Json& before, const json::Json& after);
// "Left 1,234 plain audio files out of the karaoke library".
QString plain_audio_status(qint64 removed);
// The status line and the warning box text when the settings file could not be written.
QString settings_unsaved_status();
QString settings_unsaved_warning();
// The same when the disk holding the settings (`folder`) is full.
QString settings_disk_full_status();
QString settings_disk_full_warning(const QString& folder);

// The Hotkeys box's text.
QString hotkeys_text();

}  // namespace velmora::ui::host_logic
