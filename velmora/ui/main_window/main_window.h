#pragma once
// The host window: the one class the show hangs on. Every action the host can trigger is a
// method here; its body lives in the file of its concern in velmora/ui/main_window/:
//
//   construction.cpp    constructor, wiring, timers, deferred start-up
//   build_controls.cpp  the order of the blocks; the transport bar and live controls
//   build_panels.cpp    the library, preview, rotation and queue panels
//   build_pads.cpp      the waveform strip, and the soundboard block's place in the window
//   frame.cpp           `safe`, `_esc`, the building blocks (_panel, _value_pill, _vdiv, _small_btn)
//   services.cpp        what the windows it opens may use of it, the inbox's hand-overs, the tour's spots
//   refresh.cpp         status line and the refresh chain
//   theme.cpp           the colours in use and the style sheet
//   docks.cpp           docks, block heights and live text widths, layout reset
//   on_screen.cpp       keeping the window, its panels and the singer screens where the host sees them
//   layout_memory.cpp   bringing back the saved window layout
//   menus.cpp           menu bar
//   sections.cpp        section tabs, the music window, "On the screens", what its room uses (music_room.h)
//   audience_screens.cpp the players and the audience output windows, placing them on monitors
//   break_background.cpp the UP NEXT screen's background picture (BreakBackground, break_background.h)
//   audience_texts.cpp  UP NEXT, the singer on stage and the marquee texts on the audience screens
//   rotation.cpp        rotation and queue lists, singer and queue actions
//   rotation_panel.cpp  adding, naming and selecting singers
//   queue_panel.cpp     key and tempo of queued songs, drops on the queue
//   queueing.cpp        queueing songs for a singer, with the check for doubles
//   lists.cpp           the lists' drags and drops and the rotation's wheel
//   next_up.cpp         the NEXT UP panel and tonight's names
//   next_song_check.cpp the next song's file check (NextSongCheck, next_song_check.h)
//   wait_estimates.cpp  wait estimates and the changeover they are built on (WaitEstimates,
//                       wait_estimates.h), with the window's monotonic clock
//   library_panel.cpp   library search, table and its menus
//   library_model.cpp   the library table's model and the song drag data
//   library_search.cpp  searching the library off the GUI thread
//   library_tools.cpp   the Library menu's tools: health check, wanted list, logging a wanted song
//   show_turns.cpp      the transport buttons and Singer Display
//   turn_runner.cpp     starting and ending turns, the countdown, crash resume (TurnRunner,
//                       turn_runner.h)
//   show_tick.cpp       the 100 ms tick and the key, tempo and sync read-outs
//   live_controls.cpp   key, tempo, sync, volume and mute of the playing song
//   requests.cpp        sign-up sheet requests, phone requests, Song Maker launchers
//   song_maker_host.cpp what the Song Maker's job owner reads and calls
//   bgm_control.cpp     what its music control may use of it (the control: music_control.h)
//   soundboard.cpp      sound pads and clips: the Soundboard (soundboard.h), made with its block
//   admin_*.cpp         settings (admin_settings), singer windows and paths (admin_launchers),
//                       renames, history import, backups, New Night
//   keys.cpp            key handling
//   update_offers.cpp   update checks and offers (UpdateOffers, update_offers.h)
//   help.cpp            the About box, the free printable tools and the guide launchers
//   shutdown.cpp        the orderly close
//   songbook_wiring.cpp the online songbook's publisher: start, library changes, saved settings
//   songbook_export.cpp the song book as one CSV file
//
// Texts and decisions it shows live in host_logic_<concern>.h as pure functions; its free helpers
// in frame.h, song records in song_list.h, selection in show_selection.h, seams in host_hooks.h.
//
// Main (GUI) thread only. Worker threads hand results back through queued signals.

#include "velmora/base/json.h"
#include "velmora/db/records.h"
#include "velmora/library/song_rows.h"
#include "velmora/phone_requests/live_host.h"
#include "velmora/song_maker/maker_host.h"
#include "velmora/ui/host_services.h"
#include "velmora/ui/main_window/host_hooks.h"
#include "velmora/ui/main_window/library_query.h"
#include "velmora/ui/main_window/show_selection.h"
#include "velmora/ui/main_window/song_list.h"
#include "velmora/ui/onboarding/onboarding_host.h"
#include "velmora/ui/requests_inbox/requests_host.h"
#include "velmora/ui/song_maker/maker_windows.h"
#include "velmora/ui/status_target.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

class QAction;
class QCloseEvent;
class QShowEvent;
class QDockWidget;
class QFrame;
class QLabel;
class QListWidgetItem;
class QMenu;
class QModelIndex;
class QPoint;
class QVariant;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QStringListModel;
class QTabBar;
class QTableView;
class QTemporaryDir;
class QTimer;

namespace SQLite { class Database; }

