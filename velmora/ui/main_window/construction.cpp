// Construction of the host window: it keeps the show's objects, sets its starting state, builds
// its interface, then wires the show to it, starts its timers, brings back the saved layout and
// schedules the start-up work that waits for the event loop.

#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/frame/audience_screens.h"
#include "velmora/ui/main_window/show/audience_texts.h"
#include "velmora/ui/main_window/frame/bgm_preview.h"
#include "velmora/ui/main_window/frame/break_background.h"
#include "velmora/ui/main_window/admin/history_imports.h"
#include "velmora/ui/main_window/frame/host_keys.h"
#include "velmora/ui/main_window/show/library_model.h"
#include "velmora/ui/main_window/show/library_panel.h"
#include "velmora/ui/main_window/show/lists.h"
#include "velmora/ui/main_window/show/song_controls.h"
#include "velmora/ui/main_window/log.h"
#include "velmora/ui/main_window/frame/menus.h"
#include "velmora/ui/main_window/engines/music_control.h"
#include "velmora/ui/main_window/show/next_song_check.h"
#include "velmora/ui/main_window/admin/night_admin.h"
#include "velmora/ui/main_window/admin/online_songbook.h"
#include "velmora/ui/main_window/admin/phone_requests_host.h"
#include "velmora/ui/main_window/show/queue_control.h"
#include "velmora/ui/main_window/show/rotation_control.h"
#include "velmora/ui/main_window/frame/section_tabs.h"
#include "velmora/ui/main_window/admin/settings_apply.h"
#include "velmora/ui/main_window/admin/sheet_requests.h"
#include "velmora/ui/main_window/admin/show_backups.h"
#include "velmora/ui/main_window/show/show_refresh.h"
#include "velmora/ui/main_window/admin/song_maker_link.h"
#include "velmora/ui/main_window/admin/songbook_export.h"
#include "velmora/ui/main_window/engines/soundboard.h"
#include "velmora/ui/main_window/show/transport.h"
#include "velmora/ui/main_window/show/turn_runner.h"
#include "velmora/ui/update/update_offers.h"
#include "velmora/ui/main_window/show/wait_estimates.h"
#include "velmora/ui/main_window/admin/window_close.h"
#include "velmora/ui/main_window/admin/window_launchers.h"
#include "velmora/ui/main_window/frame/window_layout.h"

#include "velmora/app/freezewatch.h"
#include "velmora/music_index/music_index.h"
#include "velmora/playback/chain.h"
#include "velmora/playback/engine.h"
#include "velmora/requests/sheet_fetch.h"
#include "velmora/ui/main_window/host_logic_construction.h"
#include "velmora/waveform/loader.h"
#include "velmora/config/paths.h"
#include "velmora/config/settings.h"
#include "velmora/config/theme.h"
#include "velmora/base/log.h"
#include "velmora/base/threads.h"
#include "velmora/library/manager.h"
#include "velmora/net/crash_report/reporter.h"
#include "velmora/show/manager.h"
#include "velmora/ui/bgm_window/bgm_window.h"
#include "velmora/ui/onboarding/onboarding.h"

#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QShowEvent>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>

#include <cstring>

