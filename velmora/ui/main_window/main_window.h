#pragma once
// The host window: the composition root the show hangs on. It builds its widgets, then its
// concerns (a class per concern beside it, each handed the shared HostContext, complete widgets and
// the concerns it calls) in the order they depend on each other, and connects their notices in one
// table. What the host can do lives in those concerns, reached through the accessors below; the
// window keeps the interfaces other windows reach it by and hands them on. By folder and file,
// under velmora/ui/main_window/:
//
// the top (the composition root):
//   construction.cpp    constructor, the notice and timer tables, wiring, deferred start-up, the
//                       first show
//   widget_wiring.cpp   the blocks' and panels' buttons and lists connected to the concerns that
//                       answer them, the wiring's first step
//   window_guard.cpp    the guard's failure report (HostContext::report_failure)
//   song_files.cpp      the video and song file types, `_esc` (song_files.h); the building blocks
//                       are velmora/ui/widgets/blocks.h
//   window_build_controls.cpp the order of the blocks; the transport bar and song controls
//   window_build_panels.cpp the library, preview, rotation and queue panels
//   window_build_pads.cpp the waveform strip, and the soundboard block's place in the window
//   window_theme.cpp    the colours in use and the style sheet
//   window_refresh.cpp  the status line, tonight's names handed on to the audience texts
//   window_music.cpp    what its music control may use of it (the control: engines/music_control.h)
//   window_admin.cpp    open_settings, handed on to the settings' application
//   window_requests.cpp making the phone requests, the Song Maker link and the SheetRequests,
//                       the Requests Inbox's entries, handed on to them, the rotation, the
//                       library panel and the queue
//   services.cpp        what the windows it opens may use of it, the tour's spots
//   command_table.cpp   what answers each command of the menus and keys (command_table())
//   host_context.cpp    what every concern shares: opening a file or folder in the system's own
//                       program, the clocks, what the other windows get (HostContext)
//
// frame/ (the frame: layout, docks, menus, section tabs, audience screens):
//   window_layout.cpp   docks, block heights and live text widths, layout reset (WindowLayout,
//                       window_layout.h), made by the constructor
//   on_screen.cpp       keeping the window, its panels and the singer screens where the host sees
//                       them (WindowLayout)
//   layout_memory.cpp   bringing back the saved window layout (WindowLayout)
//   menus.cpp           menu bar, shortcuts, the display-scaling switch (HostMenus, menus.h)
//   section_tabs.cpp    section tabs, the music window and its opener, "On the screens", the
//                       music tab's room (music_room.h) and the preview surface check
//                       (SectionTabs, section_tabs.h)
//   audience_screens.cpp the players, the audience output windows and placing them on monitors,
//                       what they show, the Singer Display button (AudienceScreens, audience_screens.h)
//   break_background.cpp the UP NEXT screen's background picture (BreakBackground, break_background.h)
//   host_keys.cpp       the keys of the search box, the library table and both lists (HostKeys,
//                       host_keys.h), made with the menus
//
// show/ (the show: rotation, queue, turns, transport, song controls, the next song check, waits,
//   audience texts, the library panel, the refresh chain):
//   show_refresh.cpp    the refresh chain, a song length the library learned (ShowRefresh,
//                       show_refresh.h)
//   audience_texts.cpp  UP NEXT, the singer on stage, the marquee, the NEXT UP panel and
//                       tonight's names (AudienceTexts, audience_texts.h)
//   rotation_control.cpp the rotation list, adding, selecting, reordering, renaming and removing
//                       singers, their menu (RotationControl, rotation_control.h)
//   queue_control.cpp   the selected singer's queue: its rows, key and tempo of queued songs,
//                       order, menu and drops (QueueControl, queue_control.h)
//   queueing.cpp        queueing songs for a singer, with the check for doubles, the question
//                       which singer, songs dropped on a singer and the songs of dropped files
//                       (QueueControl)
//   lists.cpp           the lists' drags and drops and the rotation's wheel
//   next_song_check.cpp the next song's file check (NextSongCheck, next_song_check.h)
//   wait_estimates.cpp  wait estimates and the changeover they are built on (WaitEstimates,
//                       wait_estimates.h)
//   library_panel.cpp   library search, table and its menus, the warm-up (LibraryPanel,
//                       library_panel.h), made by the constructor over the panel's widgets
//   library_model.cpp   the library table's model and the song drag data
//   library_search.cpp  searching the library off the GUI thread
//   transport.cpp       the transport buttons and the engine's state (Transport, transport.h),
//                       made by the constructor with the engine
//   turn_runner.cpp     starting and ending turns, the countdown, crash resume, the waveform
//                       strip's peaks (TurnRunner, turn_runner.h)
//   song_controls.cpp   key, tempo, sync, volume, mute and the house EQ of the playing song
//                       (SongControls, song_controls.h), made with the engine
//   show_tick.cpp       the 100 ms tick, the key, tempo and sync read-outs and the waveform
//                       strip's seek (SongControls)
//
// admin/ (the administration: backups, imports, the night, settings, launchers, the close,
//   the requests, the Song Maker link, the songbook):
//   sheet_requests.cpp  sign-up sheet requests and the Requests Inbox (SheetRequests,
//                       sheet_requests.h)
//   phone_requests_host.cpp the phone-request client, what it reads and calls, the Phone Requests
//                       dialog (PhoneRequestsHost, phone_requests_host.h)
//   song_maker_link.cpp what the Song Maker's job owner and windows read and call, its menu
//                       entries and launchers (SongMakerLink, song_maker_link.h)
//   settings_apply.cpp  the Settings dialog and handing its changes to the running show
//                       (SettingsApply, settings_apply.h)
//   window_launchers.cpp the windows the host opens: singer windows, the Library menu's tools,
//                       About, Hotkeys, the guides, the feedback form (WindowLaunchers,
//                       window_launchers.h)
//   show_backups.cpp    backups, restore, the close's archive, the history CSV (ShowBackups,
//                       show_backups.h)
//   history_imports.cpp renamed files and history import (HistoryImports, history_imports.h)
//   night_admin.cpp     New Night, bringing it back, undo, the Night Recap (NightAdmin,
//                       night_admin.h)
//   window_close.cpp    the orderly close and the close's archive (WindowClose, window_close.h),
//                       made by the constructor
//   songbook_export.cpp the song book as one CSV file (SongbookExport, songbook_export.h)
//   online_songbook.cpp the online songbook's publisher: its start, the library's changes, saved
//                       settings (OnlineSongbook, online_songbook.h)
//
// engines/ (the engines' wiring: background music, the soundboard):
//   music_control.cpp   the background-music engine, its start, volume, options' save and the
//                       transport bar's pill (MusicControl, music_control.h)
//   soundboard.cpp      sound pads and clips: the Soundboard (soundboard.h), made with its block
//
// Texts and decisions it shows live in host_logic_<concern>.h as pure functions, in the folder of
// their concern; its free helpers
// in song_files.h, song records in song_list.h, selection in show_selection.h, seams in host_hooks.h,
// what the concerns share and the notices they give in host_context.h (context()), its named
// widgets in host_widgets.h (widgets()).
//
// Main (GUI) thread only. Worker threads hand results back through queued signals.

