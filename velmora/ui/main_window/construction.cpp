// Construction of the host window: it keeps the show's objects, sets its starting state and
// builds its interface.

#include "velmora/ui/main_window/main_window.h"

#include "velmora/app/freezewatch.h"
#include "velmora/music_index/music_index.h"
#include "velmora/playback/chain.h"
#include "velmora/playback/engine.h"
#include "velmora/requests/sheet_fetch.h"
#include "velmora/ui/main_window/host_logic.h"
#include "velmora/waveform/loader.h"
#include "velmora/config/paths.h"
#include "velmora/config/settings.h"
#include "velmora/config/theme.h"
#include "velmora/base/log.h"
#include "velmora/base/threads.h"
#include "velmora/library/manager.h"
#include "velmora/net/crash_report/reporter.h"
#include "velmora/show/manager.h"
#include "velmora/ui/widgets/hoverfx.h"

#include <QApplication>
#include <QStatusBar>
#include <QTimer>

namespace velmora::ui {

VELMORA_LOGGER(lcWindow, "velmora.ui.main_window")

MainWindow::MainWindow(config::Settings& settings_, db::ShowDB& sdb_, show::ShowManager& show,
                       library::LibraryManager& library_, const QString& mpv_path_, const QString& ffmpeg_)
    : QMainWindow(nullptr),
      settings(settings_),
      sdb(sdb_),
      show_mgr(show),
      library(library_),
      mpv_path(mpv_path_),
      ffmpeg(ffmpeg_) {
    qRegisterMetaType<NextCheckKey>();
    qRegisterMetaType<db::QueueRow>();
    qRegisterMetaType<library::SearchResult>();
    qRegisterMetaType<SongList>();

    json::Json stored_theme = settings[std::string("theme")];
    theme = stored_theme.is_object() ? stored_theme : json::Json::object();

    show_mgr.set_new_singer_position(json::to_qstring(settings[std::string("new_singer_position")]));
    setWindowTitle(config::APP_NAME + QLatin1Char(' ') + config::APP_VERSION());
    resize(1500, 900);

    // The engine and its sound settings come before any widget: the volume control starts at
    // the engine's volume and the preview paints the engine's CD+G frames.
    engine = new playback::PlaybackEngine(mpv_path.isEmpty() ? QStringLiteral("mpv") : mpv_path,
                                          json::to_qstring(settings[std::string("hwdec")]));
    engine->setParent(this);
    engine->volume = config::clamp_volume(settings[std::string("volume")], 100);
    engine->audio_delay_ms = host_logic::sync_offset_ms(settings[std::string("sync_ms")]);
    {
        json::Json flag = settings.get("loudness_default_v2");
        json::Json mode = settings[std::string("loudness_mode")];
        if (host_logic::carry_loudness_forward(flag, mode)) {
            settings.set("loudness_default_v2", flag);
            settings.set("loudness_mode", mode);
            try {
                settings.save();
            } catch (...) {
                // The changed values stay in memory and go out with the next save.
            }
        }
    }
    engine->loudness = json::to_qstring(settings[std::string("loudness_mode")]);
    engine->eq = playback::clean_eq(settings.get("eq"));
    // The music index asks from its worker thread: it reads the two flags, never the engine.
    connect(engine, &playback::PlaybackEngine::state_changed, this, [this] {
        _song_loaded.store(engine->loaded);
        _song_paused.store(engine->paused);
    });
    music_index::set_show_running([this] { return _song_loaded.load() && !_song_paused.load(); });
    const auto [main_device, sfx_device] = _audio_devices();
    engine->audio_device = main_device;
    engine->sfx_device = sfx_device;
    engine->audio_buffer = host_logic::audio_buffer_seconds(settings[std::string("audio_buffer_seconds")]);
    _get_ready = false;
    waveloader = new waveform::WaveformLoader(ffmpeg, this);
    _wave_token = -1;

    _lib_timer = new QTimer(this);
    _lib_timer->setSingleShot(true);
    _lib_timer->setInterval(180);
    connect(_lib_timer, &QTimer::timeout, this, [this] { refresh_library(); });
    _fuzzy_timer = new QTimer(this);
    _fuzzy_timer->setSingleShot(true);
    _fuzzy_timer->setInterval(450);
    connect(_fuzzy_timer, &QTimer::timeout, this, [this] { refresh_library(false, true); });
    _bg_lib_timer = new QTimer(this);
    _bg_lib_timer->setSingleShot(true);
    _bg_lib_timer->setInterval(4000);
    connect(_bg_lib_timer, &QTimer::timeout, this, [this] { refresh_library(true); });
    qRegisterMetaType<LibFound>();
    connect(this, &MainWindow::_lib_found, this,
            threads::guard([this](int gen, const LibFound& payload) { _on_lib_found(gen, payload); }));
    connect(&library, &library::LibraryManager::changed, this, threads::guard([this] { _library_changed(); }));
    // The search worker stops cleanly at quit (the process ends without destroying the window).
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { _lib_search.reset(); });

    statusBar();
    _build_ui();
    _build_menu();
    _build_section_tabs();
    _build_shortcuts();
    apply_theme();
    _update_eq_button();
    _restore_library_header();
    refresh_library();
    QTimer::singleShot(10000, this, threads::guard([this] { _warm_library(); }));

    // The sheet begins with the graded hover rules; the fade steps buttons through them.
    hoverfx::install(qApp);
    _freezewatch = new app::FreezeWatch(this);
    _freezewatch->start();
    // The sign-up sheet is read 3 s after start, then every POLL_SECONDS.
    QTimer::singleShot(3000, this, threads::guard([this] { poll_requests(); }));
    auto* requests_poll = new QTimer(this);
    connect(requests_poll, &QTimer::timeout, this, [this] { threads::run_guarded([this] { poll_requests(); }); });
    requests_poll->start(requests::POLL_SECONDS * 1000);
    // The Requests button shows its count once the event loop runs.
    QTimer::singleShot(0, this, threads::guard([this] { update_requests_badge(); }));
    // The next singer's song file is checked every 8 s while the show goes on.
    connect(this, &MainWindow::_next_checked_sig, this, &MainWindow::_next_check_done);
    _next_timer = new QTimer(this);
    connect(_next_timer, &QTimer::timeout, this, [this] { _check_next_song(); });
    _next_timer->start(8000);
    // The own-music index is brought up to date once, well after start-up.
    QTimer::singleShot(45000, this, [this] { _index_music(); });
    // After the timers: errors from here on, and a crash or an unclean close of the last run,
    // reach the maker as reports.
    try {
        crash_reporter = net::crash_report::start(settings, show_mgr.interrupted_item().has_value());
    } catch (...) {
        log::exception(lcWindow(), QStringLiteral("crash reports"));
    }
}

MainWindow::~MainWindow() {
    music_index::set_show_running({});
    // The search worker reads _lib_gen and emits through this window: it ends first.
    _lib_search.reset();
}

}  // namespace velmora::ui
