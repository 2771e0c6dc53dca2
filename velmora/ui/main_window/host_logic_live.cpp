// Texts of the live controls (key, tempo, sync, volume, house EQ).

#include "velmora/ui/main_window/host_logic.h"

#include "velmora/playback/chain.h"

namespace velmora::ui::host_logic {

EqButtonLook eq_button_look(const json::Json& eq, const json::Json& theme) {
    if (playback::eq_is_flat(eq)) return {QStringLiteral("🎚 EQ"), QString()};
    QString accent = QStringLiteral("#f2a33a");
    if (theme.is_object()) {
        auto it = theme.find("accent");
        if (it != theme.end() && it->is_string()) accent = QString::fromStdString(it->get<std::string>());
    }
    return {QStringLiteral("🎚 EQ ON"), QStringLiteral("color:") + accent + QStringLiteral("; font-weight:bold;")};
}

}  // namespace velmora::ui::host_logic
