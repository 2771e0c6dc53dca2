// Live controls: key, tempo and sync of the playing song, the karaoke volume and mute (saved a
// moment after a burst of changes), the display-scaling switch, the feedback form, and the house
// EQ panel with its button.

#include "velmora/ui/main_window/main_window.h"

#include "velmora/base/log.h"
#include "velmora/config/settings.h"
#include "velmora/base/threads.h"
#include "velmora/playback/engine.h"
#include "velmora/show/manager.h"
#include "velmora/ui/eq/eq_panel.h"
#include "velmora/ui/main_window/host_logic_live.h"
#include "velmora/ui/main_window/host_logic_queueing.h"
#include "velmora/ui/main_window/queue_control.h"
#include "velmora/ui/feedback/form.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace velmora::ui {

VELMORA_LOGGER(lcLive, "velmora.ui.main_window")

// ---- key, tempo and sync ----------------------------------------------------------------------
// The step reaches the player first; the queue row and the singer's saved key and tempo follow.
// With nothing loaded, key and tempo steps go to the queued song selected instead.

void MainWindow::adjust_live_key(int delta) {
    if (!engine || !engine->loaded) {
        _queue->adjust_item(delta, 0);
        return;
    }
    const int limit = host_logic::key_limit(settings[std::string("max_key_steps")]);
    const int k = host_logic::live_key(engine->key, delta, limit);
    engine->set_key(k);
    if (const std::optional<qint64> qid = show_mgr.playing_item()) show_mgr.set_item_settings(*qid, k, std::nullopt);
    _update_live_labels();
}

void MainWindow::adjust_live_tempo(int delta) {
    if (!engine || !engine->loaded) {
        _queue->adjust_item(0, delta);
        return;
    }
    const int t = host_logic::live_tempo(engine->tempo, delta);
    engine->set_tempo(t);
    if (const std::optional<qint64> qid = show_mgr.playing_item()) show_mgr.set_item_settings(*qid, std::nullopt, t);
    _update_live_labels();
}

// One offset for the whole show, between songs too. It is kept in memory only and reaches the
// file with the next save of the settings, whoever makes it.
void MainWindow::adjust_sync(int delta) {
    const int v = host_logic::live_sync(engine->audio_delay_ms, delta);
    engine->set_audio_delay(v);
    settings.set("sync_ms", v);
    _update_live_labels();
}

// ---- volume and mute ---------------------------------------------------------------------------

void MainWindow::on_mute(bool on) {
    engine->set_muted(on);
    btn_mute->setText(host_logic::mute_text(on));
    settings.set("muted", on);
    _save_soon();
}

void MainWindow::on_volume(int v) {
    v = config::clamp_volume(v, 100);
    engine->set_volume(v);
    settings.set("volume", v);
    _save_soon();
}

// A held button or a turned wheel writes the settings file once, 1500 ms after its last step;
// a crash or a power cut after that keeps the volume and mute.
void MainWindow::_save_soon() {
    if (!_save_soon_t) {
        _save_soon_t = new QTimer(this);
        _save_soon_t->setSingleShot(true);
        _save_soon_t->setInterval(1500);
        connect(_save_soon_t, &QTimer::timeout, this, [this] { threads::run_guarded([this] { settings.save_async(); }); });
    }
    _save_soon_t->start();
}

// ---- window commands ---------------------------------------------------------------------------

// The scaling mode is chosen while the program starts, before its first window, so the change
// is written at once and takes effect with the next start.
void MainWindow::_toggle_dpi(bool on) {
    settings.set("dpi_whole_steps", on);
    settings.save_async();
    QMessageBox::information(this, host_logic::dpi_title(), host_logic::dpi_message(on));
}

// The form may store a reply address in the settings; they are saved however it closed.
void MainWindow::open_feedback(const QString& topic) {
    {
        feedback::FeedbackDialog form(settings, this, topic.isEmpty() ? QStringLiteral("General") : topic);
        form.exec();
    }
    settings.save_async();
}

// ---- house EQ ----------------------------------------------------------------------------------

void MainWindow::open_eq() {
    if (!_eq_panel) {
        json::Json presets = settings.get("eq_presets");
        if (!presets.is_object() || presets.empty()) presets = json::Json::object();
        _eq_panel = new EqPanel(engine ? engine->eq : json::Json::object(), this, presets);
        connect(_eq_panel, &EqPanel::changed, this, [this](const json::Json& eq) { _on_eq_changed(eq); });
        connect(_eq_panel, &EqPanel::presets_changed, this, [this](const json::Json& p) { _on_eq_presets(p); });
    }
    _eq_panel->show();
    _eq_panel->raise();
    _eq_panel->activateWindow();
}

void MainWindow::_on_eq_changed(const json::Json& eq) {
    if (engine) {
        engine->set_eq(eq);
        settings.set("eq", engine->eq);
    }
    try {
        settings.save_async();
    } catch (...) {
        log::exception(lcLive(), QStringLiteral("save EQ"));
    }
    _update_eq_button();
}

void MainWindow::_on_eq_presets(const json::Json& presets) {
    settings.set("eq_presets", presets);
    try {
        settings.save_async();
    } catch (...) {
        log::exception(lcLive(), QStringLiteral("save EQ presets"));
    }
}

void MainWindow::_update_eq_button() {
    if (!btn_eq) return;
    const auto look = host_logic::eq_button_look(engine ? engine->eq : json::Json::object(), theme);
    btn_eq->setText(look.text);
    btn_eq->setStyleSheet(look.style);
}

}  // namespace velmora::ui
