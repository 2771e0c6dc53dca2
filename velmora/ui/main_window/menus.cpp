// The menu bar: five menus whose entries call the commands of the window's concerns, the Video
// menu's display-scaling switch, and the window's shortcuts.

#include "velmora/ui/main_window/menus.h"
#include "velmora/config/counts.h"

#include "velmora/base/threads.h"
#include "velmora/config/paths.h"
#include "velmora/config/settings.h"
#include "velmora/library/manager.h"
#include "velmora/ui/audience/output_window.h"
#include "velmora/ui/main_window/audience_screens.h"
#include "velmora/ui/main_window/history_imports.h"
#include "velmora/ui/main_window/host_logic_live.h"
#include "velmora/ui/main_window/host_logic_audience_windows.h"
#include "velmora/ui/main_window/song_controls.h"
#include "velmora/ui/main_window/music_control.h"
#include "velmora/ui/main_window/night_admin.h"
#include "velmora/ui/main_window/phone_requests_host.h"
#include "velmora/ui/main_window/settings_apply.h"
#include "velmora/ui/main_window/song_maker_link.h"
#include "velmora/ui/main_window/transport.h"
#include "velmora/ui/main_window/section_tabs.h"
#include "velmora/ui/main_window/show_backups.h"
#include "velmora/ui/main_window/sheet_requests.h"
#include "velmora/ui/main_window/songbook_export.h"
#include "velmora/ui/main_window/soundboard.h"
#include "velmora/ui/main_window/update_offers.h"
#include "velmora/ui/main_window/window_launchers.h"
#include "velmora/ui/main_window/window_layout.h"
#include "velmora/ui/widgets/stepper.h"

#include <QAction>
#include <QDockWidget>
#include <QKeySequence>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QTabBar>

#include <utility>

