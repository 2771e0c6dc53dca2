// Live controls of the playing song: the house EQ panel and its button.

#include "velmora/ui/main_window/main_window.h"

#include "velmora/base/log.h"
#include "velmora/config/settings.h"
#include "velmora/playback/engine.h"
#include "velmora/ui/eq/eq_panel.h"
#include "velmora/ui/main_window/host_logic.h"

#include <QPushButton>

namespace velmora::ui {

VELMORA_LOGGER(lcLive, "velmora.ui.main_window")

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
        settings.save();
    } catch (...) {
        log::exception(lcLive(), QStringLiteral("save EQ"));
    }
    _update_eq_button();
}

void MainWindow::_on_eq_presets(const json::Json& presets) {
    settings.set("eq_presets", presets);
    try {
        settings.save();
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
