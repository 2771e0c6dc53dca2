// The audience screens seen from the host window: the players and the output windows at
// start-up, Vid 2 and Vid 3 following the settings, placing the windows on their monitors,
// what every screen shows from moment to moment, the UP NEXT screen's settings and its
// background, and the Singer Display button that follows the real state.

#include "velmora/ui/main_window/frame/audience_screens.h"
#include "velmora/config/counts.h"
#include "velmora/config/option_rows.h"
#include "velmora/config/paths.h"
#include "velmora/config/theme.h"

#include "velmora/ui/main_window/host_hooks.h"
#include "velmora/ui/main_window/host_logic_audience.h"
#include "velmora/ui/main_window/host_logic_audience_windows.h"

#include "velmora/base/log.h"
#include "velmora/base/threads.h"
#include "velmora/bgm/screens.h"
#include "velmora/config/settings.h"
#include "velmora/mpvplayer/mpv_process.h"
#include "velmora/playback/engine.h"
#include "velmora/platform/desktop/screen_inhibit.h"
#include "velmora/platform/windows/window_system.h"
#include "velmora/show/manager.h"
#include "velmora/ui/audience/break_screen.h"
#include "velmora/ui/audience/output_window.h"
#include "velmora/ui/audience/tips.h"
#include "velmora/ui/audience/video_surface.h"
#include "velmora/ui/main_window/engines/music_control.h"
#include "velmora/ui/main_window/engines/soundboard.h"
#include "velmora/ui/main_window/frame/window_layout.h"
#include "velmora/ui/widgets/screen_order.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>

