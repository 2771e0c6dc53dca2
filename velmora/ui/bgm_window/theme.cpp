// Recolouring an open Background Music window when the host's theme changes (or while Settings
// previews one), without building it again.

#include "velmora/ui/bgm_window/bgm_window.h"

#include "velmora/ui/bgm_window/lanes.h"
#include "velmora/ui/bgm_window/palette.h"
#include "velmora/ui/widgets/waveform.h"

#include <QLabel>

namespace velmora::ui::bgm_window {

void BgmWindow::apply_theme(const json::Json& theme) {
    set_palette(theme);
    // The arrow pictures made at construction stay: only their addresses go into the sheet.
    setStyleSheet(qss_with(_arrows));
    const Palette& pal = bgm_window::palette();
    const QString muted = QStringLiteral("color: %1;").arg(pal.MUTED);
    for (QLabel* l : {state, found, empty})
        if (l) l->setStyleSheet(muted);
    next_title->setStyleSheet(QStringLiteral("color: %1;").arg(pal.BLUE));
    now_wave->set_colors(pal.WAVE_BG, pal.GOLD, pal.WAVE_UNPLAYED, pal.CURSOR);
    // Cached lane pictures are reused whatever their colours: drop them all.
    zoom->_cache.reset();
    zoom->update();
    _shown.reset();
    apply_search(false);
    refresh(true);
}

}  // namespace velmora::ui::bgm_window
