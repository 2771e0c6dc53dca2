#pragma once
// The host window's menu bar and shortcuts: the five menus, the View menu's layout lock, the Video
// menu's display-scaling switch, and the keys bound application-wide (transport, volume, key and
// sync, the pads). An entry or key that another concern answers is a named command (HostCommand):
// the menus make its entries and keys, and the window connects each command to its answer in one
// table (MainWindow::command_table()). The menus themselves answer what needs only the context and
// the named widgets, and the three concerns they are built over: the layout (its docks, lock and
// reset), the music control (whether this build has background music) and the soundboard (the
// pads and Escape). The host window makes it once its blocks are built; the entries and shortcuts
// are children of the window.
//
// GUI thread only.

#include "velmora/ui/main_window/host_context.h"
#include "velmora/ui/main_window/host_widgets.h"

#include <QList>
#include <QString>

#include <array>
#include <cstddef>
#include <functional>

class QAction;
class QMenu;
class QShortcut;

namespace velmora::ui {

class MusicControl;
class Soundboard;
class WindowLayout;

// What the host asks for by a menu entry or a key that a concern other than the menus answers.
// Each has its entries, its key or both; the window's command table gives each its answer.
enum class HostCommand : int {
    // Show menu
    NewNight,
    UndoLastSong,
    BringBackRotation,
    NightRecap,
    SavedSingers,
    SingerCleaner,
    RequestsInbox,
    ConnectGoogleForm,
    PhoneRequests,
    SongMakerJobs,
    StudioConnect,
    ImportHistory,
    ImportRenameList,
    BackUpNow,
    RestoreBackup,
    ExportHistoryCsv,
    ChooseBackupFolder,
    OpenBackupsFolder,
    // "Background Music (beta)..." and Ctrl+B, with background music in the build
    OpenBgm,
    // "Settings..." and the Library menu's "Library Folders && Settings..."
    Settings,
    // Library menu
    ExportSongbook,
    HealthCheck,
    SongsWeDidntHave,
    LogWanted,
    MakeSong,
    OnlineSongbook,
    // Video menu
    PlaceOutputs,
    FullscreenOutput,
    ResetOutputWindows,
    // Help menu
    Welcome,
    Tour,
    VideoTutorials,
    PosterMaker,
    RequestSlips,
    Feedback,
    CheckForUpdates,
    Hotkeys,
    About,
    // Keys
    PlayPause,
    Stop,
    StopAll,
    Restart,
    Mute,
    SingerDisplay,
    NextSinger,
    OpenEq,
    FindSong,
    KeyUp,
    KeyDown,
    SyncEarlier,
    SyncLater,
    VolumeUp,
    VolumeDown,
    // Not a command: the number of commands. A command goes above it, so the count, the command
    // table's check and the menus' tables take it in.
    Count,
};
// The number of commands; the command table has one row for each.
inline constexpr int HOST_COMMAND_COUNT = static_cast<int>(HostCommand::Count);

// Whether a command table has exactly one row with an answer for every command: what the window's
// command table is checked by when it compiles. A table of HOST_COMMAND_COUNT rows that misses a
// command has a row left empty (no answer) and fails.
template <typename Rows>
constexpr bool each_command_once(const Rows& rows) {
    std::array<int, HOST_COMMAND_COUNT> seen{};
    for (const auto& row : rows) {
        if (!row.answer || !row.name || !*row.name) return false;
        const int i = static_cast<int>(row.command);
        if (i < 0 || i >= HOST_COMMAND_COUNT) return false;
        ++seen[static_cast<std::size_t>(i)];
    }
    for (int n : seen)
        if (n != 1) return false;
    return true;
}

class HostMenus {
public:
    // What the menus and shortcuts use of the host window. The references name the window's own
    // objects and concerns, which outlive the menus.
    struct Host {
        // The show's objects, the window, the status line, the guard and the notices.
        HostContext& ctx;
        // Its widget: the Video menu's scaling entry (made by the window's build, placed and
        // answered here; the View menu's lock entry is the layout's, which places it).
        const MenuWidgets& ui;
        // The concerns the menus are built over, made before them: the docks the View menu lists,
        // the lock and the reset; whether the build has background music; the
        // pads the function keys play and the effects Escape stops.
        WindowLayout& layout;
        MusicControl& music;
        Soundboard& soundboard;
    };

    explicit HostMenus(Host host);

    // The five menus, built once.
    void build_menu();
    // The application-wide keys, built once after the section tabs.
    void build_shortcuts();
    // The Video menu's display-scaling switch: written at once, in force from the next start.
    void toggle_dpi(bool on);

    // Runs `answer` for every entry and key of `command`, all through the window's guard under
    // `name` (the same report whichever way the command came); the window connects each command
    // once, right after the menus are built.
    void answer(HostCommand command, const char* name, const std::function<void()>& answer);
    // The command's first menu entry and its key (null when it has none, or before the menus and
    // the shortcuts are built).
    QAction* entry(HostCommand command) const;
    QShortcut* key(HostCommand command) const { return _keys[_index(command)]; }

private:
    // The place of `command` in the tables below; throws ValueError for HostCommand::Count or a
    // value past it, so no entry or key lands outside them.
    static std::size_t _index(HostCommand command);
    // Adds the entry `text` of `command` to `menu`.
    QAction* _add(QMenu* menu, const QString& text, HostCommand command);

    Host _host;
    // Each command's menu entries and key (null: none), by command.
    std::array<QList<QAction*>, HOST_COMMAND_COUNT> _entries;
    std::array<QShortcut*, HOST_COMMAND_COUNT> _keys{};
};

}  // namespace velmora::ui