namespace velmora::ui {

namespace {

// Room left for a window manager's frame and title bar around the first size.
constexpr int FRAME_ALLOWANCE_W = 16;
constexpr int FRAME_ALLOWANCE_H = 40;

}  // namespace

MainWindow::MainWindow(config::Settings& settings_, db::ShowDB& sdb_, show::ShowManager& show,
                       library::LibraryManager& library_, const QString& mpv_path_, const QString& ffmpeg_)
    : QMainWindow(nullptr),
      settings(settings_),
      sdb(sdb_),
      show_mgr(show),
      library(library_),
      mpv_path(mpv_path_),
      ffmpeg(ffmpeg_),
      // The engine comes before any widget: the volume control starts at its volume and the
      // preview paints its CD+G frames (its sound settings are _make_engine's).
      engine(new playback::PlaybackEngine(mpv_path.isEmpty() ? QStringLiteral("mpv") : mpv_path,
                                          settings.get(config::setting::Hwdec))),
      _ctx(HostParts{.settings = settings,
                     .sdb = sdb,
                     .show = show_mgr,
                     .library = library,
                     .engine = *engine,
                     .theme = _theme,
                     .mpv_path = mpv_path,
                     .ffmpeg = ffmpeg,
                     .outputs = _outputs,
                     .window = *this,
                     .hooks = _hooks},
           [this] { return services(); },
           [this](const char* name, std::exception_ptr e) { _report_failure(name, e); }) {
    qRegisterMetaType<library::SearchResult>();
    qRegisterMetaType<SongList>();
    _ctx.relay(&_ctx, &HostContext::status, this, [this](const QString& text) { status(text); });
    for (const NoticeRow& row : notice_table())
        _ctx.connect(&_ctx, row.notice, this, row.name, [this, answer = row.answer] { answer(*this); });

    json::Json stored_theme = settings.get(config::setting::Theme);
    _theme = stored_theme.is_object() ? stored_theme : json::Json::object();

    show_mgr.set_new_singer_position(settings.get(config::setting::NewSingerPosition));
    setWindowTitle(config::APP_NAME + QLatin1Char(' ') + config::APP_VERSION());
    // 1500 x 900 where the screen has room; on a smaller screen no more than its free area, less
    // an allowance for the window's frame, so that the window never starts past its edges.
    {
        QSize first(1500, 900);
        if (QScreen* scr = QGuiApplication::primaryScreen())
            first = first.boundedTo(scr->availableGeometry().size() - QSize(FRAME_ALLOWANCE_W, FRAME_ALLOWANCE_H));
        resize(first);
    }

    // The engine's sound settings come before any widget.
    _make_engine();
    // The timers exist before the widgets: the search box's own edit handler restarts _lib_timer,
    // and the library panel, made over its widgets, runs the other two of its timers.
    _make_timers();

    // The blocks and panels with their named widgets, the music control and the soundboard.
    // Every concern below is handed complete widgets and the concerns it calls, made before it.
    statusBar();
    _build_ui();
    _make_frame_concerns();

    _make_show_concerns();
    // The phone requests, the sign-up sheet's requests (which the Requests button and the menus
    // call) and the Song Maker link, before the close that ends the phone client and the menus
    // that hold the link's entries.
    _make_sheet_requests();
    _make_admin_concerns();

    _make_menus();

    _wire();
}

void MainWindow::_make_frame_concerns() {
    // The concerns that arrange the complete widgets, each over those made before it: the layout
    // (its docks hold the blocks and panels), the audience screens (placed through the layout;
    // the soundboard and the music control show on their windows) and the section tabs (the
    // music window joins the central stack, the music control's engine fills it).
    _layout = std::make_unique<WindowLayout>(
        WindowLayout::Host{.ctx = _ctx, .ui = _ui, .soundboard = *_soundboard});
    _layout->build_docks();
    _screens = std::make_unique<AudienceScreens>(
        AudienceScreens::Host{
            .ctx = _ctx,
            .outputs = _outputs,
            .ui = _ui.screens,
            .soundboard = *_soundboard,
            .music = *_music,
            .layout = *_layout,
            .quitting = [this] { return _close->quitting(); },
        },
        nullptr);
    // The tabs themselves are built with the menus.
    _sections = std::make_unique<SectionTabs>(
        SectionTabs::Host{
            .ctx = _ctx,
            .docks = _layout->docks(),
            .ui = _ui.sections,
            .library_page = _ui.layout.lib_panel,
            .preview_video = _ui.screens.preview_video,
            .preview_stack = _ui.screens.preview_stack,
            .preview_panel = _ui.layout.preview_panel,
            .music = *_music,
        },
        nullptr);
    const auto [main_device, sfx_device] = _screens->audio_devices();
    engine->set_audio_devices(main_device, sfx_device);
    engine->set_audio_buffer(settings.get(config::setting::AudioBufferSeconds));
    waveloader = new waveform::WaveformLoader(ffmpeg, this);
}

void MainWindow::_make_show_concerns() {
    // The wait estimates come before the first drawing, which shows the waits.
    _waits = std::make_unique<WaitEstimates>(WaitEstimates::Host{_ctx});
    // The UP NEXT background, which the audience windows show once they are made.
    _break_bg = std::make_unique<BreakBackground>(
        BreakBackground::Host{_ctx});

    // The turns: what starts and ends a singer's song, the countdown, crash resume and the
    // waveform of the song started.
    _turns = std::make_unique<TurnRunner>(TurnRunner::Host{
        .ctx = _ctx,
        .waves = *waveloader,
        .waits = *_waits,
        .count_timer = count_timer,
        .strip = _ui.strip,
    });

    // The backups and the night (show administration, which the menus call), before the
    // transport: the host's Next Singer offers New Night after the show lay idle for a night.
    _backups = std::make_unique<ShowBackups>(ShowBackups::Host{_ctx});
    _night = std::make_unique<NightAdmin>(NightAdmin::Host{_ctx, _selection, *_backups});

    // The transport, over the turns: it keeps the engine's song state, which the music index asks
    // for from its worker thread (never the engine itself).
    _transport = std::make_unique<Transport>(Transport::Host{
        .ctx = _ctx,
        .music = *_music,
        .turns = *_turns,
        .note_song_loaded = [night = _night.get()] { night->note_song_loaded(); },
        .offer_new_night = [night = _night.get()] { return night->offer_at_next_singer(); },
    });
    music_index::set_show_running([transport = _transport.get()] { return transport->song_running(); });

    // The selected singer's queue and every door a song is queued through; the rotation, the
    // library panel, the keys and the other windows' hand-overs reach it.
    _queue = std::make_unique<QueueControl>(QueueControl::Host{
        .ctx = _ctx,
        .selection = _selection,
        .ui = _ui.queue,
        .turns = *_turns,
    });

    // The next song's check comes before the first drawing, which shows its problem.
    _next_check = std::make_unique<NextSongCheck>(NextSongCheck::Host{_ctx, *_turns});

    // The song controls and the tick: between songs the key and tempo steps go to the queue.
    _song_controls = std::make_unique<SongControls>(SongControls::Host{
        .ctx = _ctx,
        .ui = _ui.song,
        .strip = _ui.strip,
        .next_check = *_next_check,
        .queue = *_queue,
    });

    // The windows the host opens, which the rotation, the menus, buttons and keys call.
    _launchers = std::make_unique<WindowLaunchers>(WindowLaunchers::Host{
        .ctx = _ctx,
        .selection = _selection,
        .onboarding = *this,
        .search = _ui.library.search,
        .queue = *_queue,
        .make_song = [this](QWidget* parent, const QString& artist, const QString& title,
                            const QString& singer) { _maker->make_song(parent, artist, title, singer); },
    });

    // The rotation's singers, drawn by the first refresh.
    _rotation = std::make_unique<RotationControl>(RotationControl::Host{
        .ctx = _ctx,
        .selection = _selection,
        .waits = *_waits,
        .next_check = *_next_check,
        .turns = *_turns,
        .ui = _ui.rotation,
        .queue = *_queue,
        .open_history = [launchers = _launchers.get()](qint64 sid) { launchers->open_history(sid); },
    });

    // The library panel's behaviour, over its widgets: it queues through the queue.
    _library_panel = std::make_unique<LibraryPanel>(LibraryPanel::Host{
        .ctx = _ctx,
        .selection = _selection,
        .ui = _ui.library,
        .fuzzy_timer = _fuzzy_timer,
        .bg_lib_timer = _bg_lib_timer,
        .queue = *_queue,
    });

    // What the audience screens and the NEXT UP panel show, and the refresh chain that redraws
    // every view through the notices; the first drawing and every show change go through them.
    _audience_texts = std::make_unique<AudienceTexts>(AudienceTexts::Host{
        .ctx = _ctx,
        .next_check = *_next_check,
        .waits = *_waits,
        .song_controls = *_song_controls,
        .turns = *_turns,
        .ui = _ui.next_up,
    });
    _refresh = std::make_unique<ShowRefresh>(ShowRefresh::Host{_ctx});
}

void MainWindow::_make_admin_concerns() {
    // The Settings dialog and its changes' application, which the menus below call.
    _settings_apply = std::make_unique<SettingsApply>(SettingsApply::Host{
        .ctx = _ctx,
        .screens = *_screens,
        .soundboard = *_soundboard,
        .music = *_music,
    });

    // Show administration, which the menus below call and the close and start-up work use (the
    // backups and the night came with the transport).
    _imports = std::make_unique<HistoryImports>(HistoryImports::Host{_ctx});
    _songbook_export = std::make_unique<SongbookExport>(SongbookExport::Host{_ctx});
    // The online songbook, whose publisher the wiring starts.
    _songbook = std::make_unique<OnlineSongbook>(OnlineSongbook::Host{_ctx});
    // The close, over what it ends or waits for; the window's timers stop by its signal (_wire).
    _close = std::make_unique<WindowClose>(WindowClose::Host{
        .ctx = _ctx,
        .tick_timer = ui_timer,
        .sections = *_sections,
        .music = *_music,
        .phone = *_phone,
        .backups = *_backups,
    });
    // The update checks and offers, over the turns and the close (their status bar button).
    _updates = std::make_unique<UpdateOffers>(UpdateOffers::Host{_ctx, *_turns, *_close});
}

void MainWindow::_make_menus() {
    _menus = std::make_unique<HostMenus>(HostMenus::Host{
        .ctx = _ctx,
        .ui = _ui.menus,
        .layout = *_layout,
        .music = *_music,
        .soundboard = *_soundboard,
    });
    _menus->build_menu();
    _sections->build_section_tabs();
    _menus->build_shortcuts();
    // The keys of the search box, the library table and both lists, once they and what the keys
    // reach are made.
    _keys = std::make_unique<HostKeys>(HostKeys::Host{
        .ctx = _ctx,
        .soundboard = *_soundboard,
        .library_panel = *_library_panel,
        .rotation = *_rotation,
        .queue = *_queue,
        .search = _ui.library.search,
        .lib_view = _ui.library.lib_view,
        .rotation_list = _ui.rotation.rotation_list,
        .queue_list = _ui.queue.queue_list,
    });
    _keys->install_key_handlers();
    // Every command of the entries and keys goes to the concern that answers it.
    for (const CommandRow& row : command_table())
        _menus->answer(row.command, row.name, [this, answer = row.answer] { answer(*this); });
    // The Song Maker's two entries show while it is available.
    _maker->songmaker_actions() = {_menus->entry(HostCommand::SongMakerJobs), _menus->entry(HostCommand::MakeSong)};
    _maker->refresh_songmaker_menu();
    apply_theme();
    _song_controls->update_eq_button();
}

void MainWindow::_make_engine() {
    engine->setParent(this);
    using namespace config;
    engine->set_volume(settings.get(setting::Volume));
    engine->set_audio_delay(settings.get(setting::SyncMs));
    {
        bool carried = settings.get(setting::LoudnessDefaultV2);
        const QString stored_mode = settings.get(setting::LoudnessMode);
        QString mode = stored_mode;
        if (host_logic::carry_loudness_forward(carried, mode)) {
            settings.set(setting::LoudnessDefaultV2, carried);
            if (mode != stored_mode) settings.set(setting::LoudnessMode, mode);
            try {
                settings.save_async();
            } catch (...) {
                // The changed values stay in memory and go out with the next save.
            }
        }
    }
    engine->restore_loudness(settings.get(setting::LoudnessMode));
    engine->set_eq(settings.get(setting::Eq));
}

void MainWindow::_make_timers() {
    for (const TimerRow& row : timer_table()) {
        if (!row.timer) continue;
        auto* t = new QTimer(this);
        t->setInterval(row.ms);
        t->setSingleShot(row.kind == TimerRow::IdleSingleShot);
        _ctx.connect(t, &QTimer::timeout, this, row.name, [this, fire = row.fire] { fire(*this); });
        this->*(row.timer) = t;
    }
}

namespace {

// The crash reporter the window starts unless a test put another starter in place.
MainWindow::CrashStarter& starter_slot() {
    static MainWindow::CrashStarter starter = [](config::Settings& s, bool interrupted) {
        return net::crash_report::start(s, interrupted);
    };
    return starter;
}

}  // namespace

MainWindow::CrashStarter& MainWindow::crash_report_starter() { return starter_slot(); }

const std::vector<MainWindow::TimerRow>& MainWindow::timer_table() {
    using W = MainWindow;
    static const std::vector<TimerRow> rows = {
        {"_tick", WindowTimer::Tick, 100, TimerRow::Repeating, &W::ui_timer, [](W& w) { w._song_controls->tick(); }},
        {"_save_play_position", WindowTimer::SavePlayPosition, 3000, TimerRow::Repeating, &W::_pos_timer,
         [](W& w) { w._turns->save_play_position(); }},
        {"_check_next_song", WindowTimer::CheckNextSong, 8000, TimerRow::Repeating, &W::_next_timer,
         [](W& w) { w._next_check->check_next_song(); }},
        {"_countdown_tick", WindowTimer::CountdownTick, 1000, TimerRow::Idle, &W::count_timer,
         [](W& w) { w._turns->countdown_tick(); }},
        {"refresh_library", WindowTimer::RefreshLibrary, 180, TimerRow::IdleSingleShot, &W::_lib_timer,
         [](W& w) { w._library_panel->refresh_library(); }},
        {"refresh_library(fuzzy_ok)", WindowTimer::RefreshLibraryFuzzy, 450, TimerRow::IdleSingleShot, &W::_fuzzy_timer,
         [](W& w) { w._library_panel->refresh_library(false, true); }},
        {"poll_requests", WindowTimer::PollRequests, requests::POLL_SECONDS * 1000, TimerRow::Repeating, &W::_req_timer,
         [](W& w) { w.poll_requests(); }},
        {"refresh_display_content", WindowTimer::RefreshDisplayContent, 30000, TimerRow::Repeating, &W::_wait_timer,
         [](W& w) { w._audience_texts->refresh_display_content(); }},
        {"refresh_library(keep_view)", WindowTimer::RefreshLibraryKeepView, 4000, TimerRow::IdleSingleShot,
         &W::_bg_lib_timer, [](W& w) { w._library_panel->refresh_library(true); }},
        {"_keep_on_screen", WindowTimer::KeepOnScreen, 3000, TimerRow::Repeating, &W::_onscreen_timer,
         [](W& w) { w._layout->keep_on_screen(); }},
        // One-time start-up work, by delay; the two 0 ms tasks run in this order.
        {"update_requests_badge", WindowTimer::None, 0, TimerRow::Deferred, nullptr,
         [](W& w) { w.update_requests_badge(); }},
        {"_start_players", WindowTimer::None, 0, TimerRow::Deferred, nullptr,
         [](W& w) {
             if (w._screens->players_on_open()) w._screens->start_players();
         }},
        {"_maybe_new_night", WindowTimer::None, 900, TimerRow::Deferred, nullptr,
         [](W& w) { w._night->maybe_new_night(); }},
        {"_offer_resume", WindowTimer::None, 2500, TimerRow::Deferred, nullptr,
         [](W& w) { w._turns->offer_resume(); }},
        {"poll_requests", WindowTimer::None, 3000, TimerRow::Deferred, nullptr, [](W& w) { w.poll_requests(); }},
        {"_follow_renames_bg", WindowTimer::None, 4000, TimerRow::Deferred, nullptr,
         [](W& w) { w._imports->follow_renames_bg(); }},
        {"retry_pending_optin", WindowTimer::None, 8000, TimerRow::Deferred, nullptr,
         [](W& w) {
             try {
                 retry_pending_optin(w.settings);
             } catch (...) {
                 log::exception(lcWindow(), QStringLiteral("optin retry"));
             }
         }},
        {"_warm_library", WindowTimer::None, 10000, TimerRow::Deferred, nullptr,
         [](W& w) { w._library_panel->warm_library(); }},
        {"_index_music", WindowTimer::None, 45000, TimerRow::Deferred, nullptr, [](W& w) { w._maker->index_music(); }},
    };
    return rows;
}

const std::vector<MainWindow::NoticeRow>& MainWindow::notice_table() {
    using W = MainWindow;
    static const std::vector<NoticeRow> rows = {
        {"refresh_all", &HostContext::refresh_wanted, [](W& w) { w._refresh->refresh_all(); }},
        {"refresh_rotation", &HostContext::rotation_changed, [](W& w) { w._rotation->refresh_rotation(); }},
        {"refresh_queue", &HostContext::queue_changed, [](W& w) { w._queue->refresh_queue(); }},
        {"refresh_next_up", &HostContext::next_up_changed, [](W& w) { w._audience_texts->refresh_next_up(); }},
        {"update_outputs", &HostContext::outputs_changed, [](W& w) { w._screens->update_outputs(); }},
        {"refresh_display_content", &HostContext::display_content_changed,
         [](W& w) { w._audience_texts->refresh_display_content(); }},
        {"_update_live_labels", &HostContext::live_labels_changed,
         [](W& w) { w._song_controls->update_live_labels(); }},
        {"cancel_countdown", &HostContext::countdown_cancel_wanted, [](W& w) { w._turns->cancel_countdown(); }},
    };
    return rows;
}


QTimer* MainWindow::timer_for(WindowTimer t) const {
    for (const TimerRow& row : timer_table())
        if (row.timer && row.id == t) return this->*row.timer;
    return nullptr;
}

void MainWindow::_wire() {
    // The blocks' and panels' widgets, then the frame's notices: the layout's and the music
    // control's to the section tabs and the library table, the screens' to the UP NEXT
    // background, the music window's feedback button to the form.
    _wire_widgets();
    _ctx.connect(_layout.get(), &WindowLayout::section_wanted, _sections.get(), "show_section",
                 &SectionTabs::show_section);
    _ctx.connect(_layout.get(), &WindowLayout::preview_surface_moved, _sections.get(), "check_preview_surface",
                 &SectionTabs::check_preview_surface);
    _ctx.connect(_layout.get(), &WindowLayout::columns_widen_wanted, _library_panel.get(), "widen_columns_to_titles",
                 &LibraryPanel::widen_columns_to_titles);
    _ctx.connect(_layout.get(), &WindowLayout::columns_fit_wanted, _library_panel.get(), "fit_columns_to_width",
                 &LibraryPanel::fit_columns_to_width);
    _ctx.connect(_music.get(), &MusicControl::tab_glow_changed, _sections.get(), "style_section_tabs",
                 &SectionTabs::style_section_tabs);
    _ctx.connect(_screens.get(), &AudienceScreens::break_video_wanted, _break_bg.get(), "apply_break_video",
                 &BreakBackground::apply_break_video);
    _ctx.connect(_sections.get(), &SectionTabs::feedback_wanted, this, "open_feedback",
                 [&launchers = *_launchers](const QString& topic) { launchers.open_feedback(topic); });

    // The engine and the waveform loader; the loader answers from its worker thread.
    _ctx.connect(engine, &playback::PlaybackEngine::state_changed, this, "on_engine_state",
                 [this] { _transport->on_engine_state(); });
    _ctx.connect(engine, &playback::PlaybackEngine::song_ended, this, "on_song_ended",
                 [this](const QString& reason, double played) { _turns->on_song_ended(reason, played); });
    _ctx.connect(engine, &playback::PlaybackEngine::error, this, "status", [this](const QString& t) { status(t); });
    _ctx.connect(engine, &playback::PlaybackEngine::status, this, "status", [this](const QString& t) { status(t); });
    _ctx.connect(waveloader, &waveform::WaveformLoader::ready, this, "on_wave_ready",
                 [this](int tok, const QList<double>& peaks) { _turns->on_wave_ready(tok, peaks); });
    _ctx.connect(&show_mgr, &show::ShowManager::changed, this, "schedule_refresh",
                 [this] { _refresh->schedule_refresh(); });
    // A change the disk refused: the window shows again what the database holds (the host is
    // told by the action's own report).
    _ctx.connect(&show_mgr, &show::ShowManager::not_kept, this, "schedule_refresh",
                 [this](const QString&) { _refresh->schedule_refresh(); });
    _ctx.connect(&library, &library::LibraryManager::changed, this, "library_changed",
                 [this] { _library_panel->library_changed(); });
    // A library folder that went away may hold the next singer's song: the NEXT UP panel warns
    // now, not when Next is pressed.
    _ctx.connect(&library, &library::LibraryManager::folder_gone, this, "recheck",
                 [this](const QString&) { _next_check->recheck(); });

    // The show administration's notices: saved colours and songbook settings, the close's layout
    // save and its archive, the phone client's new requests.
    _ctx.connect(_settings_apply.get(), &SettingsApply::theme_changed, this, "apply_theme", &MainWindow::apply_theme);
    _ctx.connect(_settings_apply.get(), &SettingsApply::songbook_changed, _songbook.get(), "publish_now",
                 &OnlineSongbook::publish_now);
    _ctx.connect(_close.get(), &WindowClose::saving_layout, _library_panel.get(), "save_library_header",
                 &LibraryPanel::save_library_header);
    _ctx.connect(_close.get(), &WindowClose::archiving_started, this, "_wire", [this] {
        for (const TimerRow& row : timer_table())
            if (row.timer) (this->*(row.timer))->stop();
    });
    _ctx.connect(_phone.get(), &PhoneRequestsHost::badge_stale, _sheet_requests.get(), "update_requests_badge",
                 &SheetRequests::update_requests_badge);
    _ctx.connect(_phone.get(), &PhoneRequestsHost::inbox_stale, _sheet_requests.get(), "refresh_inbox",
                 &SheetRequests::refresh_inbox);

    // The online songbook follows the library in the background.
    _songbook->start();
    _phone->start();

    _ctx.connect(&library, &library::LibraryManager::status, this, "status", [this](const QString& t) { status(t); });
    _ctx.connect(&library, &library::LibraryManager::duration_ready, this, "on_duration",
                 [this](const QString& path, double dur) { _refresh->on_duration(path, dur); });

    // After the timers: errors from here on, and a crash or an unclean close of the last run,
    // reach the maker as reports.
    try {
        crash_reporter = crash_report_starter()(settings, show_mgr.interrupted_item().has_value());
    } catch (...) {
        log::exception(lcWindow(), QStringLiteral("crash reports"));
    }

    // Typing drops a pending loose search (the box's own handler restarted _lib_timer first).
    _ctx.connect(_ui.library.search, &QLineEdit::textChanged, _fuzzy_timer, "_wire", qOverload<>(&QTimer::stop));

    _layout->restore_geometry();
    // The repeating timers run from here (the keep-on-screen check right after the restore).
    for (const TimerRow& row : timer_table())
        if (row.kind == TimerRow::Repeating) (this->*(row.timer))->start();

    _freezewatch = new app::FreezeWatch(this);
    _freezewatch->start();

    // The first state of every panel.
    _refresh->refresh_all();
    _library_panel->refresh_library();

    // The concerns' asks of those that own what they ask for: the Singer Display a start switches
    // off and a song's end on, the stored mute on the players just started; and the tick's
    // moment for the update offer before the first song and for reading NEXT UP's song ahead.
    _ctx.connect(_turns.get(), &TurnRunner::singer_display_wanted, _screens.get(), "set_display_on",
                 &AudienceScreens::set_display_on);
    _ctx.connect(_screens.get(), &AudienceScreens::mute_restore_wanted, _song_controls.get(), "restore_mute",
                 &SongControls::restore_mute);
    _ctx.connect(_song_controls.get(), &SongControls::ticked, _updates.get(), "offer_before_first_song",
                 &UpdateOffers::offer_before_first_song);
    _ctx.connect(_song_controls.get(), &SongControls::ticked, _turns.get(), "read_ahead", &TurnRunner::read_ahead);

    _ctx.connect(qApp, &QGuiApplication::screenAdded, _screens.get(), "screens_changed",
                 &AudienceScreens::screens_changed);
    _ctx.connect(qApp, &QGuiApplication::screenRemoved, _screens.get(), "screens_changed",
                 &AudienceScreens::screens_changed);

    // The deferred start-up work counts from the event loop's start, not from here.
    _ctx.later(0, this, "_on_event_loop_started", [this] { _on_event_loop_started(); });
}

void MainWindow::_on_event_loop_started() {
    for (const TimerRow& row : timer_table())
        if (row.kind == TimerRow::Repeating) (this->*(row.timer))->start();
    for (const TimerRow& row : timer_table()) {
        if (row.kind != TimerRow::Deferred) continue;
        const QString name = QString::fromUtf8(row.name);
        auto run = [this, name, fire = row.fire] {
            // Once the close has begun (events go on while its archive is written), start-up work
            // stays undone.
            if (_close->quitting()) return;
            if (_hooks.on_startup_task) _hooks.on_startup_task(name);
            fire(*this);
        };
        if (row.ms == 0)
            _ctx.guarded(row.name, run);
        else
            _ctx.later(row.ms, this, row.name, run);
    }
}

void MainWindow::closeEvent(QCloseEvent* e) { _close->close_event(e); }

void MainWindow::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    _layout->settle_first_frame();
}

MainWindow::~MainWindow() {
    music_index::set_show_running({});
    // The crash reporter reads the settings the window was made over, which may go with it: it
    // stops listening to the log here, though the crash reports keep it for the run.
    if (crash_reporter) crash_reporter->uninstall();
    // The library panel's search worker ends first; the other concerns end in the reverse of
    // the building order (main_window.h), before the widgets.
    _library_panel.reset();
    // The music window as its own window has no parent to take it along.
    if (BgmWindow* win = _sections->bgm_win(); win && !win->parent()) delete win;
}

}  // namespace velmora::ui