#include "velmora/base/json.h"
#include "velmora/db/records.h"
#include "velmora/ui/host_services.h"
#include "velmora/ui/main_window/host_context.h"
#include "velmora/ui/main_window/host_hooks.h"
#include "velmora/ui/main_window/host_widgets.h"
#include "velmora/ui/main_window/show_selection.h"
#include "velmora/ui/main_window/song_list.h"
#include "velmora/ui/onboarding/onboarding_host.h"
#include "velmora/ui/requests_inbox/requests_host.h"
#include "velmora/ui/status_target.h"

#include <QByteArray>
#include <QList>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

class QCloseEvent;
class QShowEvent;
class QFrame;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTimer;

namespace velmora {
namespace app { class FreezeWatch; }
namespace config { class Settings; }
namespace db { class ShowDB; }
namespace library { class LibraryManager; }
namespace show { class ShowManager; }
namespace playback { class PlaybackEngine; }
namespace waveform { class WaveformLoader; }
namespace net::crash_report { class CrashReporter; }
}  // namespace velmora

namespace velmora::ui {

namespace bgm_window {
class BgmWindow;
class BgmPill;
}  // namespace bgm_window
using bgm_window::BgmPill;
using bgm_window::BgmWindow;

class AudienceScreens;
class AudienceTexts;
class BreakBackground;
class HistoryImports;
class HostKeys;
class HostMenus;
enum class HostCommand : int;
class LibraryPanel;
class SongControls;
class MusicControl;
class NextSongCheck;
class NightAdmin;
class OneRowWheel;
class OnlineSongbook;
class PhoneRequestsHost;
class QueueControl;
class RotationControl;
class SectionTabs;
class SettingsApply;
class ShowBackups;
class ShowRefresh;
class SheetRequests;
class SongbookExport;
class SongMakerLink;
class Soundboard;
class Transport;
class TurnRunner;
class UpdateOffers;
class WaitEstimates;
class WindowClose;
class WindowLaunchers;
class WindowLayout;

// The window's timers, by the task each runs (MainWindow::timer_table() has one row for each;
// a test checks it). None is no timer: a one-time start-up task's row, and the count.
enum class WindowTimer {
    Tick,
    SavePlayPosition,
    CheckNextSong,
    CountdownTick,
    RefreshLibrary,
    RefreshLibraryFuzzy,
    PollRequests,
    RefreshDisplayContent,
    RefreshLibraryKeepView,
    KeepOnScreen,
    None,
};
inline constexpr int WINDOW_TIMER_COUNT = static_cast<int>(WindowTimer::None);

class MainWindow : public QMainWindow,
                   public StatusTarget,
                   public requests_inbox::RequestsHost,
                   public onboarding::OnboardingHost {
    Q_OBJECT
public:
    // Builds the window (not yet shown) over the show's four core objects and the player and
    // ffmpeg paths (empty when not found).
    MainWindow(config::Settings& settings, db::ShowDB& sdb, show::ShowManager& show, library::LibraryManager& library,
               const QString& mpv_path, const QString& ffmpeg);
    ~MainWindow() override;

    // ---- the guard ------------------------------------------------------------------------
    // Every command, slot, timer and start-up task of the window and its concerns runs through
    // the context's one guard (HostContext::guarded and guard, host_context.h), which reports a
    // failure as "Error in <name>" and on the status line; an entry point that other methods
    // call too guards its own body (marked "safe" below), so its caller goes on after its
    // failure. A slot is connected only through the guard (_ctx.connect, with the slot's name):
    // the window's own connect stops the build, as the concerns' does (HostObject).
    template <typename... Args>
    static void connect(Args&&... args) {
        HostObject::connect(std::forward<Args>(args)...);
    }

    // ---- main window layout ---------------------------------------------------------------
private:
    // The controls block (transport bar over the song-controls row); with `with_bgm` the music pill
    // stands in the transport bar.
    QWidget* build_controls(bool with_bgm);
    // The blocks and panels, each made once by the constructor.
    void _build_ui();
    void _build_library_panel();
    void _build_preview_panel();
    void _build_rotation_panel();
    void _build_queue_panel();
    // The waveform strip and the soundboard block; answers the soundboard block.
    QWidget* _build_pads();
public:
    // ---- menus, sections and launchers ----------------------------------------------------
    // The menu bar, the shortcuts and the display-scaling switch (menus.h); made by the
    // constructor once the blocks are built.
    HostMenus& menus() { return *_menus; }
    // The section tabs, the music window and its docking (music_room()), the "On the screens" box
    // and the preview surface check, the music window's opener (section_tabs.h); made by the
    // constructor after the blocks and the music control, its tabs built with the menus.
    SectionTabs& sections() const { return *_sections; }
    void apply_theme();

    // What the windows the host opens may use of it (services.cpp), made afresh at each call.
    HostServices services() override;

    // ---- status line ----------------------------------------------------------------------
    // Writes "status: <msg>" to the log and shows the text in the status bar for 10 s (an empty
    // text clears the bar).
    void status(const QString& msg) override;
    // Tonight's names (the audience texts').
    QStringList singer_names_tonight() override;

    // ---- requests and Song Maker ----------------------------------------------------------
    // The sign-up sheet's polls, the badge and the setup (the sheet's requests'), a key for the
    // singer's last song (the queue's).
    void poll_requests() override;
    void update_requests_badge() override;
    bool setup_requests() override;
    void apply_key_to_last(qint64 sid, int semitones) override;
    // The Requests Inbox's hand-overs (window_requests.cpp): the singer to the rotation, the
    // search to the library panel, how the sheet and the phone link stand to the sheet's
    // requests.
    void select_singer(qint64 sid, std::optional<int> note_key) override;
    void search_library(const QString& text) override;
    requests_inbox::RequestLinks request_links() const override;
    // The widget of each spot the tour shows (services.cpp).
    QWidget* tour_target(onboarding::TourSpot spot) override;
    QString player_path() const override { return mpv_path; }

    // ---- show control ---------------------------------------------------------------------
    // Key, tempo, sync, volume, mute and the house EQ of the playing song, the 100 ms tick and
    // the read-outs (song_controls.h); made by the constructor with the engine, the tick's timer
    // is the window's.
    SongControls& song_controls() { return *_song_controls; }
    // The transport buttons, the answer to the engine's state changes and the song state the
    // music index reads (transport.h); made by the constructor with the engine.
    Transport& transport() { return *_transport; }

    // ---- library panel (library_panel.h) --------------------------------------------------
    // Search while typing, the table's columns and menus, queueing from it and the warm-up;
    // made by the constructor over the panel's widgets, after the queue it queues through.
    LibraryPanel& library_panel() { return *_library_panel; }

    // ---- rotation and queue ---------------------------------------------------------------
    // Queues songs for a singer (the queue's).
    std::optional<int> queue_songs(qint64 sid, const SongList& songs, bool ask = true) override;

    // ---- show administration --------------------------------------------------------------
    // The Settings dialog (the settings application's, settings_apply.h).
    void open_settings(const QString& tab = QString()) override;

    // ---- sound pads and clips (soundboard.h) ----------------------------------------------
    // The pads, their entries and what they play; made with the soundboard block by _build_ui.
    Soundboard& soundboard() { return *_soundboard; }

    // ---- keys -----------------------------------------------------------------------------
    // The keys of the search box, the library table and both lists (host_keys.h); made with the
    // menus. The shortcuts are the menus' (menus.h).
    HostKeys& keys() { return *_keys; }

    // ---- timers and deferred start-up (construction.cpp) ------------------------------------
    // One row per timer of the window and per one-time start-up task: the target's name, the
    // timer's name in code (None for a start-up task), the interval or delay, and what the
    // constructor does with it.
    struct TimerRow {
        enum Kind {
            Repeating,       // a repeating timer, started by the constructor
            Idle,            // a repeating timer that others start and stop
            IdleSingleShot,  // a single-shot timer that others start
            Deferred,        // a one-time task; its delay counts from the event loop's start
        };
        const char* name;
        WindowTimer id;
        int ms;
        Kind kind;
        QTimer* MainWindow::*timer;  // the window's timer; none for a deferred task
        void (*fire)(MainWindow&);
    };
    // One row per outward notice of the concerns (host_context.h): the signal, and the concern
    // that answers it. The constructor connects them before it makes the concerns.
    struct NoticeRow {
        const char* name;  // what a failure of the answer is reported under
        void (HostContext::*notice)();
        void (*answer)(MainWindow&);
    };
    // One row per command of the menus and keys (menus.h): the command, the name a failure of its
    // answer is reported under (by the guard, whether it came by an entry or a key), and what
    // answers it. Every command has exactly one row with a name (the compiler checks);
    // _make_menus connects them once the menus are built.
    struct CommandRow {
        HostCommand command;
        const char* name;
        void (*answer)(MainWindow&);
    };
    static std::span<const CommandRow> command_table();
    // What starts the crash reporter for a new window (crash_report::start unless a test
    // replaced it).
    using CrashStarter = std::function<std::shared_ptr<net::crash_report::CrashReporter>(config::Settings&, bool)>;

private:
    // ---- what tests read and set through their probe (tests/support/probes.h) ----
    friend class test::Probe<MainWindow>;
    // The tables above.
    static const std::vector<TimerRow>& timer_table();
    static const std::vector<NoticeRow>& notice_table();
    // The window's timer `t`, or null (None, or before the timers are made).
    QTimer* timer_for(WindowTimer t) const;
    // Starts the crash reporter for a new window: crash_report::start unless replaced.
    static CrashStarter& crash_report_starter();
    // Colours as if a theme had been applied.
    void set_theme(json::Json colours) { _theme = std::move(colours); }
    // The lists' wheels.
    const QList<OneRowWheel*>& wheels() const { return _wheels; }
    // The concerns and the parts of the window that only tests look into (what each holds is
    // said at its member below).
    // The docks, the block heights and live text widths, the layout lock and reset, keeping the
    // window on screen and the saved layout (window_layout.h); made by the constructor after the
    // widgets, the keep-on-screen timer is the window's.
    WindowLayout& window_layout() const { return *_layout; }
    // The players and the audience windows, their places, what they show and the Singer Display
    // button (audience_screens.h); made by the constructor after the widgets and the layout.
    AudienceScreens& audience_screens() const { return *_screens; }
    // The UP NEXT screen's background picture, its load and cache (break_background.h); made by
    // the constructor.
    BreakBackground& break_background() { return *_break_bg; }
    // The refresh chain, one pass per event loop turn, and the song lengths the library learns
    // (show_refresh.h); made by the constructor.
    ShowRefresh& refresher() { return *_refresh; }
    // UP NEXT, the singer on stage, the marquee, the NEXT UP panel and tonight's names
    // (audience_texts.h); made by the constructor. singer_names_tonight hands on to it.
    AudienceTexts& audience_texts() { return *_audience_texts; }
    // The next song's file check and its length for the clock (next_song_check.h); made by the
    // constructor, its 8 s timer is the window's.
    NextSongCheck& next_song_check() { return *_next_check; }
    // The sign-up sheet's requests and the Requests Inbox (sheet_requests.h); made by the
    // constructor. poll_requests, update_requests_badge and setup_requests hand on to it.
    SheetRequests& sheet_requests() { return *_sheet_requests; }
    // The phone requests: their client, started by the wiring, what it reads and calls, and the
    // Phone Requests dialog (phone_requests_host.h); made by the constructor.
    PhoneRequestsHost& phone_requests_host() { return *_phone; }
    // The Song Maker: what its job owner and windows use of the window, its menu entries and
    // launchers (song_maker_link.h); made by the constructor.
    SongMakerLink& song_maker_link() { return *_maker; }
    // The wait estimates, the changeover they are built on and the song end it is learned from;
    // made by the constructor.
    WaitEstimates& wait_estimates() { return *_waits; }
    // The rotation's singers: its rows, adding and selecting singers, their order, the list's
    // menu, Sing Now, renaming and removing (rotation_control.h); made by the constructor, over
    // the rotation panel's widgets made before it.
    RotationControl& rotation_control() { return *_rotation; }
    // The song book as one CSV file (songbook_export.h); made by the constructor.
    SongbookExport& songbook_export() { return *_songbook_export; }
    // The online songbook's publisher, started by the wiring (online_songbook.h); made by the
    // constructor with the show administration.
    OnlineSongbook& online_songbook() { return *_songbook; }
    // The selected singer's queue: its rows, key and tempo, order and menu, queueing songs with
    // the check for doubles and the question which singer, songs dropped on a singer and the
    // dropped files (queue_control.h); made by the constructor. queue_songs and
    // apply_key_to_last hand on to it.
    QueueControl& queue_control() { return *_queue; }
    // The application of the Settings dialog's changes (settings_apply.h).
    SettingsApply& settings_apply() { return *_settings_apply; }
    // The windows the host opens: singer windows, the Library menu's tools, the Help menu's boxes
    // and guides, the feedback form (window_launchers.h). Made by the constructor before the menus.
    WindowLaunchers& launchers() { return *_launchers; }
    // Backups, restore, the close's archive and the history CSV (show_backups.h); renamed files
    // and history import (history_imports.h); New Night, its undo and the recap (night_admin.h).
    // Made by the constructor before the menus.
    ShowBackups& show_backups() { return *_backups; }
    HistoryImports& history_imports() { return *_imports; }
    NightAdmin& night_admin() { return *_night; }
    // The update checks, the offers and the status bar's update button (ui/update/update_offers.h); made
    // with the show administration, after the close.
    UpdateOffers& updates() { return *_updates; }
    // The show's core objects the window was built over, and the parts it started (null until
    // started: the player engine and waveform loader with the players; the crash reporter is null
    // when it could not start).
    config::Settings& app_settings() { return settings; }
    show::ShowManager& show_manager() { return show_mgr; }
    library::LibraryManager& library_manager() { return library; }
    const QString& ffmpeg_path() const { return ffmpeg; }
    playback::PlaybackEngine* playback() const { return engine; }
    waveform::WaveformLoader* wave_loader() const { return waveloader; }
    const std::shared_ptr<net::crash_report::CrashReporter>& crash_report() const { return crash_reporter; }
    // What tests read of the blocks and panels (null before _build_ui): the panels, the controls
    // and soundboard blocks and the central stack (named widgets, below).
    QFrame* lib_panel() const { return _ui.layout.lib_panel; }
    QWidget* preview_panel() const { return _ui.layout.preview_panel; }
    QFrame* rot_panel() const { return _ui.layout.rot_panel; }
    QFrame* queue_panel() const { return _ui.layout.queue_panel; }
    QWidget* controls_block() const { return _ui.layout.controls_block; }
    QWidget* pads_block() const { return _ui.layout.pads_block; }
    QStackedWidget* center_stack() const { return _ui.sections.center; }
    // The named widgets of the blocks, panels and menus (host_widgets.h); the window's own code
    // reaches them as _ui.
    const HostWidgets& widgets() const { return _ui; }
    // The music engine, its start, volume, options' save, opener and indicator (music_control.h);
    // made by _build_ui.
    MusicControl& music_control() const { return *_music; }

    // Starts the deferred tasks once the event loop runs, and the repeating timers again so
    // that they too count from there.
    void _on_event_loop_started();
public:
    // ---- the show's objects and the state other windows read -------------------------------
    // The show's database (the rest of the core objects and the parts the window started are reached
    // through the probe).
    db::ShowDB& show_db() { return sdb; }
    // The host's selected singer and the key shift left for their next song.
    ShowSelection& selection() { return _selection; }
    // Where diagnostics and tests look in on the window's work.
    HostHooks& hooks() { return _hooks; }
    // What every concern shares: the objects above, the engine, the colours, the helper
    // programs, the audience windows, the clocks, the window, the status line, the guard, the
    // hooks and the outward notices (host_context.h); tests set its clocks.
    HostContext& context() { return _ctx; }

private:
    config::Settings& settings;
    db::ShowDB& sdb;
    show::ShowManager& show_mgr;
    library::LibraryManager& library;
    QString mpv_path;
    QString ffmpeg;

    playback::PlaybackEngine* engine = nullptr;
    waveform::WaveformLoader* waveloader = nullptr;
    std::shared_ptr<net::crash_report::CrashReporter> crash_reporter;
    ShowSelection _selection;
    HostHooks _hooks;
    json::Json _theme = json::Json::object();
    // The audience windows; AudienceScreens opens them into these slots.
    ScreenSlots _outputs{};
    HostContext _ctx;

public:
    // The colours in use (window_theme.cpp).
    const json::Json& theme() const { return _theme; }

private:
    HostWidgets _ui;
    QList<OneRowWheel*> _wheels;
    // The window's tick (100 ms), play-position saving (3 s), the countdown (1 s, started by the
    // countdown), the sign-up sheet polls (30 s), the audience texts' wait times (30 s) and the
    // keep-on-screen safety net (3 s); tests find them with timer_for(WindowTimer).
    QTimer* ui_timer = nullptr;
    QTimer* _pos_timer = nullptr;
    QTimer* count_timer = nullptr;
    QTimer* _req_timer = nullptr;
    QTimer* _wait_timer = nullptr;
    QTimer* _onscreen_timer = nullptr;
    // The library panel's timers (library_panel.h runs them): the search waits for a pause in
    // typing (single shot, 180 ms); an exact search that found nothing is tried forgivingly after
    // 450 ms (single shot); a library change refreshes the table, keeping the view, at most every
    // 4000 ms (single shot).
    QTimer* _lib_timer = nullptr;
    QTimer* _fuzzy_timer = nullptr;
    QTimer* _bg_lib_timer = nullptr;
    // The next-song check's 8 s timer.
    QTimer* _next_timer = nullptr;

    // ---- the concerns, in building order ----------------------------------------------------
    // One rule for every concern: a member the window owns by unique_ptr, none a child of the
    // window, each declared here in the order the constructor makes it, after everything it
    // holds by reference (the core objects, the context, the selection, the named widgets and
    // the timers, all above). So the concerns end in the reverse of the building order, each
    // before the concerns it was handed and the context, and all of them before the widgets and
    // the timers, which the window's QObject base deletes last. A child of the window would end
    // only there, in the order of creation, after the context and the concerns it holds.
    // (The destructor lets the library panel go first, so its search worker ends before the rest.)
    //
    // _build_ui: the music control (window_music.cpp) and the soundboard with its block.
    std::unique_ptr<MusicControl> _music;
    std::unique_ptr<Soundboard> _soundboard;
    // _make_frame_concerns: those that arrange the widgets.
    std::unique_ptr<WindowLayout> _layout;
    std::unique_ptr<AudienceScreens> _screens;
    std::unique_ptr<SectionTabs> _sections;
    // _make_show_concerns.
    std::unique_ptr<WaitEstimates> _waits;
    std::unique_ptr<BreakBackground> _break_bg;
    std::unique_ptr<TurnRunner> _turns;
    std::unique_ptr<Transport> _transport;
    std::unique_ptr<QueueControl> _queue;
    std::unique_ptr<NextSongCheck> _next_check;
    std::unique_ptr<SongControls> _song_controls;
    std::unique_ptr<WindowLaunchers> _launchers;
    std::unique_ptr<RotationControl> _rotation;
    std::unique_ptr<LibraryPanel> _library_panel;
    std::unique_ptr<AudienceTexts> _audience_texts;
    std::unique_ptr<ShowRefresh> _refresh;
    // _make_sheet_requests (window_requests.cpp).
    std::unique_ptr<PhoneRequestsHost> _phone;
    std::unique_ptr<SongMakerLink> _maker;
    std::unique_ptr<SheetRequests> _sheet_requests;
    // _make_admin_concerns.
    std::unique_ptr<SettingsApply> _settings_apply;
    std::unique_ptr<ShowBackups> _backups;
    std::unique_ptr<HistoryImports> _imports;
    std::unique_ptr<NightAdmin> _night;
    std::unique_ptr<SongbookExport> _songbook_export;
    std::unique_ptr<OnlineSongbook> _songbook;
    std::unique_ptr<WindowClose> _close;
    std::unique_ptr<UpdateOffers> _updates;
    // _make_menus.
    std::unique_ptr<HostMenus> _menus;
    std::unique_ptr<HostKeys> _keys;

    // Makes the phone requests, the Song Maker link and the sheet's requests over what they may
    // use of the window; a building step that runs after the show's concerns.
    void _make_sheet_requests();
public:

    // ---- running turns (turn_runner.h, show_tick.cpp) --------------------------------------
    // Starting and ending turns, the countdown, crash resume and the waveform strip's peaks
    // (turn_runner.h); made by the constructor, the countdown's and the position's timers are the
    // window's.
    TurnRunner& turns() { return *_turns; }

    // The orderly close: the question, the steps, the close's archive written while the event
    // loop runs (window_close.h; the clocks are the context's, HostContext::wall_now and
    // mono_now); made by the constructor with the show administration, after the requests.
    // closeEvent hands on to it.
    WindowClose& closing() const { return *_close; }

private:
    // Makes the music control over what it may use of the window (window_music.cpp).
    void _make_music_control();

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    // Tab and Shift+Tab go through the blocks as they stand in the window (the host may have
    // moved the docks), each block's controls left to right and top to bottom (window_build_controls.cpp).
    bool focusNextPrevChild(bool next) override;

private:
    // The constructor's first steps: the karaoke engine with its sound settings, and the window's
    // timers (timer_table()).
    void _make_engine();
    void _make_timers();
    // The constructor's building steps, in the order they run (construction.cpp): after the
    // widgets, the concerns that arrange them (layout with its docks, audience screens, section
    // tabs) with the engine's devices and the waveform loader; the show's concerns (waits, UP
    // NEXT background, turns, transport, queue, next-song check, song controls, launchers,
    // rotation, library panel, audience texts, refresh chain); the requests and the Song Maker
    // link (_make_sheet_requests, window_requests.cpp); the show administration, the close and the update
    // offers; then the menus and shortcuts, with the commands of command_table() connected, and
    // the keys of the lists.
    void _make_frame_concerns();
    void _make_show_concerns();
    void _make_admin_concerns();
    void _make_menus();
    // The second half of the constructor: signals, services, timers, the saved layout, the
    // first drawing and the start-up work.
    void _wire();
    // The wiring's first step: the blocks' and panels' buttons and lists to the concerns that
    // answer them (widget_wiring.cpp).
    void _wire_widgets();
    // The guard's report (HostContext::report_failure): logs "Error in <name>" with the failure's
    // report and shows it in the status bar; a failing status report is dropped.
    void _report_failure(const char* name, std::exception_ptr e);

    app::FreezeWatch* _freezewatch = nullptr;
};

}  // namespace velmora::ui
