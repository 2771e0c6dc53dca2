// Song controls: key, tempo and sync of the playing song, the karaoke volume and mute (saved a
// moment after a burst of changes), and the house EQ panel with its button (SongControls,
// song_controls.h; its tick and read-outs are show_tick.cpp's).

#include "velmora/ui/main_window/show/song_controls.h"

#include "velmora/base/log.h"
#include "velmora/config/settings.h"
#include "velmora/base/threads.h"
#include "velmora/playback/engine.h"
#include "velmora/show/manager.h"
#include "velmora/ui/eq/eq_panel.h"
#include "velmora/ui/main_window/show/host_logic_live.h"
#include "velmora/ui/main_window/show/host_logic_queueing.h"
#include "velmora/ui/main_window/show/queue_control.h"
#include "velmora/ui/widgets/stepper.h"

#include <QPushButton>
#include <QTimer>

namespace velmora::ui {

VELMORA_LOGGER(lcLive, "velmora.ui.main_window")

SongControls::SongControls(Host host, QObject* parent) : HostObject(parent), _host(std::move(host)) {}

// ---- key, tempo and sync ----------------------------------------------------------------------
// The step reaches the player first; the queue row and the singer's saved key and tempo follow.
// With nothing loaded, key and tempo steps go to the queued song selected instead.

void SongControls::adjust_live_key(int delta) {
    playback::PlaybackEngine& engine = _host.ctx.engine;
    if (!engine.loaded()) {
        _host.queue.adjust_item(delta, 0);
        return;
    }
    const int limit = _host.ctx.settings.get(config::setting::MaxKeySteps);
    const int k = host_logic::live_key(engine.key(), delta, limit);
    engine.set_key(k);
    if (const std::optional<qint64> qid = _host.ctx.show.playing_item())
        _host.ctx.show.set_item_settings(*qid, k, std::nullopt);
    update_live_labels();
}

void SongControls::adjust_live_tempo(int delta) {
    playback::PlaybackEngine& engine = _host.ctx.engine;
    if (!engine.loaded()) {
        _host.queue.adjust_item(0, delta);
        return;
    }
    const int t = host_logic::live_tempo(engine.tempo(), delta);
    engine.set_tempo(t);
    if (const std::optional<qint64> qid = _host.ctx.show.playing_item())
        _host.ctx.show.set_item_settings(*qid, std::nullopt, t);
    update_live_labels();
}

// One offset for the whole show, between songs too. It is kept in memory only and reaches the
// file with the next save of the settings, whoever makes it.
void SongControls::adjust_sync(int delta) {
    const int v = host_logic::live_sync(_host.ctx.engine.audio_delay_ms(), delta);
    _host.ctx.engine.set_audio_delay(v);
    _host.ctx.settings.set(config::setting::SyncMs, v);
    update_live_labels();
}

// ---- volume and mute ---------------------------------------------------------------------------

void SongControls::on_mute(bool on) {
    _host.ctx.engine.set_muted(on);
    _host.ui.btn_mute->setText(host_logic::mute_text(on));
    _host.ctx.settings.set(config::setting::Muted, on);
    _save_soon();
}

// The button's toggle runs on_mute.
void SongControls::toggle_mute() { _host.ui.btn_mute->toggle(); }

void SongControls::restore_mute() {
    const bool muted = _host.ctx.settings.get(config::setting::Muted);
    _host.ctx.engine.set_muted(muted);
    // A change of the button runs on_mute, which writes its text.
    _host.ui.btn_mute->setChecked(muted);
}

void SongControls::step_volume(int delta) { _host.ui.vol->setValue(_host.ui.vol->value() + delta); }

void SongControls::on_volume(int v) {
    v = config::clamp_volume(v, config::setting::Volume);
    _host.ctx.engine.set_volume(v);
    _host.ctx.settings.set(config::setting::Volume, v);
    _save_soon();
}

// A held button or a turned wheel writes the settings file once, 1500 ms after its last step;
// a crash or a power cut after that keeps the volume and mute.
void SongControls::_save_soon() {
    if (!_save_soon_t) {
        _save_soon_t = new QTimer(this);
        _save_soon_t->setSingleShot(true);
        _save_soon_t->setInterval(1500);
        _host.ctx.connect(_save_soon_t, &QTimer::timeout, this, "_save_soon",
                          [this] { _host.ctx.settings.save_async(); });
    }
    _save_soon_t->start();
}

// ---- house EQ ----------------------------------------------------------------------------------

void SongControls::open_eq() {
    if (!_eq_panel) {
        json::Json presets = _host.ctx.settings.get(config::setting::EqPresets);
        if (!presets.is_object() || presets.empty()) presets = json::Json::object();
        _eq_panel = new EqPanel(_host.ctx.engine.eq(), &_host.ctx.window, presets);
        _host.ctx.connect(_eq_panel, &EqPanel::changed, this, "_on_eq_changed",
                          [this](const json::Json& eq) { _on_eq_changed(eq); });
        _host.ctx.connect(_eq_panel, &EqPanel::presets_changed, this, "_on_eq_presets",
                          [this](const json::Json& p) { _on_eq_presets(p); });
    }
    _eq_panel->show();
    _eq_panel->raise();
    _eq_panel->activateWindow();
}

void SongControls::_on_eq_changed(const json::Json& eq) {
    _host.ctx.engine.set_eq(eq);
    _host.ctx.settings.set(config::setting::Eq, _host.ctx.engine.eq());
    try {
        _host.ctx.settings.save_async();
    } catch (...) {
        log::exception(lcLive(), QStringLiteral("save EQ"));
    }
    update_eq_button();
}

void SongControls::_on_eq_presets(const json::Json& presets) {
    _host.ctx.settings.set(config::setting::EqPresets, presets);
    try {
        _host.ctx.settings.save_async();
    } catch (...) {
        log::exception(lcLive(), QStringLiteral("save EQ presets"));
    }
}

void SongControls::update_eq_button() {
    QPushButton* const btn_eq = _host.ui.btn_eq;
    if (!btn_eq) return;
    const auto look = host_logic::eq_button_look(_host.ctx.engine.eq(), _host.ctx.theme);
    btn_eq->setText(look.text);
    btn_eq->setStyleSheet(look.style);
}

}  // namespace velmora::ui