namespace velmora::ui {

// Builds the window's menu bar and keyboard shortcuts as small lambdas that forward to the other
// concerns through the references in _host. The commands run later, from the event loop, so values
// such as the backup folder or an output window are looked up at the moment of use. The lambdas
// capture this, while the actions and shortcuts belong to the window, so this object has to live
// as long as they can fire. _build_menu also sets act_lock and act_dpi in the shared widgets, and
// _build_shortcuts searches the window for the section tab bar, which must exist by then.
HostMenus::HostMenus(Host host) : _host(std::move(host)) {}

// Wraps fn without running it: the returned slot passes it to ctx.guarded under name on each
// activation. Only the pointer name is captured, not its text, so it must point to something that
// outlives the slot; the callers here pass string literals.
std::function<void()> HostMenus::_guarded(const char* name, std::function<void()> fn) {
    return [this, name, fn = std::move(fn)] { _host.ctx.guarded(name, fn); };
}

// The five menus, built once. The only keys bound here are Ctrl+I and Ctrl+, (the window's other
// keys are application-wide shortcuts, so no key is bound twice).
void HostMenus::_build_menu() {
    // QMainWindow creates an empty bar on the first menuBar() call and returns the same one
    // afterwards, so running this method a second time would append a second set of menus.
    QMenuBar* bar = _host.ctx.window.menuBar();
    // Adds one entry and returns its action, so the caller can chain a shortcut onto it or collect
    // it in a list. The window is the connection's context object, so the connection ends with the
    // window. An entry made with _guarded passes through two layers: ctx.guarded with its name
    // inside, threads::run_guarded outside.
    const auto add = [this](QMenu* m, const QString& text, std::function<void()> fn) {
        QAction* a = m->addAction(text);
        // An error that escapes a handler is logged; it never leaves the event loop.
        QObject::connect(a, &QAction::triggered, &_host.ctx.window, [fn = std::move(fn)] { threads::run_guarded(fn); });
        return a;
    };

    QMenu* show = bar->addMenu(QStringLiteral("&Show"));
    // In menu texts a single & marks the access key of the next letter, so a visible ampersand is
    // written twice: "rotation && queues" shows as "rotation & queues".
    add(show, QStringLiteral("New Night (clear rotation && queues)..."), [this] { _host.night.on_new_night(); });
    add(show, QStringLiteral("Put Last Song Back in Queue (undo)"), [this] { _host.night.on_undo_last(); });
    add(show, QStringLiteral("Bring Back Last Rotation (undo New Night)"),
        [this] { _host.night.on_bring_back_rotation(); });
    add(show, QStringLiteral("📸 Night Recap (picture for Facebook)..."), [this] { _host.night.on_night_recap(); });
    show->addSeparator();
    add(show, QStringLiteral("Saved Singers..."), [this] { _host.launchers.open_singers_dialog(); });
    add(show, QStringLiteral("🧹 Singer Cleaner (merge look-alikes, fix capitals)..."), [this] { _host.launchers.open_singer_cleaner(); });
    // The key is set on the action itself, whose default context is the active window. Unlike the
    // application-wide keys of _build_shortcuts, it does not fire while another top-level window
    // of the program is active.
    add(show, QStringLiteral("📥 Requests Inbox (Google Form)..."), [this] { _host.sheet_requests.open_requests(); })
        ->setShortcut(QKeySequence(QStringLiteral("Ctrl+I")));
    add(show, QStringLiteral("Connect Google Form..."), [this] { _host.sheet_requests.setup_requests(); });
    add(show, QStringLiteral("📱 Phone Requests (beta)..."), [this] { _host.phone.open_live_settings(); });
    // The list belongs to the maker and is filled from two menus: one entry here in Show, a second
    // later in Library. Clearing first leaves it holding just the actions made by this build.
    _host.maker.songmaker_actions().clear();
    _host.maker.songmaker_actions() << add(show, QStringLiteral("🎵 Song Maker Jobs (beta)..."), [this] { _host.maker.open_song_maker_jobs(); });
    add(show, QStringLiteral("🔗 Connect to Velmora Studio..."), [this] { _host.maker.open_studio_connect(); });
    add(show, QStringLiteral("Import Singer History..."), [this] { _host.imports.import_karma(); });
    add(show, QStringLiteral("Import Rename List (from Velmora Library)..."),
        [this] { _host.imports.import_rename_list(); });
    QMenu* backups = show->addMenu(QStringLiteral("💾 Backups (singers && history)"));
    add(backups, QStringLiteral("Back Up Now"), [this] { _host.backups.backup_now(); });
    add(backups, QStringLiteral("Restore From Backup..."), [this] { _host.backups.restore_backup(); });
    add(backups, QStringLiteral("Export Singer History (CSV)..."), [this] { _host.backups.export_history_csv(); });
    backups->addSeparator();
    add(backups, QStringLiteral("Choose Backup Folder (USB, OneDrive...)..."),
        [this] { _host.backups.choose_backup_folder(); });
    // The folder is asked for when the entry is used, so a folder chosen later is the one opened.
    add(backups, QStringLiteral("Open Backups Folder"), [this] { _host.ctx.open_path(_host.backups._backup_dir()); });
    // Asked once, while the menu is built: switching the music on later does not add the entry to
    // a menu that already exists.
    if (_host.music.enabled())
        add(show, QStringLiteral("🎵 Background Music (beta)..."), _guarded("open_bgm", [this] { _host.sections.open_bgm(); }));
    show->addSeparator();
    add(show, QStringLiteral("Settings..."), [this] { _host.settings_apply.open_settings(QString()); })
        ->setShortcut(QKeySequence(QStringLiteral("Ctrl+,")));
    show->addSeparator();
    // close() sends the window a close event, so leaving through the menu takes the same path as
    // the title bar's close button, including any refusal by the window's close handler.
    add(show, QStringLiteral("Exit"), [this] { _host.ctx.window.close(); });

    QMenu* lib = bar->addMenu(QStringLiteral("&Library"));
    add(lib, QStringLiteral("Library Folders && Settings..."), [this] { _host.settings_apply.open_settings(QString()); });
    add(lib, QStringLiteral("Rescan All Folders Now"), [this] { _host.ctx.library.rescan_all(); });
    add(lib, QStringLiteral("Export Song Book (CSV)..."), [this] { _host.songbook_export.export_songbook(); });
    lib->addSeparator();
    add(lib, QStringLiteral("🩺 Library Health Check..."), [this] { _host.launchers.open_health_check(); });
    add(lib, QStringLiteral("📝 Songs We Didn't Have..."), [this] { _host.launchers.open_wanted(); });
    add(lib, QStringLiteral("Log a Song We Didn't Have..."), [this] { _host.launchers.log_wanted(); });
    _host.maker.songmaker_actions() << add(lib, QStringLiteral("🎵 Make a Song We Don't Have (beta)..."), [this] { _host.maker.open_song_maker(); });
    // Runs after both Song Maker actions are in the list; called any earlier, it would not find
    // the Library entry there.
    _host.maker.refresh_songmaker_menu();
    add(lib, QStringLiteral("📖 Online Songbook (for singers' phones)..."),
        [this] { _host.settings_apply.open_settings(QStringLiteral("Songbook")); });

    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    // Made by hand instead of through add, because it is checkable and has to react to toggled,
    // which carries the new state. The pointer is kept in the shared widgets so that other code
    // can reach the entry.
    _host.ui.act_lock = new QAction(QStringLiteral("Lock Layout (no accidental dragging)"), &_host.ctx.window);
    _host.ui.act_lock->setCheckable(true);
    // toggled also fires when code changes the tick with setChecked, not just on a click, so
    // setting act_lock from elsewhere locks or unlocks the layout too. Setting the state it
    // already has emits nothing.
    QObject::connect(_host.ui.act_lock, &QAction::toggled, &_host.ctx.window,
                     [this](bool on) { _host.layout.set_layout_locked(on); });
    view->addAction(_host.ui.act_lock);
    add(view, QStringLiteral("Reset Layout"), [this] { _host.layout.reset_layout(); });
    view->addSeparator();
    // The entries follow the order of this list, not that of the docks' hash. A key without a dock
    // yields null from value() and is skipped. Each action comes from the dock itself, so its tick
    // follows the dock's visibility however the dock was shown or hidden.
    for (const char* key : {"controls", "rotation", "preview", "queue", "waveform", "soundboard"})
        if (QDockWidget* dock = _host.layout.docks().value(QString::fromLatin1(key)))
            view->addAction(dock->toggleViewAction());

    QMenu* video = bar->addMenu(QStringLiteral("&Video"));
    add(video, QStringLiteral("Re-place Video Outputs on Monitors"), [this] { _host.screens.place_outputs(); });
    add(video, QStringLiteral("Show Vid 1 Window (for checking)"), [this] {
        // The pointer is read when the entry is used and may be null, in which case the click does
        // nothing.
        if (OutputWindow* vid1 = _host.ctx.outputs[0]) vid1->set_live(true);
    });
    add(video, QStringLiteral("🖵 Singer Screen Full Screen (hide its title bar)"), _guarded("fullscreen_output_here", [this] { _host.screens.fullscreen_output_here(); }));
    add(video, QStringLiteral("🖥 Reset Singer Screen Position"), _guarded("reset_output_windows", [this] { _host.screens.reset_output_windows(); }));
    video->addSeparator();
    _host.ui.act_dpi = new QAction(QStringLiteral("Fix Clicks Not Lining Up With Buttons (screens set to 125% or 150%)"),
                                &_host.ctx.window);
    _host.ui.act_dpi->setCheckable(true);
    // Set before the signal is connected: building the menu never runs the handler.
    _host.ui.act_dpi->setChecked(json::truthy(_host.ctx.settings[std::string("dpi_whole_steps")]));
    // From here on any change of the tick, by click or by code, writes the setting and shows the
    // message box.
    QObject::connect(_host.ui.act_dpi, &QAction::toggled, &_host.ctx.window, [this](bool on) { _toggle_dpi(on); });
    video->addAction(_host.ui.act_dpi);

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    QMenu* guides = help->addMenu(QStringLiteral("🚀 Getting Started"));
    add(guides, QStringLiteral("Welcome Screen..."), [this] { _host.launchers.open_welcome(); });
    add(guides, QStringLiteral("Hands-on Tour"), [this] { _host.launchers.open_tour(); });
    add(guides, QStringLiteral("Video Tutorials..."), [this] { _host.launchers.open_video_tutorials(); });
    QMenu* tools = help->addMenu(QStringLiteral("🎁 Free KJ Tools"));
    add(tools, QStringLiteral("Karaoke Schedule Poster Maker..."), [this] { _host.launchers._open_free_tool(QStringLiteral("poster.html")); });
    add(tools, QStringLiteral("Printable Request Slips..."), [this] { _host.launchers._open_free_tool(QStringLiteral("slips.html")); });
    help->addSeparator();
    add(help, QStringLiteral("💬 Send Feedback / Suggestion..."), _guarded("open_feedback", [this] { _host.launchers.open_feedback(); }));
    // updates() is called inside the handler because the update checks are made after the menus;
    // calling it while building would ask for an object that does not exist yet.
    add(help, QStringLiteral("Check for Updates..."), [this] { _host.updates().check_for_updates(true); });
    help->addSeparator();
    add(help, QStringLiteral("Hotkeys..."), [this] { _host.launchers.show_hotkeys(); });
    add(help, QStringLiteral("Open Log Folder"), [this] { _host.ctx.open_path(config::LOG_DIR()); });
    add(help, QStringLiteral("About"), [this] { _host.launchers.show_about(); });
}

void HostMenus::_build_shortcuts() {
    // Each shortcut works whichever window of the program is active, but Escape: it stops the
    // effects only while this window is active, so that a window of its own (the background
    // music's, a dialog's) gets its own Escape. Every handler is bound when its shortcut is made
    // (the pad loop binds its own index).
    const auto sc = [this](const QString& seq, std::function<void()> fn) {
        // The window owns the shortcut, so the pointer need not be kept. When two enabled
        // shortcuts match the same key in the same context, Qt reports the key as ambiguous and
        // runs neither handler, so a key added here must not already be bound elsewhere.
        auto* s = new QShortcut(QKeySequence(seq), &_host.ctx.window);
        s->setContext(seq == QLatin1String("Escape") ? Qt::WindowShortcut : Qt::ApplicationShortcut);
        QObject::connect(s, &QShortcut::activated, &_host.ctx.window, std::move(fn));
    };
    // The section switch exists only with the section tabs (background music on for the run).
    const bool with_tabs = _host.ctx.window.findChild<QTabBar*>(QStringLiteral("sectionTabs")) != nullptr;
    // The table lives only during this call. Its entries are const, so sc receives a copy of each
    // function and the connections do not depend on the array afterwards.
    const std::pair<const char*, std::function<void()>> table[] = {
        {"Ctrl+Space", _guarded("on_play_pause", [this] { _host.transport.on_play_pause(); })},
        {"Ctrl+S", [this] { _host.transport.on_stop(); }},
        {"Ctrl+Shift+S", _guarded("on_stop_all", [this] { _host.transport.on_stop_all(); })},
        {"Ctrl+R", _guarded("on_restart", [this] { _host.transport.on_restart(); })},
        {"Ctrl+M", [this] { _host.ui.btn_mute->toggle(); }},
        {"Ctrl+D", [this] { _host.ui.btn_display->toggle(); }},
        {"Ctrl+N", _guarded("on_next_singer", [this] { _host.transport.on_next_singer(); })},
        {"Ctrl+E", [this] { _host.song_controls.open_eq(); }},
        {"Ctrl+F",
         [this] {
             // Section 0, the karaoke page, is brought up first so that the search box is on view
             // when it takes the focus. Selecting its text then lets the next typing replace the
             // old search.
             _host.sections._show_section(0);
             _host.ui.search->setFocus();
             _host.ui.search->selectAll();
         }},
        {"Ctrl+B", _guarded("open_bgm", [this] { _host.sections.open_bgm(); })},
        {"Ctrl+Up", [this] { _host.song_controls.adjust_live_key(1); }},
        {"Ctrl+Down", [this] { _host.song_controls.adjust_live_key(-1); }},
        {"Ctrl+[", [this] { _host.song_controls.adjust_sync(-25); }},
        {"Ctrl+]", [this] { _host.song_controls.adjust_sync(25); }},
        {"Ctrl+Shift+Up", [this] { _host.ui.vol->setValue(_host.ui.vol->value() + 5); }},
        {"Ctrl+Shift+Down", [this] { _host.ui.vol->setValue(_host.ui.vol->value() - 5); }},
        {"Escape", [this] { _host.soundboard.stop_all_effects(); }},
    };
    for (const auto& [seq, fn] : table) {
        // QLatin1String compares the characters; a plain == on the two const char* values would
        // compare addresses. Without section tabs the key stays unbound.
        if (!with_tabs && QLatin1String(seq) == QLatin1String("Ctrl+B")) continue;
        sc(QString::fromLatin1(seq), fn);
    }
    // Keys count from 1 and pads from 0: F1 plays pad 0 and Shift+F1 meme 0, up to pad PAD_COUNT -
    // 1 in both banks. Each lambda captures n by value, so it keeps its own number after the loop
    // moves on.
    for (int n = 1; n <= config::PAD_COUNT; ++n) {
        sc(QStringLiteral("F%1").arg(n), _guarded("play_pad", [this, n] { _host.soundboard.play_pad(n - 1); }));
        sc(QStringLiteral("Shift+F%1").arg(n), _guarded("play_meme", [this, n] { _host.soundboard.play_meme(n - 1); }));
    }
}

// The scaling mode is chosen while the program starts, before its first window, so the change
// is written at once and takes effect with the next start.
void HostMenus::_toggle_dpi(bool on) {
    // The new value is set before the save is requested, so that the save can include it. Both
    // come before the message box, which blocks this method until the host dismisses it.
    _host.ctx.settings.set("dpi_whole_steps", on);
    _host.ctx.settings.save_async();
    QMessageBox::information(&_host.ctx.window, host_logic::dpi_title(), host_logic::dpi_message(on));
}

}  // namespace velmora::ui