namespace velmora {
namespace app { class FreezeWatch; }
namespace config { class Settings; }
namespace db { class ShowDB; }
namespace library { class LibraryManager; }
namespace show { class ShowManager; }
namespace playback { class PlaybackEngine; }
namespace waveform { class WaveformLoader; }
namespace songbook { class SongbookPublisher; }
namespace phone_requests { class LiveRequests; }
namespace song_maker { class SongMaker; }
namespace requests { class Fetcher; }
namespace net::crash_report { class CrashReporter; }
namespace mpvplayer { class MpvProcess; }
namespace history_import { struct ImportCounts; }
}  // namespace velmora

namespace velmora::ui {

namespace library_tools { class HealthDialog; }
namespace song_maker { class JobsDialog; }  // Song Maker account link and banner
namespace onboarding { class Tour; }  // first-run onboarding

namespace bgm_window {
class BgmWindow;
class BgmPill;
}  // namespace bgm_window
using bgm_window::BgmPill;
using bgm_window::BgmWindow;

class OutputWindow;
class BreakBackground;
class CdgView;
class EqPanel;
class LibrarySearch;
class LibraryModel;
class LibraryView;
class MusicControl;
class MusicRoom;
class NextSongCheck;
class OneRowWheel;
class QueueList;
class RotationList;
class Soundboard;
class StepVolume;
class TurnRunner;
class UpdateOffers;
class VideoSurface;
class WaitEstimates;
class WaveformWidget;
struct BgmPreview;
struct QueueDouble;
namespace requests_inbox {
class RequestsDialog;
}

class MainWindow : public QMainWindow,
                   public StatusTarget,
                   public velmora::phone_requests::LiveHost,
                   public velmora::song_maker::SongMakerHost,
                   public requests_inbox::RequestsHost,
                   public onboarding::OnboardingHost,
                   public velmora::ui::song_maker::MakerWindowHost {
    Q_OBJECT
public:
    // Builds the window (not yet shown) over the show's four core objects and the player and
    // ffmpeg paths (empty when not found).
    MainWindow(config::Settings& settings, db::ShowDB& sdb, show::ShowManager& show, library::LibraryManager& library,
               const QString& mpv_path, const QString& ffmpeg);
    ~MainWindow() override;

    // ---- error-safe entry points ----------------------------------------------------------
    // An entry point that other methods call too runs its whole body guarded like this itself
    // (marked "safe" below), so its caller goes on after its failure; one that only a signal,
    // shortcut, menu entry or timer starts is guarded where it is connected (safe_slot).
    //
    // Runs `fn`; when it throws, logs "Error in <name>" with the error's report, shows the
    // failure line in the status bar and returns nothing. A body with a result gives an
    // optional of it.
    template <typename F>
    auto safe(const char* name, F&& fn) {
        using R = std::invoke_result_t<F&>;
        if constexpr (std::is_void_v<R>) {
            try {
                fn();
            } catch (...) {
                _report_failure(name, std::current_exception());
            }
        } else {
            try {
                return std::optional<R>(fn());
            } catch (...) {
                _report_failure(name, std::current_exception());
                return std::optional<R>();
            }
        }
    }

    // A slot that runs `fn` with the signal's arguments through `safe` under `name`. It takes
    // only the arguments `fn` does, so a signal with more (clicked's bool) may connect to it.
    template <typename F>
    auto safe_slot(const char* name, F fn) {
        return [this, name, fn = std::move(fn)](auto&&... args) mutable
                   -> decltype(void(std::declval<F&>()(std::forward<decltype(args)>(args)...))) {
            safe(name, [&] { fn(std::forward<decltype(args)>(args)...); });
        };
    }

    // ---- building blocks ------------------------------------------------------------------
    QFrame* _panel();
    static void _value_pill(QLabel* v, const QString& widest);
    static QFrame* _vdiv(int h = 24);
    QPushButton* _small_btn(const QString& text, const QString& tip, std::function<void()> fn, int w = 30);

    // ---- main window layout ---------------------------------------------------------------
    void _build_ui();
    void _build_docks(QWidget* controls, QWidget* pads);
    // The controls block (transport bar over the live-controls row); with `with_bgm` the music pill
    // stands in the transport bar.
    QWidget* _build_controls(bool with_bgm);
    void _build_library_panel();
    void _build_preview_panel();
    void _build_rotation_panel();
    void _build_queue_panel();
    // The waveform strip and the soundboard block; answers the soundboard block.
    QWidget* _build_pads();
    // Sizes the fixed blocks (pads, controls, waveform, their docks) from the font height and
    // measures the live texts again.
    void _apply_block_heights();
    // Gives the controls and soundboard blocks a smaller text size on a short screen.
    void _style_blocks(int pt);
    // Gives every text that changes during a show room for its widest value; guarded ("fix live
    // widths").
    void _fix_live_widths();
    // Called at the start of each block-height pass (a seam for diagnostics and tests).
    std::function<void()> on_block_heights_pass;
    // True while the widths pass runs the nested block-height pass; the setter is a seam for
    // tests that enter the widths pass as if from inside it.
    bool in_block_heights() const { return _in_block_heights; }
    void set_in_block_heights(bool on) { _in_block_heights = on; }
    void _check_preview_surface();
    void set_layout_locked(bool locked);
    void reset_layout();
    void _refit_to_screen();
    int _host_screen_index();
    int _safe_screen(int idx);
    void _free_host_screen(const QString& why = QString());  // safe
    void _keep_on_screen();
    // Schedules one placement of the singer screens 500 ms later (a monitor came or went).
    void _screens_changed();

    // ---- menus, sections and launchers ----------------------------------------------------
    void _build_menu();
    void show_about();
    void _open_free_tool(const QString& name);
    void _build_section_tabs();
    void _style_section_tabs();
    void _show_section(int i);
    void _section_changed(int i);
    void _sync_preview_menu();
    BgmWindow* _ensure_bgm_win();
    BgmPreview* _bgm_pv_widget();
    // What tests read of the music tab: the "On the screens" box (null before it is made).
    BgmPreview* bgm_preview() const { return _bgm_pv.get(); }
    // The room the music tab takes and the music window's docking (music_room.h); made with the
    // section tabs.
    MusicRoom& music_room() const { return *_music_room; }
    QList<mpvplayer::MpvProcess*> _bgm_pv_list();
    void _bgm_pv_reattach();
    void _build_shortcuts();
    void open_health_check();
    void open_wanted();
    void log_wanted();
    void open_welcome();
    void open_tour();
    void open_video_tutorials();
    void show_hotkeys();
    void apply_theme();

    // ---- audience screens -----------------------------------------------------------------
    void _start_players();
    std::pair<QString, QString> _audio_devices();
    void _create_output(int i);
    void _reattach_output(int i);
    void reset_output_windows();
    void fullscreen_output_here();
    void place_outputs();
    void _sync_output_set();
    void _configure_outputs_content();
    // The UP NEXT screen's background picture, its load and cache (break_background.h); made by
    // the constructor.
    BreakBackground& break_background() { return *_break_bg; }
    void _sync_display_button();
    void update_outputs();

    // What the windows the host opens may use of it (services.cpp), made afresh at each call.
    HostServices services() override;
    // Whether a karaoke song or a music track is loaded.
    bool _show_playing() const;

    // ---- status line and refresh chain ----------------------------------------------------
    // Writes "status: <msg>" to the log and shows the text in the status bar for 10 s (an empty
    // text clears the bar).
    void status(const QString& msg) override;
    // Any number of calls before control returns to the event loop give one refresh_all.
    void schedule_refresh();
    void refresh_all();  // safe
    void refresh_rotation();
    void refresh_queue();

    // ---- audience screen texts ------------------------------------------------------------
    void refresh_next_up();
    // The next song's file check and its length for the clock (next_song_check.h); made by the
    // constructor, its 8 s timer is the window's.
    NextSongCheck& next_song_check() { return *_next_check; }
    void refresh_display_content();
    QStringList singer_names_tonight() override;

    // ---- requests and Song Maker ----------------------------------------------------------
    void poll_requests() override;
    void _on_requests_fetched(const QString& text, const QString& err, const QString& url);
    bool _start_request_matching(const QList<QStringList>& rows);
    void _on_requests_prepared(const QVariant& prepared, int n, int seen_at_start, const QString& err);
    void _requests_updated();
    void update_requests_badge() override;
    void open_requests();
    void open_live_settings();
    void refresh_songmaker_menu() override;
    // The Song Maker's menu entries, in menu order.
    const QList<QAction*>& songmaker_actions() const { return _songmaker_actions; }
    void open_studio_connect();
    void _index_music();
    void open_song_maker();
    void open_song_maker_jobs();
    bool setup_requests() override;
    void apply_key_to_last(qint64 sid, int semitones) override;
    // The Requests Inbox's hand-overs (services.cpp).
    void select_singer(qint64 sid, std::optional<int> note_key) override;
    void search_library(const QString& text) override;
    requests_inbox::RequestLinks request_links() const override;
    // The widget of each spot the tour shows (services.cpp).
    QWidget* tour_target(onboarding::TourSpot spot) override;
    QString player_path() const override { return mpv_path; }

    // ---- online songbook (songbook_wiring.cpp) ----------------------------------------------
    // Makes the publisher, wires its status lines and the library's changes to it, starts it.
    void _start_songbook();

    // ---- waits (wait_estimates.h) ---------------------------------------------------------
    // The wait estimates, the changeover they are built on, the song end it is learned from and
    // the window's monotonic clock; made by the constructor.
    WaitEstimates& wait_estimates() { return *_waits; }
private:
    std::unique_ptr<WaitEstimates> _waits;
public:

    // ---- show control ---------------------------------------------------------------------
    void _tick();
    void _time_color(const QString& col);
    void _update_live_labels();
    void open_feedback(const QString& topic = QStringLiteral("General"));
    void _on_engine_state();
    void _on_wave_ready(int tok, const QList<double>& peaks);
    void _on_duration(const QString& path, double dur);
    void _library_changed();
    void on_play_pause();
    void on_stop();        // safe
    void on_stop_all();
    void on_restart();
    void on_mute(bool on);
    void on_volume(int v);
    void _save_soon();
    void on_next_singer();
    void on_display_toggled(bool on);
    void on_wave_seek(double t);
    void adjust_live_key(int delta);
    void adjust_live_tempo(int delta);
    void open_eq();
    void _on_eq_changed(const json::Json& eq);
    void _on_eq_presets(const json::Json& presets);
    void _update_eq_button();
    void adjust_sync(int delta);
    void _toggle_dpi(bool on);

    // ---- library panel --------------------------------------------------------------------
    // Starts one library search of the search box's text: on the "lib-search" worker (the GUI
    // thread searches only for a database without a file); `keep_view` keeps the host's
    // selection and scroll place, `fuzzy_ok` lets the forgiving passes run.
    void refresh_library(bool keep_view = false, bool fuzzy_ok = false);  // safe
    // A search result from the worker; dropped when a newer ordinary request was made since.
    void _on_lib_found(int gen, const LibFound& payload);
    // What tests read of the search: the latest ordinary search's generation, and the worker
    // (null until the first search that has a database file).
    int lib_gen() const { return _lib_gen.load(); }
    const LibrarySearch* lib_search() const { return _lib_search.get(); }
    void _show_library(qint64 total, const QList<library::SongRow>& rows, bool fuzzy, const QString& text,
                       bool fuzzy_ok, bool keep_view);
    void _header_menu(const QPoint& pos);
    void _reset_columns();
    void _fit_columns_to_width();
    void _widen_columns_to_titles();
    SongList _selected_songs();
    // The table's right-click menu for these songs, not yet shown (on_library_menu runs it).
    QMenu* _library_menu(const SongList& songs);
    void on_library_double(const QModelIndex& index);
    void on_library_menu(const QPoint& pos);

    // ---- rotation and queue ---------------------------------------------------------------
    void _queue_new_singer(const SongList& songs);
    std::optional<qint64> ask_singer();
    QList<QueueDouble> _queue_doubles(qint64 sid, const SongList& songs);
    std::optional<SongList> _ask_about_doubles(qint64 sid, const SongList& songs, const QList<QueueDouble>& doubles);
    std::optional<int> queue_songs(qint64 sid, const SongList& songs, bool ask = true) override;  // safe
    void export_songbook();
    void on_add_singer();
    void on_rotation_select(QListWidgetItem* cur, QListWidgetItem* _prev);
    void on_rotation_reordered();
    // Hands dropped file paths to the "drop-files" worker (queueing.h: songs_from_files); the
    // records come back through _files_read to the handler of the list dropped on, with the
    // singer id taken at the drop (-1: no singer row; unused for the queue).
    enum class FileDrop { Rotation, Queue };
    void _songs_from_files(const QStringList& paths, FileDrop target, qint64 sid = -1);
    void on_songs_dropped_on_singer(qint64 sid, const SongList& songs);  // safe
    void on_rotation_menu(const QPoint& pos);
    void on_play_singer_now();
    void rename_singer(qint64 sid);
    void remove_singer(qint64 sid);
    std::optional<qint64> _current_item_id();
    void _update_item_controls();
    void adjust_item(int key = 0, int tempo = 0);            // safe
    void on_songs_dropped_on_queue(const SongList& songs);  // safe
    void on_queue_reordered();
    void on_queue_menu(const QPoint& pos);
    void _queue_move(qint64 qid, bool top = true);
    // ---- singer and queue actions: menus, dropped files, song book (rotation_panel.cpp,
    // queue_panel.cpp, queueing.cpp, songbook_export.cpp) ----
    // The rotation list's right-click menu for a singer row (none: the click was below the
    // rows), not yet shown; on_rotation_menu runs it.
    QMenu* _rotation_menu(std::optional<qint64> sid);
    // The queue list's right-click menu for one queued song, not yet shown; on_queue_menu runs it.
    QMenu* _queue_menu(qint64 qid);
    // A drop's song records back from the "drop-files" worker.
    void _on_files_read(int target, qint64 sid, const SongList& songs, int skipped);
    // The "songbook-export" worker's end: the status line, or the warning box with the error.
    void _on_songbook_written(const QString& path, qint64 songs, const QString& error);

    // ---- show administration --------------------------------------------------------------
    void open_singer_cleaner();
    void open_singers_dialog();
    void open_history_selected();
    void open_history(qint64 sid);
    void open_settings(const QString& tab = QString()) override;  // safe
    json::Json _follow_renames(bool quiet = true);
    void _follow_renames_bg();
    void import_rename_list();
    void import_karma();
    QString _backup_dir();
    void _auto_backup(const QString& reason);
    void backup_now();
    void restore_backup();
    void export_history_csv();
    void choose_backup_folder();
    void on_new_night();
    void on_night_recap();
    void on_bring_back_rotation();
    void on_undo_last();

    // ---- sound pads and clips (soundboard.h) ----------------------------------------------
    // The pads, their entries and what they play; made with the soundboard block by _build_ui.
    Soundboard& soundboard() { return *_soundboard; }
private:
    Soundboard* _soundboard = nullptr;  // a child of the window
public:

    // ---- keys -----------------------------------------------------------------------------
    void _install_key_handlers();
    bool eventFilter(QObject* obj, QEvent* ev) override;
    void _maybe_new_night();
    void _open_path(const QString& path);

    // ---- shell ----------------------------------------------------------------------------
    void _restore_geometry();
    void _save_library_header();
    void _warm_library();
    // True while the warm-up thread runs.
    bool warming_library() const { return _warm_busy->load(); }

    // ---- updates --------------------------------------------------------------------------
    // The update checks, the offers and the status bar's update button (update_offers.h); made
    // by the wiring.
    UpdateOffers& updates() { return *_updates; }
private:
    std::unique_ptr<UpdateOffers> _updates;
public:

    // ---- timers and deferred start-up (construction.cpp) ------------------------------------
    // One row per timer of the window and per one-time start-up task: the target's name, the
    // interval or delay, and what the constructor does with it.
    struct TimerRow {
        enum Kind {
            Repeating,       // a repeating timer, started by the constructor
            Idle,            // a repeating timer that others start and stop
            IdleSingleShot,  // a single-shot timer that others start
            Deferred,        // a one-time task; its delay counts from the event loop's start
        };
        const char* name;
        int ms;
        Kind kind;
        QTimer* MainWindow::*timer;  // the window's timer; none for a deferred task
        void (*fire)(MainWindow&);
    };
    static const std::vector<TimerRow>& timer_table();
    // The window's timer that runs `task` (a name in the timer table), or null.
    QTimer* timer_for(const char* task) const;
    // Starts the deferred tasks once the event loop runs, and the repeating timers again so
    // that they too count from there.
    void _on_event_loop_started();
    // Starts the crash reporter for a new window: crash_report::start unless replaced (tests).
    using CrashStarter = std::function<std::shared_ptr<net::crash_report::CrashReporter>(config::Settings&, bool)>;
    static CrashStarter& crash_report_starter();

    // ---- the show's objects and the state other windows read -------------------------------
    // The show's core objects the window was built over, and the parts it started (null until
    // started: the player engine and waveform loader with the players, the publisher with the
    // online songbook, the phone-request client with the phone requests; the crash reporter is
    // null when it could not start). The music engine is the music control's (music_control()).
    config::Settings& app_settings() { return settings; }
    db::ShowDB& show_db() { return sdb; }
    show::ShowManager& show_manager() { return show_mgr; }
    library::LibraryManager& library_manager() { return library; }
    const QString& ffmpeg_path() const { return ffmpeg; }
    playback::PlaybackEngine* playback() const { return engine; }
    waveform::WaveformLoader* wave_loader() const { return waveloader; }
    songbook::SongbookPublisher* songbook_publisher() const { return songbook; }
    velmora::phone_requests::LiveRequests* phone_requests() const { return live; }
    const std::shared_ptr<net::crash_report::CrashReporter>& crash_report() const { return crash_reporter; }
    // The host's selected singer and the key shift left for their next song.
    ShowSelection& selection() { return _selection; }
    // Where diagnostics and tests look in on the window's work.
    HostHooks& hooks() { return _hooks; }

private:
    config::Settings& settings;
    db::ShowDB& sdb;
    show::ShowManager& show_mgr;
    library::LibraryManager& library;
    QString mpv_path;
    QString ffmpeg;

    playback::PlaybackEngine* engine = nullptr;
    waveform::WaveformLoader* waveloader = nullptr;
    songbook::SongbookPublisher* songbook = nullptr;
    velmora::phone_requests::LiveRequests* live = nullptr;
    std::shared_ptr<net::crash_report::CrashReporter> crash_reporter;
    ShowSelection _selection;
    HostHooks _hooks;

public:
    json::Json theme = json::Json::object();
    bool display_on = false;
    // The audience windows Vid 1, Vid 2 and Vid 3 (index 0 is Vid 1); empty until the players start.
    QList<OutputWindow*> outputs{nullptr, nullptr, nullptr};
private:
    // The Library Health Check window: none until the host first opens it, then kept for the run.
    library_tools::HealthDialog* _health_dialog = nullptr;
public:
    library_tools::HealthDialog* health_dialog() const { return _health_dialog; }
    QHash<QString, QDockWidget*> docks;
    // The sign-up sheet's last successful read (seconds since the epoch) and its last error.
    struct RequestsState {
        double last_ok = 0.0;
        QString error;
    } requests_state;
    // Whether a "form-requests" run is under way; the setter is a seam for tests (as if one ran).
    bool req_matching() const { return _req_matching; }
    void set_req_matching(bool on) { _req_matching = on; }
private:
    // True while a "form-requests" run is under way (one at a time).
    bool _req_matching = false;
public:

    // ---- widgets made once by _build_ui -----------------------------------------------------
    // What tests read of the blocks and panels below that the window keeps to itself (null before
    // _build_ui): the panels, the controls and soundboard blocks, the central stack, the lists'
    // wheels, the house EQ panel and the volume save's timer (null before their first use), and
    // the built-in header and dock layouts.
    QFrame* lib_panel() const { return _lib_panel; }
    QWidget* preview_panel() const { return _preview_panel; }
    QFrame* rot_panel() const { return _rot_panel; }
    QFrame* queue_panel() const { return _queue_panel; }
    QWidget* controls_block() const { return _controls_w; }
    QWidget* pads_block() const { return _pads_w; }
    QStackedWidget* center_stack() const { return _center; }
    const QList<OneRowWheel*>& wheels() const { return _wheels; }
    EqPanel* eq_panel() const { return _eq_panel; }
    const QTimer* save_soon_timer() const { return _save_soon_t; }
    const QByteArray& default_header_state() const { return _default_header_state; }
    const QByteArray& default_layout() const { return _default_layout; }
    // Controls block.
    QPushButton* btn_restart = nullptr;
    QPushButton* btn_play = nullptr;
    QPushButton* btn_stop = nullptr;
    QPushButton* btn_mute = nullptr;
    QLabel* lbl_now = nullptr;
    QPushButton* btn_eq = nullptr;
private:
    // The one house EQ panel, made on the first open_eq and kept for the window's life.
    EqPanel* _eq_panel = nullptr;
    // Live key, tempo, sync, volume and the house EQ
    // Writes the settings 1500 ms after the last volume or mute change (single shot, restarted
    // by every change); made by the first _save_soon.
    QTimer* _save_soon_t = nullptr;
public:
    QLabel* lbl_time = nullptr;
    StepVolume* vol = nullptr;
    QLabel* lbl_key = nullptr;
    QLabel* lbl_tempo = nullptr;
    QLabel* lbl_sync = nullptr;
    QPushButton* btn_display = nullptr;
    QPushButton* btn_requests = nullptr;
    QPushButton* btn_next = nullptr;
    // Library panel.
    QLineEdit* search = nullptr;
    QLabel* lbl_count = nullptr;
    QPushButton* btn_wanted = nullptr;
    LibraryModel* lib_model = nullptr;
    LibraryView* lib_view = nullptr;
private:
    QByteArray _default_header_state;
    QFrame* _lib_panel = nullptr;
    // Preview panel.
    QWidget* _preview_panel = nullptr;
public:
    QStackedWidget* preview_stack = nullptr;
    QLabel* preview_idle = nullptr;
    VideoSurface* preview_video = nullptr;
    CdgView* preview_cdg = nullptr;
    QLabel* preview_audio = nullptr;
    QLabel* lbl_next = nullptr;
    // Rotation panel.
private:
    QFrame* _rot_panel = nullptr;
public:
    QLabel* lbl_rot_count = nullptr;
    RotationList* rotation_list = nullptr;
    QLineEdit* add_singer_edit = nullptr;
    QStringListModel* singer_completer_model = nullptr;
    // Queue panel.
private:
    QFrame* _queue_panel = nullptr;
public:
    QLabel* lbl_queue = nullptr;
    QueueList* queue_list = nullptr;
    QLabel* lbl_item_key = nullptr;
    QLabel* lbl_item_tempo = nullptr;
    // Waveform strip.
    WaveformWidget* wave = nullptr;
private:
    QList<OneRowWheel*> _wheels;
    QWidget* _pads_w = nullptr;
    // Docks: the central area (library first), the controls block and the built-in layout.
    QStackedWidget* _center = nullptr;
    QWidget* _controls_w = nullptr;
    QByteArray _default_layout;
public:
    // The View menu's lock action (made by the menus; null until then).
    QAction* act_lock = nullptr;
private:
    // The window's tick (100 ms), play-position saving (3 s), the countdown (1 s, started by the
    // countdown), the sign-up sheet polls (30 s), the audience texts' wait times (30 s) and the
    // keep-on-screen safety net (3 s); tests find them with timer_for().
    QTimer* ui_timer = nullptr;
    QTimer* _pos_timer = nullptr;
    QTimer* count_timer = nullptr;
    QTimer* _req_timer = nullptr;
    QTimer* _wait_timer = nullptr;
    QTimer* _onscreen_timer = nullptr;
    // Wall-clock seconds of the safety net's last re-fit of a maximized window (0: never).
    double _last_onscreen_fix = 0.0;
    // True only while _fix_live_widths runs the nested block-height pass.
    bool _in_block_heights = false;
    bool _blocks_settled = false;  // the block heights were settled for the first frame
    // The library search waits for a pause in typing (single shot, 180 ms).
    QTimer* _lib_timer = nullptr;
    // An exact search that found nothing is tried forgivingly after this (single shot, 450 ms).
    QTimer* _fuzzy_timer = nullptr;
    // A library change refreshes the table, keeping the view, at most this often (4000 ms).
    QTimer* _bg_lib_timer = nullptr;
    // Generation of the latest ordinary library search; the search worker reads it.
    std::atomic<int> _lib_gen{0};
    // The show database file the search worker opens: not looked up yet, or the file (empty for
    // a database without one, which the GUI thread then searches itself).
    std::optional<QString> _lib_db_path;
    // The "lib-search" worker; made by the first search that has a database file.
    std::unique_ptr<LibrarySearch> _lib_search;
    // True while the "lib-warm" thread runs (the thread holds its own share).
    std::shared_ptr<std::atomic<bool>> _warm_busy = std::make_shared<std::atomic<bool>>(false);
    // ---- look-ahead (next_song_check.h): the next-song check and its 8 s timer ----
    std::unique_ptr<NextSongCheck> _next_check;
    QTimer* _next_timer = nullptr;
    // ---- requests and Song Maker (requests.cpp) ----
    // The Requests Inbox, made on first opening and kept.
    requests_inbox::RequestsDialog* _req_dialog = nullptr;
    // The Song Maker's menu entries, shown while the Song Maker is available.
    QList<QAction*> _songmaker_actions;

public:
    // ---- audience screens (audience_screens.cpp, audience_texts.cpp) ----------------------
    // Whether a window built from now on starts its players from the event loop (tests that
    // build many windows without players turn it off); the window keeps what it was built with.
    static inline bool start_players_on_open = true;
private:
    bool _players_on_open = true;
    // A song was loaded at the previous page decision.
    bool _was_busy = false;
    std::unique_ptr<BreakBackground> _break_bg;
public:

    // ---- running turns (turn_runner.h, show_turns.cpp, show_tick.cpp) ----------------------
    // Monotonic seconds, as the wait estimates' clock gives them (wait_estimates()).
    double _mono_now() const;
    // Starting and ending turns, the countdown and crash resume (turn_runner.h); made by the
    // constructor, the countdown's and the position's timers are the window's.
    TurnRunner& turns() { return *_turns; }
private:
    std::unique_ptr<TurnRunner> _turns;
public:
    // What tests read of the tick's private state.
    bool get_ready_flag() const { return _get_ready; }
    int wave_token() const { return _wave_token; }

    // ---- renamed files and history import (admin_renames.cpp, admin_import.cpp) ----------
    // Shows the start-up rename check's counts when songs were re-pointed.
    void _renames_landed(const QVariant& result);
    // The KDB.mdb preselected by the history import's file dialog, or empty.
    QString _karma_start_file();
    // Starts an import job on the "HistoryImport" worker behind the progress window.
    void _start_history_import(
        std::function<history_import::ImportCounts(const std::function<void(const QString&)>&, const QString&)> job);
private:
    // The newest import's extraction folder; each import's job keeps its own until it ends.
    std::shared_ptr<QTemporaryDir> _hoster_tmp;
public:
    // New Night after the host said Yes: the backup, the clearing, the status line.
    void _new_night_steps();

    // Orderly close and crash resume (shutdown.cpp, turn_runner.cpp)
    // The question before closing while a song is loaded; true when the host said Yes.
    bool _confirm_quit();
    // The close from the agreement on: layout, the playing song, the backup, then every timer,
    // window, player and worker in turn.
    void _close_steps();
    // Runs one close step that may fail without stopping the rest (its error is logged under
    // `label`).
    void _close_step(const QString& label, const std::function<void()>& step);
    // Tells every player of the window and its screens to quit at once (MpvProcess::begin_stop),
    // so that they end side by side while the close goes on.
    void _players_begin_stop();
    // The close's automatic archive, written on a worker while a small window shows the wait
    // (the event loop runs meanwhile, the window's timers stopped); returns once the archive is
    // written or has failed (logged).
    void _backup_on_close();
    // The music window as made (null before); the setter is a seam for tests that put a window of
    // their own in its place.
    BgmWindow* bgm_win() const { return _bgm_win; }
    void set_bgm_win(BgmWindow* win) { _bgm_win = win; }
private:
    // The background-music window, once made; none before.
    BgmWindow* _bgm_win = nullptr;
public:
    bool quitting() const { return _quitting; }
    // Closes the window without the question (as the update installer's start does); the
    // close's answer.
    bool quit_without_asking();
    // Seconds since the epoch as the close's backup rule and the resume offer's age read them:
    // `_wall_clock` when set (tests), else the system clock.
    void set_wall_clock(std::function<double()> clock) { _wall_clock = std::move(clock); }
private:
    std::function<double()> _wall_clock;
public:
    double _wall_now() const;
    // Applying settings, theme, shortcuts and launchers (admin_settings.cpp, theme.cpp, keys.cpp,
    // admin_launchers.cpp)
    // Hands a saved Settings change to the running show, step by step in the order of
    // host_logic::apply_plan; `saved` tells whether the settings file was written (absent: the
    // write is still under way, and _show_settings_saved tells its outcome once it is known).
    void _apply_settings(const json::Json& before, const json::Json& after, std::optional<bool> saved);
    void _show_settings_saved(bool saved);
    // Runs `then` once every Settings save still being written has told its outcome, so a status
    // that follows the save (a sweep's count) is never covered by "Settings saved".
    void _after_settings_saved(std::function<void()> then);
private:
    int _settings_saves_pending = 0;
    std::vector<std::function<void()>> _when_settings_saved;
public:
    // The list keys of the four watched widgets; true when the key was used up.
    bool _list_key(QObject* obj, int key);

public:
    // Background music control
    // The section tab bar (its last tab is Background Music); made with the section tabs, none
    // before.
    QTabBar* section_tabs = nullptr;
    // The music engine, its start, volume, options' save, opener and indicator (music_control.h);
    // made by _build_ui.
    MusicControl& music_control() const { return *_music; }
private:
    // Makes the music control over what it may use of the window (bgm_control.cpp).
    void _make_music_control();
    MusicControl* _music = nullptr;

Q_SIGNALS:
    // Worker results, delivered queued on the main thread.
    void _renames_done(const QVariant& result);
    void _req_prepared(const QVariant& prepared, int n, int seen_at_start, const QString& err);
    void _lib_found(int gen, const velmora::ui::LibFound& payload);
    // Singer and queue actions: a drop's song records (target is a FileDrop) and the song book's end.
    void _files_read(int target, qint64 sid, const velmora::ui::SongList& songs, int skipped);
    void _songbook_written(const QString& path, qint64 songs, const QString& error);

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    // The second half of the constructor: signals, services, timers, the saved layout, the
    // first drawing and the start-up work.
    void _wire();
    // Logs a failure caught by `safe` and shows it in the status bar; a failing status report is
    // dropped.
    void _report_failure(const char* name, std::exception_ptr e);

    // The header's sort section and order, as a request of the search box's current text.
    LibSearchRequest _library_request(bool keep_view, bool fuzzy_ok);

    // The colour last put on the time label.
    std::optional<QString> _last_time_col;

    bool _refresh_pending = false;
    bool _quitting = false;
    bool _closing = false;  // the close's steps are running
    bool _get_ready = false;
    int _wave_token = -1;
    // The engine's song state as the music index's worker may read it: set on every engine
    // state change, read by the show-running hook.
    std::atomic<bool> _song_loaded{false};
    std::atomic<bool> _song_paused{false};
    app::FreezeWatch* _freezewatch = nullptr;
    requests::Fetcher* _req_fetcher = nullptr;

    // ---- phone requests: what the phone-request client reads and calls (requests.cpp) ----
public:
    config::Settings& live_settings() override { return settings; }
    show::ShowManager& live_show() override { return show_mgr; }
    db::ShowDB& live_db() override { return sdb; }
    const playback::PlaybackEngine* live_engine() const override { return engine; }
    void live_status(const QString& text) override { status(text); }
    void live_update_badge() override { update_requests_badge(); }
    void live_refresh_inbox() override;

    // Song Maker host: what the job owner reads and calls (song_maker_host.cpp); `status`,
    // `queue_songs` and `singer_names_tonight` above serve it as they are.
public:
    velmora::song_maker::SongMakerHost& maker_host() override { return *this; }
    velmora::song_maker::SongMaker*& maker_slot() override { return song_maker; }
    config::Settings& maker_settings() override { return settings; }
    SQLite::Database& main_con() override;
    std::optional<qint64> add_singer(const QString& name) override;
    void _note_change(const QString& path) override;
    void ready_notice(const QString& label, const QString& extra, const QString& offer,
                      std::function<void()> take_offer) override;

    // Song Maker account link and banner
private:
    // The Song Maker jobs window, made by the first ui::song_maker::open_jobs and kept (closing
    // it only hides it).
    velmora::ui::song_maker::JobsDialog* _songmaker_jobs = nullptr;
    // The job owner, made on first use (ui::song_maker::get_maker) and kept for the run.
    velmora::song_maker::SongMaker* song_maker = nullptr;
public:
    velmora::ui::song_maker::JobsDialog* songmaker_jobs() const { return _songmaker_jobs; }
    velmora::ui::song_maker::JobsDialog*& jobs_slot() override { return _songmaker_jobs; }

    // Menu bar and section tabs
public:
    // The Video menu's scaling entry (made by the menus; null until then).
    QAction* act_dpi = nullptr;
private:
    // Background Music tab: its room and the "On the screens" box (sections.cpp)
    MusicRoom* _music_room = nullptr;
    // The "On the screens" box, made with the music window; none before.
    std::unique_ptr<BgmPreview> _bgm_pv;
};

}  // namespace velmora::ui
