// The menu bar: five menus whose entries call the window's own commands, and the Video menu's
// display-scaling switch.

#include "velmora/ui/main_window/main_window.h"

#include "velmora/base/threads.h"
#include "velmora/config/paths.h"
#include "velmora/config/settings.h"
#include "velmora/library/manager.h"
#include "velmora/ui/audience/output_window.h"
#include "velmora/ui/main_window/audience_screens.h"
#include "velmora/ui/main_window/history_imports.h"
#include "velmora/ui/main_window/host_logic_live.h"
#include "velmora/ui/main_window/host_logic_audience_windows.h"
#include "velmora/ui/main_window/music_control.h"
#include "velmora/ui/main_window/night_admin.h"
#include "velmora/ui/main_window/phone_requests_host.h"
#include "velmora/ui/main_window/show_backups.h"
#include "velmora/ui/main_window/sheet_requests.h"
#include "velmora/ui/main_window/song_maker_link.h"
#include "velmora/ui/main_window/songbook_export.h"
#include "velmora/ui/main_window/update_offers.h"
#include "velmora/ui/main_window/window_launchers.h"
#include "velmora/ui/main_window/window_layout.h"

#include <QAction>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

namespace velmora::ui {

// The five menus, built once. The only keys bound here are Ctrl+I and Ctrl+, (the window's other
// keys are application-wide shortcuts, so no key is bound twice).
void MainWindow::_build_menu() {
    QMenuBar* bar = menuBar();
    const auto add = [this](QMenu* m, const QString& text, std::function<void()> fn) {
        QAction* a = m->addAction(text);
        // An error that escapes a handler is logged; it never leaves the event loop.
        connect(a, &QAction::triggered, this, [fn = std::move(fn)] { threads::run_guarded(fn); });
        return a;
    };

    QMenu* show = bar->addMenu(QStringLiteral("&Show"));
    add(show, QStringLiteral("New Night (clear rotation && queues)..."), [this] { night_admin().on_new_night(); });
    add(show, QStringLiteral("Put Last Song Back in Queue (undo)"), [this] { night_admin().on_undo_last(); });
    add(show, QStringLiteral("Bring Back Last Rotation (undo New Night)"),
        [this] { night_admin().on_bring_back_rotation(); });
    add(show, QStringLiteral("📸 Night Recap (picture for Facebook)..."), [this] { night_admin().on_night_recap(); });
    show->addSeparator();
    add(show, QStringLiteral("Saved Singers..."), [this] { launchers().open_singers_dialog(); });
    add(show, QStringLiteral("🧹 Singer Cleaner (merge look-alikes, fix capitals)..."), [this] { launchers().open_singer_cleaner(); });
    add(show, QStringLiteral("📥 Requests Inbox (Google Form)..."), [this] { sheet_requests().open_requests(); })
        ->setShortcut(QKeySequence(QStringLiteral("Ctrl+I")));
    add(show, QStringLiteral("Connect Google Form..."), [this] { setup_requests(); });
    add(show, QStringLiteral("📱 Phone Requests (beta)..."), [this] { _phone->open_live_settings(); });
    _maker->songmaker_actions().clear();
    _maker->songmaker_actions()
        << add(show, QStringLiteral("🎵 Song Maker Jobs (beta)..."), [this] { _maker->open_song_maker_jobs(); });
    add(show, QStringLiteral("🔗 Connect to Velmora Studio..."), [this] { _maker->open_studio_connect(); });
    add(show, QStringLiteral("Import Singer History..."), [this] { history_imports().import_karma(); });
    add(show, QStringLiteral("Import Rename List (from Velmora Library)..."),
        [this] { history_imports().import_rename_list(); });
    QMenu* backups = show->addMenu(QStringLiteral("💾 Backups (singers && history)"));
    add(backups, QStringLiteral("Back Up Now"), [this] { show_backups().backup_now(); });
    add(backups, QStringLiteral("Restore From Backup..."), [this] { show_backups().restore_backup(); });
    add(backups, QStringLiteral("Export Singer History (CSV)..."), [this] { show_backups().export_history_csv(); });
    backups->addSeparator();
    add(backups, QStringLiteral("Choose Backup Folder (USB, OneDrive...)..."),
        [this] { show_backups().choose_backup_folder(); });
    // The folder is asked for when the entry is used, so a folder chosen later is the one opened.
    add(backups, QStringLiteral("Open Backups Folder"), [this] { _open_path(show_backups()._backup_dir()); });
    if (_music->enabled())
        add(show, QStringLiteral("🎵 Background Music (beta)..."), safe_slot("open_bgm", [this] { _music->open(); }));
    show->addSeparator();
    add(show, QStringLiteral("Settings..."), [this] { open_settings(); })
        ->setShortcut(QKeySequence(QStringLiteral("Ctrl+,")));
    show->addSeparator();
    add(show, QStringLiteral("Exit"), [this] { close(); });

    QMenu* lib = bar->addMenu(QStringLiteral("&Library"));
    add(lib, QStringLiteral("Library Folders && Settings..."), [this] { open_settings(); });
    add(lib, QStringLiteral("Rescan All Folders Now"), [this] { library.rescan_all(); });
    add(lib, QStringLiteral("Export Song Book (CSV)..."), [this] { _songbook_export->export_songbook(); });
    lib->addSeparator();
    add(lib, QStringLiteral("🩺 Library Health Check..."), [this] { launchers().open_health_check(); });
    add(lib, QStringLiteral("📝 Songs We Didn't Have..."), [this] { launchers().open_wanted(); });
    add(lib, QStringLiteral("Log a Song We Didn't Have..."), [this] { launchers().log_wanted(); });
    _maker->songmaker_actions()
        << add(lib, QStringLiteral("🎵 Make a Song We Don't Have (beta)..."), [this] { _maker->open_song_maker(); });
    _maker->refresh_songmaker_menu();
    add(lib, QStringLiteral("📖 Online Songbook (for singers' phones)..."),
        [this] { open_settings(QStringLiteral("Songbook")); });

    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    _ui.act_lock = new QAction(QStringLiteral("Lock Layout (no accidental dragging)"), this);
    _ui.act_lock->setCheckable(true);
    connect(_ui.act_lock, &QAction::toggled, this, [this](bool on) { _layout->set_layout_locked(on); });
    view->addAction(_ui.act_lock);
    add(view, QStringLiteral("Reset Layout"), [this] { _layout->reset_layout(); });
    view->addSeparator();
    for (const char* key : {"controls", "rotation", "preview", "queue", "waveform", "soundboard"})
        if (QDockWidget* dock = _layout->docks().value(QString::fromLatin1(key)))
            view->addAction(dock->toggleViewAction());

    QMenu* video = bar->addMenu(QStringLiteral("&Video"));
    add(video, QStringLiteral("Re-place Video Outputs on Monitors"), [this] { _screens->place_outputs(); });
    add(video, QStringLiteral("Show Vid 1 Window (for checking)"), [this] {
        if (OutputWindow* vid1 = _screens->outputs().value(0)) vid1->set_live(true);
    });
    add(video, QStringLiteral("🖵 Singer Screen Full Screen (hide its title bar)"), safe_slot("fullscreen_output_here", [this] { _screens->fullscreen_output_here(); }));
    add(video, QStringLiteral("🖥 Reset Singer Screen Position"), safe_slot("reset_output_windows", [this] { _screens->reset_output_windows(); }));
    video->addSeparator();
    _ui.act_dpi = new QAction(QStringLiteral("Fix Clicks Not Lining Up With Buttons (screens set to 125% or 150%)"), this);
    _ui.act_dpi->setCheckable(true);
    // Set before the signal is connected: building the menu never runs the handler.
    _ui.act_dpi->setChecked(json::truthy(settings[std::string("dpi_whole_steps")]));
    connect(_ui.act_dpi, &QAction::toggled, this, [this](bool on) { _toggle_dpi(on); });
    video->addAction(_ui.act_dpi);

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    QMenu* guides = help->addMenu(QStringLiteral("🚀 Getting Started"));
    add(guides, QStringLiteral("Welcome Screen..."), [this] { launchers().open_welcome(); });
    add(guides, QStringLiteral("Hands-on Tour"), [this] { launchers().open_tour(); });
    add(guides, QStringLiteral("Video Tutorials..."), [this] { launchers().open_video_tutorials(); });
    QMenu* tools = help->addMenu(QStringLiteral("🎁 Free KJ Tools"));
    add(tools, QStringLiteral("Karaoke Schedule Poster Maker..."), [this] { launchers()._open_free_tool(QStringLiteral("poster.html")); });
    add(tools, QStringLiteral("Printable Request Slips..."), [this] { launchers()._open_free_tool(QStringLiteral("slips.html")); });
    help->addSeparator();
    add(help, QStringLiteral("💬 Send Feedback / Suggestion..."), safe_slot("open_feedback", [this] { launchers().open_feedback(); }));
    add(help, QStringLiteral("Check for Updates..."), [this] { updates().check_for_updates(true); });
    help->addSeparator();
    add(help, QStringLiteral("Hotkeys..."), [this] { launchers().show_hotkeys(); });
    add(help, QStringLiteral("Open Log Folder"), [this] { _open_path(config::LOG_DIR()); });
    add(help, QStringLiteral("About"), [this] { launchers().show_about(); });
}

// The scaling mode is chosen while the program starts, before its first window, so the change
// is written at once and takes effect with the next start.
void MainWindow::_toggle_dpi(bool on) {
    settings.set("dpi_whole_steps", on);
    settings.save_async();
    QMessageBox::information(this, host_logic::dpi_title(), host_logic::dpi_message(on));
}

}  // namespace velmora::ui
