// The window's command table: what answers each entry and key of the menus (menus.h) that a
// concern other than the menus answers, connected once the menus are built.

#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/audience_screens.h"
#include "velmora/ui/main_window/history_imports.h"
#include "velmora/ui/main_window/menus.h"
#include "velmora/ui/main_window/night_admin.h"
#include "velmora/ui/main_window/phone_requests_host.h"
#include "velmora/ui/main_window/section_tabs.h"
#include "velmora/ui/main_window/settings_apply.h"
#include "velmora/ui/main_window/sheet_requests.h"
#include "velmora/ui/main_window/show_backups.h"
#include "velmora/ui/main_window/song_controls.h"
#include "velmora/ui/main_window/song_maker_link.h"
#include "velmora/ui/main_window/songbook_export.h"
#include "velmora/ui/main_window/transport.h"
#include "velmora/ui/main_window/update_offers.h"
#include "velmora/ui/main_window/window_launchers.h"

#include <QLineEdit>

#include <array>

namespace velmora::ui {

namespace {

// Whether every command has exactly one row, with an answer.
template <typename Rows>
constexpr bool each_command_once(const Rows& rows) {
    std::array<int, HOST_COMMAND_COUNT> seen{};
    for (const auto& row : rows) {
        if (!row.answer) return false;
        ++seen[static_cast<int>(row.command)];
    }
    for (int n : seen)
        if (n != 1) return false;
    return true;
}

}  // namespace

std::span<const MainWindow::CommandRow> MainWindow::command_table() {
    using C = HostCommand;
    using W = MainWindow;
    static constexpr std::array<CommandRow, HOST_COMMAND_COUNT> rows{{
        // Show menu
        {C::NewNight, nullptr, [](W& w) { w._night->on_new_night(); }},
        {C::UndoLastSong, nullptr, [](W& w) { w._night->on_undo_last(); }},
        {C::BringBackRotation, nullptr, [](W& w) { w._night->on_bring_back_rotation(); }},
        {C::NightRecap, nullptr, [](W& w) { w._night->on_night_recap(); }},
        {C::SavedSingers, nullptr, [](W& w) { w._launchers->open_singers_dialog(); }},
        {C::SingerCleaner, nullptr, [](W& w) { w._launchers->open_singer_cleaner(); }},
        {C::RequestsInbox, nullptr, [](W& w) { w._sheet_requests->open_requests(); }},
        {C::ConnectGoogleForm, nullptr, [](W& w) { w._sheet_requests->setup_requests(); }},
        {C::PhoneRequests, nullptr, [](W& w) { w._phone->open_live_settings(); }},
        {C::SongMakerJobs, nullptr, [](W& w) { w._maker->open_song_maker_jobs(); }},
        {C::StudioConnect, nullptr, [](W& w) { w._maker->open_studio_connect(); }},
        {C::ImportHistory, nullptr, [](W& w) { w._imports->import_karma(); }},
        {C::ImportRenameList, nullptr, [](W& w) { w._imports->import_rename_list(); }},
        {C::BackUpNow, nullptr, [](W& w) { w._backups->backup_now(); }},
        {C::RestoreBackup, nullptr, [](W& w) { w._backups->restore_backup(); }},
        {C::ExportHistoryCsv, nullptr, [](W& w) { w._backups->export_history_csv(); }},
        {C::ChooseBackupFolder, nullptr, [](W& w) { w._backups->choose_backup_folder(); }},
        // The folder is asked for when the entry is used, so a folder chosen later is the one opened.
        {C::OpenBackupsFolder, nullptr, [](W& w) { w._ctx.open_path(w._backups->_backup_dir()); }},
        {C::OpenBgm, "open_bgm", [](W& w) { w._sections->open_bgm(); }},
        {C::Settings, nullptr, [](W& w) { w._settings_apply->open_settings(QString()); }},
        // Library menu
        {C::ExportSongbook, nullptr, [](W& w) { w._songbook_export->export_songbook(); }},
        {C::HealthCheck, nullptr, [](W& w) { w._launchers->open_health_check(); }},
        {C::SongsWeDidntHave, nullptr, [](W& w) { w._launchers->open_wanted(); }},
        {C::LogWanted, nullptr, [](W& w) { w._launchers->log_wanted(); }},
        {C::MakeSong, nullptr, [](W& w) { w._maker->open_song_maker(); }},
        {C::OnlineSongbook, nullptr, [](W& w) { w._settings_apply->open_settings(QStringLiteral("Songbook")); }},
        // Video menu
        {C::PlaceOutputs, nullptr, [](W& w) { w._screens->place_outputs(); }},
        {C::FullscreenOutput, "fullscreen_output_here", [](W& w) { w._screens->fullscreen_output_here(); }},
        {C::ResetOutputWindows, "reset_output_windows", [](W& w) { w._screens->reset_output_windows(); }},
        // Help menu
        {C::Welcome, nullptr, [](W& w) { w._launchers->open_welcome(); }},
        {C::Tour, nullptr, [](W& w) { w._launchers->open_tour(); }},
        {C::VideoTutorials, nullptr, [](W& w) { w._launchers->open_video_tutorials(); }},
        {C::PosterMaker, nullptr, [](W& w) { w._launchers->_open_free_tool(QStringLiteral("poster.html")); }},
        {C::RequestSlips, nullptr, [](W& w) { w._launchers->_open_free_tool(QStringLiteral("slips.html")); }},
        {C::Feedback, "open_feedback", [](W& w) { w._launchers->open_feedback(); }},
        {C::CheckForUpdates, nullptr, [](W& w) { w._updates->check_for_updates(true); }},
        {C::Hotkeys, nullptr, [](W& w) { w._launchers->show_hotkeys(); }},
        {C::About, nullptr, [](W& w) { w._launchers->show_about(); }},
        // Keys
        {C::PlayPause, "on_play_pause", [](W& w) { w._transport->on_play_pause(); }},
        {C::Stop, nullptr, [](W& w) { w._transport->on_stop(); }},
        {C::StopAll, "on_stop_all", [](W& w) { w._transport->on_stop_all(); }},
        {C::Restart, "on_restart", [](W& w) { w._transport->on_restart(); }},
        {C::Mute, "toggle_mute", [](W& w) { w._song_controls->toggle_mute(); }},
        {C::SingerDisplay, "toggle_display", [](W& w) { w._screens->toggle_display(); }},
        {C::NextSinger, "on_next_singer", [](W& w) { w._transport->on_next_singer(); }},
        {C::OpenEq, nullptr, [](W& w) { w._song_controls->open_eq(); }},
        {C::FindSong, nullptr,
         [](W& w) {
             w._sections->_show_section(0);
             w._ui.search->setFocus();
             w._ui.search->selectAll();
         }},
        {C::KeyUp, nullptr, [](W& w) { w._song_controls->adjust_live_key(1); }},
        {C::KeyDown, nullptr, [](W& w) { w._song_controls->adjust_live_key(-1); }},
        {C::SyncEarlier, nullptr, [](W& w) { w._song_controls->adjust_sync(-25); }},
        {C::SyncLater, nullptr, [](W& w) { w._song_controls->adjust_sync(25); }},
    }};
    static_assert(each_command_once(rows), "every command of the menus has exactly one row with an answer");
    return rows;
}

}  // namespace velmora::ui
