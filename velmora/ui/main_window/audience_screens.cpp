// The audience screens seen from the host window: the device pair of the players and the
// Singer Display button that follows the real state.

#include "velmora/ui/main_window/host_logic.h"
#include "velmora/ui/main_window/main_window.h"

#include "velmora/config/settings.h"

#include <QPushButton>

namespace velmora::ui {

std::pair<QString, QString> MainWindow::_audio_devices() {
    return host_logic::audio_devices(json::to_qstring(settings[std::string("audio_device")]),
                                     json::to_qstring(settings[std::string("sfx_device")]));
}

void MainWindow::_sync_display_button() {
    if (btn_display == nullptr) return;
    const bool on = display_on;
    const QString want = QStringLiteral("Singer Display: ") + (on ? QStringLiteral("ON") : QStringLiteral("OFF"));
    if (btn_display->isChecked() == on && btn_display->text() == want) return;
    // Signals stay blocked so the correction doesn't run the button's own toggle handler.
    const bool was = btn_display->blockSignals(true);
    btn_display->setChecked(on);
    btn_display->setText(want);
    btn_display->blockSignals(was);
}

}  // namespace velmora::ui
