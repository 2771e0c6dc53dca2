// The window's command table: what answers each entry and key of the menus (menus.h) that a
// concern other than the menus answers, connected once the menus are built.

#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/frame/audience_screens.h"
#include "velmora/ui/main_window/admin/history_imports.h"
#include "velmora/ui/main_window/frame/menus.h"
#include "velmora/ui/main_window/admin/night_admin.h"
#include "velmora/ui/main_window/admin/phone_requests_host.h"
#include "velmora/ui/main_window/frame/section_tabs.h"
#include "velmora/ui/main_window/admin/settings_apply.h"
#include "velmora/ui/main_window/admin/sheet_requests.h"
#include "velmora/ui/main_window/admin/show_backups.h"
#include "velmora/ui/main_window/show/song_controls.h"
#include "velmora/ui/main_window/admin/song_maker_link.h"
#include "velmora/ui/main_window/admin/songbook_export.h"
#include "velmora/ui/main_window/show/library_panel.h"
#include "velmora/ui/main_window/show/transport.h"
#include "velmora/ui/update/update_offers.h"
#include "velmora/ui/main_window/admin/window_launchers.h"


#include <array>

namespace velmora::ui {

// Gives each menu entry and shortcut key its answer: a row holds the command, a text name and a
// function that takes the window and calls the part that does the work. The table belongs to no
// one window; whoever runs a row passes the window in, and the row goes through its members, such
// as _night, _backups or _transport, so these must exist before a row is run. Commands that differ
// only by an amount share a method: volume up and down both call step_volume, with 5 and -5.
std::span<const MainWindow::CommandRow> MainWindow::command_table() {
    using C = HostCommand;
    using W = MainWindow;
    // The functions capture nothing, which lets the whole table be a compile-time constant;
    // whatever a row needs must come from the window it is given. The second field is no key,
    // because names repeat: "open_settings" stands in two rows, once with no tab and once with
    // "Songbook", and "adjust_live_key" serves both directions. Tell rows apart by their command.
    // The name needn't match the method either, as "volume_up" calls step_volume, so renaming a
    // method here leaves the text as it is.
    static constexpr std::array<CommandRow, HOST_COMMAND_COUNT> rows{{
        // Show menu
        {C::NewNight, "on_new_night", [](W& w) { w._night->on_new_night(); }},
        {C::UndoLastSong, "on_undo_last", [](W& w) { w._night->on_undo_last(); }},
        {C::BringBackRotation, "on_bring_back_rotation", [](W& w) { w._night->on_bring_back_rotation(); }},
        {C::NightRecap, "on_night_recap", [](W& w) { w._night->on_night_recap(); }},
        {C::SavedSingers, "open_singers_dialog", [](W& w) { w._launchers->open_singers_dialog(); }},
        {C::SingerCleaner, "open_singer_cleaner", [](W& w) { w._launchers->open_singer_cleaner(); }},
        {C::RequestsInbox, "open_requests", [](W& w) { w._sheet_requests->open_requests(); }},
        {C::ConnectGoogleForm, "setup_requests", [](W& w) { w._sheet_requests->setup_requests(); }},
        {C::PhoneRequests, "open_live_settings", [](W& w) { w._phone->open_live_settings(); }},
        {C::SongMakerJobs, "open_song_maker_jobs", [](W& w) { w._maker->open_song_maker_jobs(); }},
        {C::StudioConnect, "open_studio_connect", [](W& w) { w._maker->open_studio_connect(); }},
        {C::ImportHistory, "import_karma", [](W& w) { w._imports->import_karma(); }},
        {C::ImportRenameList, "import_rename_list", [](W& w) { w._imports->import_rename_list(); }},
        {C::BackUpNow, "backup_now", [](W& w) { w._backups->backup_now(); }},
        {C::RestoreBackup, "restore_backup", [](W& w) { w._backups->restore_backup(); }},
        {C::ExportHistoryCsv, "export_history_csv", [](W& w) { w._backups->export_history_csv(); }},
        {C::ChooseBackupFolder, "choose_backup_folder", [](W& w) { w._backups->choose_backup_folder(); }},
        // The folder is asked for when the entry is used, so a folder chosen later is the one opened.
        {C::OpenBackupsFolder, "open_backups_folder", [](W& w) { w._ctx.open_path(w._backups->backup_dir()); }},
        {C::OpenBgm, "open_bgm", [](W& w) { w._sections->open_bgm(); }},
        {C::Settings, "open_settings", [](W& w) { w._settings_apply->open_settings(QString()); }},
        // Library menu
        {C::ExportSongbook, "export_songbook", [](W& w) { w._songbook_export->export_songbook(); }},
        {C::HealthCheck, "open_health_check", [](W& w) { w._launchers->open_health_check(); }},
        {C::SongsWeDidntHave, "open_wanted", [](W& w) { w._launchers->open_wanted(); }},
        {C::LogWanted, "log_wanted", [](W& w) { w._launchers->log_wanted(); }},
        {C::MakeSong, "open_song_maker", [](W& w) { w._maker->open_song_maker(); }},
        {C::OnlineSongbook, "open_settings", [](W& w) { w._settings_apply->open_settings(QStringLiteral("Songbook")); }},
        // Video menu
        {C::PlaceOutputs, "place_outputs", [](W& w) { w._screens->place_outputs(); }},
        {C::FullscreenOutput, "fullscreen_output_here", [](W& w) { w._screens->fullscreen_output_here(); }},
        {C::ResetOutputWindows, "reset_output_windows", [](W& w) { w._screens->reset_output_windows(); }},
        // Help menu
        {C::Welcome, "open_welcome", [](W& w) { w._launchers->open_welcome(); }},
        {C::Tour, "open_tour", [](W& w) { w._launchers->open_tour(); }},
        {C::VideoTutorials, "open_video_tutorials", [](W& w) { w._launchers->open_video_tutorials(); }},
        {C::PosterMaker, "_open_free_tool", [](W& w) { w._launchers->open_free_tool(QStringLiteral("poster.html")); }},
        {C::RequestSlips, "_open_free_tool", [](W& w) { w._launchers->open_free_tool(QStringLiteral("slips.html")); }},
        {C::Feedback, "open_feedback", [](W& w) { w._launchers->open_feedback(); }},
        {C::CheckForUpdates, "check_for_updates", [](W& w) { w._updates->check_for_updates(true); }},
        {C::Hotkeys, "show_hotkeys", [](W& w) { w._launchers->show_hotkeys(); }},
        {C::About, "show_about", [](W& w) { w._launchers->show_about(); }},
        // Keys
        {C::PlayPause, "on_play_pause", [](W& w) { w._transport->on_play_pause(); }},
        {C::Stop, "on_stop", [](W& w) { w._transport->on_stop(); }},
        {C::StopAll, "on_stop_all", [](W& w) { w._transport->on_stop_all(); }},
        {C::Restart, "on_restart", [](W& w) { w._transport->on_restart(); }},
        {C::Mute, "toggle_mute", [](W& w) { w._song_controls->toggle_mute(); }},
        {C::VolumeUp, "volume_up", [](W& w) { w._song_controls->step_volume(5); }},
        {C::VolumeDown, "volume_down", [](W& w) { w._song_controls->step_volume(-5); }},
        {C::SingerDisplay, "toggle_display", [](W& w) { w._screens->toggle_display(); }},
        {C::NextSinger, "on_next_singer", [](W& w) { w._transport->on_next_singer(); }},
        {C::OpenEq, "open_eq", [](W& w) { w._song_controls->open_eq(); }},
        {C::FindSong, "find_song",
         [](W& w) {
             // The order matters: the section is brought to the front first, so that the search
             // field is on screen when it is given the keyboard focus and the host can type
             // straight away.
             w._sections->show_section(0);
             w._library_panel->focus_search();
         }},
        {C::KeyUp, "adjust_live_key", [](W& w) { w._song_controls->adjust_live_key(1); }},
        {C::KeyDown, "adjust_live_key", [](W& w) { w._song_controls->adjust_live_key(-1); }},
        {C::SyncEarlier, "adjust_sync", [](W& w) { w._song_controls->adjust_sync(-25); }},
        {C::SyncLater, "adjust_sync", [](W& w) { w._song_controls->adjust_sync(25); }},
    }};
    // The array has room for exactly HOST_COMMAND_COUNT rows. One too many doesn't compile by
    // itself, but one too few would only leave an empty row at the end, and a command entered
    // twice would leave another without an answer. This check stops the build in those cases, so a
    // new command has to come with its row here.
    static_assert(each_command_once(rows), "every command of the menus has exactly one row with a name and an answer");
    // The span only points at the rows and doesn't own them. It stays valid after the return
    // because the array is static; as a plain local it would be gone by then. Every call hands out
    // the same read-only rows.
    return rows;
}

}  // namespace velmora::ui