namespace velmora::ui {

// Opens the output windows, ties them to their video, clip and music players, and sends them
// pages, texts and colours. Slot 0 is opened together with the engine's master player, the other
// slots with one mirror each; a window has to stand in _host.outputs before those players are
// made, because they draw into its native surfaces. Placement, the Singer Display switch and a
// clip's end all lead to update_outputs, which works out the pages afresh from the engine, the
// music, the soundboard and _display_on. sync_output_set does nothing until start_players has made
// the master.
VELMORA_LOGGER(lcScreens, "velmora.ui.main_window")

namespace {

// Both native ids together, so that reset_output_windows can tell a window which surfaces it had
// before its flags changed.
std::pair<quint64, quint64> surface_ids(const OutputWindow& w) { return {w.video->wid(), w.fx_surface->wid()}; }

}  // namespace

AudienceScreens::AudienceScreens(Host host, QObject* parent)
    : HostObject(parent), _host(std::move(host)), _players_on_open(start_players_on_open) {}

// ---- players and windows -------------------------------------------------------------------

void AudienceScreens::start_players() {
    playback::PlaybackEngine* engine = &_host.ctx.engine;
    config::Settings& settings = _host.ctx.settings;
    // Returns before the first window or player is made. sync_output_set checks the same path, so
    // a later change of the settings opens no window either.
    if (_host.ctx.mpv_path.isEmpty()) {
        QMessageBox::critical(&_host.ctx.window, QStringLiteral("Video engine missing"), host_logic::mpv_missing_text());
        return;
    }
    // The players start one per turn from the next one on, so that the window answers
    // between them; what they are told meanwhile waits for their connection.
    const mpvplayer::MpvProcess::PacedStarts paced;
    // The window comes first because the master needs the native id of its video surface. Slot 0
    // is opened without a look at its enabled record; only the slots from 1 up are optional.
    create_output(0);
    engine->create_master(qint64(_host.outputs[0]->video->wid()));
    _host.outputs[0]->start_fx_player();
    engine->add_mirror(QStringLiteral("preview"), qint64(_host.ui.preview_video->wid()));
    const json::Json records = settings.get(config::setting::Outputs);
    for (int i = 1; i < config::OUTPUT_COUNT; ++i) {
        if (!host_logic::output_slot(records, i).enabled) continue;
        create_output(i);
        engine->add_mirror(host_logic::mirror_name(i), qint64(_host.outputs[i]->video->wid()));
        _host.outputs[i]->start_fx_player();
    }
    engine->create_sfx(settings.get(config::setting::SoundboardVolume));
    if (engine->sfx()) {
        Soundboard* pads = &_host.soundboard;
        _host.ctx.connect(engine->sfx(), &mpvplayer::MpvProcess::end_file, pads, "effects_player_ended",
                          [pads](const QString& reason, const QString&) { pads->effects_player_ended(reason); });
    }
    // Vid 1's clip player is the only one with sound: it plays on the effects device.
    _host.outputs[0]->fx->set(QStringLiteral("audio-device"), json::from_qstring(engine->sfx_device()));
    if (_host.music.enabled()) {
        try {
            // A music engine that throws here is logged and passed over, so the mute, the
            // placement and the contents below still follow.
            _host.music.start();
        } catch (...) {
            log::exception(lcScreens(), QStringLiteral("Background music didn't start"));
        }
    }
    // Comes after the master, the mirrors, the effects player and the music have had their start,
    // since the mute can only go on players that exist.
    Q_EMIT mute_restore_wanted();
    place_outputs();
    configure_outputs_content();
    update_outputs();
}

// Makes, connects, stores and places one window, but leaves the master or mirror and the clip
// player to the caller, which reads the surface id from the slot. The slot must be empty on entry:
// a window already there would be overwritten without being closed.
void AudienceScreens::create_output(int i) {
    config::Settings& settings = _host.ctx.settings;
    auto* w = new OutputWindow(i, *_host.ctx.engine.cdg(), _host.ctx.mpv_path, settings.get(config::setting::Hwdec));
    try {
        w->owner_hwnd = qint64(_host.ctx.window.winId());
    } catch (...) {
        // Without a native handle of the host window the output window just has no owner.
    }
    try {
        QWidget* window = &_host.ctx.window;
        // A function rather than a point: the centre is worked out at each call and so follows the
        // host window when it is moved.
        w->owner_center = [window]() -> std::optional<QPoint> { return window->frameGeometry().center(); };
    } catch (...) {
        // Only an allocation can fail here; the window then places itself without the host's centre.
    }
    // A finished clip can change clip_playing, so the page decision has to be made again.
    _host.ctx.connect(w, &OutputWindow::fx_finished, this, "update_outputs", [this] { update_outputs(); });
    // Captures the slot number, not the window: _reattach_output looks the slot up when the signal
    // comes and leaves if it is empty.
    _host.ctx.connect(w, &OutputWindow::surfaces_changed, this, "_reattach_output", [this, i] { _reattach_output(i); });
    _host.ctx.connect(w, &OutputWindow::maximized, this, "create_output", [this] {
        // The placement runs 150 ms after the signal, outside the window's own handler. It goes
        // through all the slots, not just the window that was maximized.
        _host.ctx.later(150, this, "fullscreen_output_here", [this] { fullscreen_output_here(); });
    });
    _host.ctx.connect(w, &OutputWindow::escape, this, "free_host_screen",
                      [this] { _host.layout.free_host_screen(QStringLiteral("double-click")); });
    if (w->fx_device) {
        _host.ctx.connect(w->fx_device, &mpvplayer::DeviceWatch::lost, this, "status",
                          [this](const QString& text) { _host.ctx.status(text); });
        _host.ctx.connect(w->fx_device, &mpvplayer::DeviceWatch::back, this, "status",
                          [this](const QString& text) { _host.ctx.status(text); });
    }
    // In its slot before it is placed: a placement that rebuilds the surfaces finds it there.
    _host.outputs[i] = w;
    w->place(_host.layout.safe_screen(host_logic::output_slot(settings.get(config::setting::Outputs), i).screen));
    // At start-up this line runs before _host.music.start(). It gives a music player to a window
    // that is opened later, while the music engine is there.
    if (_host.music.music()) w->start_bgm_player();
}

void AudienceScreens::_reattach_output(int i) {
    if (i < 0 || i >= config::OUTPUT_COUNT || _host.outputs[i] == nullptr) return;
    OutputWindow* w = _host.outputs[i];
    const qint64 wid = qint64(w->video->wid());
    playback::PlaybackEngine& engine = _host.ctx.engine;
    // Slot 0 shows the master, the other slots their mirror. While create_output places a new
    // window, its player is still to be made and will read the surface id as it then stands, so a
    // surface change that early needs no reattaching.
    if (i == 0 && engine.master()) {
        engine.master()->reattach(wid);
    } else if (mpvplayer::MpvProcess* mirror = engine.mirror(host_logic::mirror_name(i))) {
        mirror->reattach(wid);
    }
    // The clip player is left out here because the window restarts that one itself.
    if (w->bgmv) w->bgmv->reattach(qint64(w->bgm_surface->wid()));
}

void AudienceScreens::sync_output_set() {
    playback::PlaybackEngine& engine = _host.ctx.engine;
    // Before start_players has made the master there is nothing for a mirror to follow, so no
    // window is opened yet; start_players reads the same records when it runs.
    if (_host.ctx.mpv_path.isEmpty() || engine.master() == nullptr) return;
    const json::Json records = _host.ctx.settings.get(config::setting::Outputs);
    for (int i = 1; i < config::OUTPUT_COUNT; ++i) {
        // Only a difference acts. With Vid 2 wanted and already open, and Vid 3 open but just
        // switched off, slot 1 is left alone and slot 2 is closed.
        const bool want = host_logic::output_slot(records, i).enabled;
        const bool have = _host.outputs[i] != nullptr;
        if (want && !have) {
            create_output(i);
            engine.add_mirror(host_logic::mirror_name(i), qint64(_host.outputs[i]->video->wid()));
            _host.outputs[i]->start_fx_player();
        } else if (have && !want) {
            OutputWindow* w = _host.outputs[i];
            // The mirror goes before its window because it draws into that window's video surface.
            engine.remove_mirror(host_logic::mirror_name(i));
            w->fx->dismiss();
            w->allow_close = true;
            w->close();
            // Deletion waits for the event loop, so a handler of this window that is still running
            // can finish. The slot is emptied at once, which keeps place_outputs below from
            // touching the window.
            w->deleteLater();
            _host.outputs[i] = nullptr;
        }
    }
    place_outputs();
}

// ---- placement -----------------------------------------------------------------------------

void AudienceScreens::place_outputs() {
    const json::Json records = _host.ctx.settings.get(config::setting::Outputs);
    for (int i = 0; i < int(_host.outputs.size()); ++i)
        if (OutputWindow* w = _host.outputs[i]) w->place(_host.layout.safe_screen(host_logic::output_slot(records, i).screen));
    update_outputs();
}

void AudienceScreens::screens_changed() {
    // Every change places the screens once; nothing is merged.
    _host.ctx.later(500, this, "place_outputs", [this] {
        // Asked when the delay ends, not when it starts, because the close may begin within those
        // 500 ms. Two monitor changes 100 ms apart reach this point twice.
        if (_host.quitting()) return;
        if (_host.ctx.hooks.on_startup_task) _host.ctx.hooks.on_startup_task(QStringLiteral("place_outputs"));
        place_outputs();
    });
}

void AudienceScreens::reset_output_windows() {
    int n = 0;
    for (OutputWindow* w : _host.outputs) {
        if (w == nullptr) continue;
        // Has to be read before bring_into_view, which can replace the native surfaces and with
        // them the ids.
        const std::pair<quint64, quint64> before = surface_ids(*w);
        const bool was_visible = w->isVisible();
        w->bring_into_view();
        // New window flags hide a window: bring back the ones that were up.
        if (was_visible) {
            w->show();
            w->raise();
        }
        ++n;
        // New native surfaces: the window restarts its clip player and asks for the others.
        w->surfaces_moved(before);
    }
    bool any_visible = false;
    for (OutputWindow* w : _host.outputs)
        if (w && w->isVisible()) any_visible = true;
    // Windows that exist but are all hidden would leave the host with nothing to see, so the
    // Singer Display is switched on; that call runs update_outputs itself. With no window at all,
    // n is 0 and the display stays as it was.
    if (n > 0 && !any_visible) set_display_on(true);
    else update_outputs();
    _host.ctx.status(host_logic::reset_status(n));
}

void AudienceScreens::fullscreen_output_here() {
    std::vector<QRect> monitors;
    for (QScreen* s : screens_in_order()) monitors.push_back(s->geometry());
    std::vector<host_logic::WindowSpot> spots;
    for (OutputWindow* w : _host.outputs) {
        host_logic::WindowSpot spot;
        if (w) {
            spot.present = true;
            spot.screen_index = w->screen_index;
            spot.centre = w->frameGeometry().center();
        }
        // An empty slot adds a spot too, so that index i in the plan's verdicts and targets is
        // also slot i of _host.outputs.
        spots.push_back(spot);
    }
    const host_logic::FullscreenPlan plan = host_logic::fullscreen_plan(spots, monitors, _host.layout.host_screen_index());
    config::Settings& settings = _host.ctx.settings;
    for (std::size_t i = 0; i < plan.verdicts.size(); ++i) {
        if (plan.verdicts[i] != host_logic::Fullscreen::Made) continue;
        const int target = plan.targets[i];
        _host.outputs[int(i)]->place(target);
        settings.edit([&](json::Json& stored) {
            // The stored list may be missing, too short or hold something other than objects. For
            // slot 2 and a list of one record, two unused records are added, the size becomes 3
            // and recs[2] can be written.
            json::Json& recs = stored[config::setting::Outputs.key];
            if (!recs.is_array()) recs = json::Json::array();
            while (recs.size() <= i) recs.push_back(config::unused_output());
            if (!recs[i].is_object()) {
                recs[i] = json::Json::object();
                config::store_in(recs[i], config::output_option::Enabled, false);
            }
            config::store_in(recs[i], config::output_option::Screen, target);
        });
    }
    // One save covers all the screens changed above. With none made, settings and pages stay as
    // they are and only the status line reports.
    if (plan.made > 0) {
        settings.save_async();
        update_outputs();
    }
    _host.ctx.status(plan.status);
}

// ---- what every screen shows ----------------------------------------------------------------

void AudienceScreens::update_outputs() {
    _host.ctx.guarded("update_outputs", [&] {
        Soundboard& pads = _host.soundboard;
        host_logic::OutputInputs in;
        // The decision is made twice. This first round only asks whether running clips must stop,
        // and needs _was_busy from the previous pass to tell a song that has just been loaded from
        // one that was there already.
        in.loaded = _host.ctx.engine.loaded();
        in.was_busy = _was_busy;
        in.looping = pads.looping().has_value();
        if (host_logic::decide_outputs(in).stop_clips) {
            // Cleared first: the clip's end runs this again, which must not stop anything.
            pads.set_looping(std::nullopt);
            for (OutputWindow* w : _host.outputs)
                if (w) w->stop_fx();
        }
        // From here on was_busy equals loaded, and looping is read again because the stop above
        // may have cleared it. The second decision therefore works on the settled state, not on
        // the change.
        _was_busy = in.loaded;
        in.was_busy = _was_busy;
        in.looping = pads.looping().has_value();
        in.mode = _host.ctx.engine.mode();
        in.bgm_video = _host.music.music_screens() != nullptr && _host.music.music_screens()->on;
        in.display_on = _display_on;
        in.clip_playing = false;
        for (OutputWindow* w : _host.outputs)
            if (w && w->fx_playing) in.clip_playing = true;
        const platform::Windowing windowing = platform::windowing();
        // XWayland counts as Wayland because a Wayland compositor runs the desktop there too.
        in.wayland = windowing == platform::Windowing::XWayland || windowing == platform::Windowing::Wayland;
        const host_logic::OutputDecision d = host_logic::decide_outputs(in);
        _keep_screens_on(d.keep_screens_on);
        for (OutputWindow* w : _host.outputs) {
            if (w == nullptr) continue;
            w->set_base_page(d.page);
            w->set_live(d.live);
        }
        sync_display_button();
        _host.ui.preview_stack->setCurrentIndex(d.preview_page);
        _host.ui.preview_idle->setText(d.idle_text);
    });
}

// The desktop's interface is reached for the first time when the screens first go live.
void AudienceScreens::_keep_screens_on(bool on) {
    // Made once and then kept; being a child of this object, it is deleted with it. Switching off
    // before the first switching on creates nothing.
    if (on && !_inhibit)
        _inhibit = new platform::ScreenInhibit(config::APP_NAME, platform::ScreenInhibit::session_bus(), this);
    if (_inhibit) _inhibit->set_wanted(on);
}

std::pair<QString, QString> AudienceScreens::audio_devices() {
    config::Settings& settings = _host.ctx.settings;
    return host_logic::audio_devices(settings.get(config::setting::AudioDevice), settings.get(config::setting::SfxDevice));
}

void AudienceScreens::set_display_on(bool on) {
    // Stored first, because both the button and update_outputs read it.
    _display_on = on;
    sync_display_button();
    if (!on) _host.ctx.countdown_cancel_wanted();
    update_outputs();
}

void AudienceScreens::sync_display_button() {
    QPushButton* btn_display = _host.ui.btn_display;
    if (btn_display == nullptr) return;
    const bool on = _display_on;
    const QString want = host_logic::display_button_text(on);
    // Check and text are compared together, so a button with the right check but an old text is
    // still corrected.
    if (btn_display->isChecked() == on && btn_display->text() == want) return;
    // Signals stay blocked so the correction doesn't run the button's own toggle handler.
    const bool was = btn_display->blockSignals(true);
    btn_display->setChecked(on);
    btn_display->setText(want);
    // Puts back the earlier state instead of plain false, so signals a caller had already blocked
    // stay blocked.
    btn_display->blockSignals(was);
}

// ---- the UP NEXT screen's settings and background ---------------------------------------------

void AudienceScreens::configure_outputs_content() {
    config::Settings& settings = _host.ctx.settings;
    const json::Json theme = _host.ctx.theme;
    BreakColors colors;
    colors.bg = config::theme_colour(theme, "break_bg");
    colors.title = config::theme_colour(theme, "break_title");
    colors.text = config::theme_colour(theme, "break_text");
    colors.next = config::theme_colour(theme, "break_next");
    using namespace config;
    const QString logo = settings.get(setting::BreakLogo);
    for (OutputWindow* w : _host.outputs) {
        if (w == nullptr) continue;
        // Scales are stored as percentages and passed on as factors: 150 becomes 1.5. The divisor
        // 100.0 keeps the fraction even for a whole number.
        w->break_screen->configure(settings.get(setting::BreakTitle), settings.get(setting::BreakMessage),
                                   settings.get(setting::QrUrl), settings.get(setting::QrCaption), logo, colors,
                                   settings.get(setting::BreakNameScale) / 100.0, settings.get(setting::QrImage),
                                   settings.get(setting::QrSide), settings.get(setting::QrSize) / 100.0,
                                   settings.get(setting::QrCaptionColor));
        w->break_screen->set_tips(tip_entries(settings), settings.get(setting::TipShowQr));
        w->audio_screen->configure(QStringLiteral("NOW SINGING"), QString(), QString(), QString(), logo, colors);
    }
    // Sent after the loop, when the break screens already have their new texts and colours.
    Q_EMIT break_video_wanted();
    _host.ctx.display_content_changed();
}

}  // namespace velmora::ui
