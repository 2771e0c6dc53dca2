// The transport from the host window: Next Singer, Play/Pause, Stop, Stop All and Start Over,
// the window's answer to the engine's state, and whether a song or a music track is loaded
// (Transport, transport.h). The turns they start and stop are the TurnRunner's (turn_runner.h).

#include "velmora/ui/main_window/show/transport.h"

#include "velmora/bgm/engine.h"
#include "velmora/config/settings.h"
#include "velmora/playback/engine.h"
#include "velmora/ui/main_window/show/host_logic_show.h"
#include "velmora/ui/main_window/engines/music_control.h"
#include "velmora/ui/main_window/show/turn_runner.h"

#include <utility>

namespace velmora::ui {

Transport::Transport(Host host, QObject* parent) : HostObject(parent), _host(std::move(host)) {
    // The music index asks from its worker thread: it reads the two flags, never the engine.
    _host.ctx.connect(&_host.ctx.engine, &playback::PlaybackEngine::state_changed, this, "Transport", [this] {
        _song_loaded.store(_host.ctx.engine.loaded());
        _song_paused.store(_host.ctx.engine.paused());
        if (_song_loaded.load()) _host.note_song_loaded();
    });
}

// ---- the transport ---------------------------------------------------------------------------

void Transport::on_next_singer() {
    if (_host.offer_new_night()) return;
    _host.turns.start_next();
}

void Transport::on_engine_state() {
    _host.ctx.live_labels_changed();
    _host.ctx.outputs_changed();
}

bool Transport::show_playing() const {
    if (_host.ctx.engine.loaded()) return true;
    const bgm::BackgroundMusic* music = _host.music.music();
    return music && !music->current().isEmpty();
}

void Transport::on_play_pause() {
    if (_host.ctx.engine.loaded())
        _host.ctx.engine.toggle_pause();
    else
        on_next_singer();
}

void Transport::on_stop() try {
    _host.turns.cancel_countdown();
    playback::PlaybackEngine& engine = _host.ctx.engine;
    const double secs = _host.ctx.settings.get(config::setting::StopFadeSeconds);
    bgm::BackgroundMusic* music = _host.music.music();
    if (!engine.loaded() && music != nullptr && (music->level() > 0.5 || music->audible_target() > 0)) {
        music->stop();
        _host.ctx.status(QStringLiteral(
            "Background music stopped. It comes back after the next singer, or press Play on the BGM box."));
        return;
    }
    if (engine.loaded()) {
        engine.set_fade_picture(_host.ctx.settings.get(config::setting::StopFadePicture));
        engine.fade_stop(secs);
    }
} catch (...) {
    _host.ctx.report_failure("on_stop", std::current_exception());
}

void Transport::on_stop_all() {
    if (_host.ctx.engine.loaded()) on_stop();
    if (_host.music.music() != nullptr) _host.music.music()->stop();
    _host.ctx.status(QStringLiteral("Stopped everything (Ctrl+Shift+S)"));
}

void Transport::on_restart() { _host.ctx.engine.restart(); }

}  // namespace velmora::ui
