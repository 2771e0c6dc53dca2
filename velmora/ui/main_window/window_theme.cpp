// The host window's theme: the colours in use, the application style sheet and everything that
// takes its colours from the theme rather than from the sheet.

#include "velmora/ui/main_window/main_window.h"

#include "velmora/base/log.h"
#include "velmora/config/settings.h"
#include "velmora/config/theme.h"
#include "velmora/ui/bgm_window/bgm_window.h"
#include "velmora/ui/main_window/frame/audience_screens.h"
#include "velmora/ui/main_window/show/library_panel.h"
#include "velmora/ui/main_window/frame/section_tabs.h"
#include "velmora/ui/main_window/show/show_refresh.h"
#include "velmora/ui/main_window/frame/window_layout.h"
#include "velmora/ui/widgets/focus_ring.h"
#include "velmora/ui/widgets/hoverfx.h"
#include "velmora/ui/widgets/waveform.h"

#include <QApplication>
#include <QTimer>

namespace velmora::ui {

VELMORA_LOGGER(lcTheme, "velmora.ui.main_window")

namespace {

QString color_of(const json::Json& t, const char* key) {
    auto it = t.find(key);
    return it != t.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

}  // namespace

void MainWindow::apply_theme() {
    // The window keeps its own copy: later edits of the settings reach it only through here.
    const json::Json stored = settings.get(config::setting::Theme);
    _theme = stored.is_object() ? stored : json::Json::object();
    const int pt = settings.get(config::setting::FontSize);
    qApp->setStyleSheet(config::build_qss(_theme, pt));
    _layout->style_blocks(pt);
    // The hover fade draws with the sheet's hover rules, the focus mark in its focus colour; each
    // is made once for the application.
    hoverfx::install(qApp);
    focus_ring::install(qApp);
    if (_ui.strip.wave)
        _ui.strip.wave->set_colors(color_of(_theme, "wave_bg"), color_of(_theme, "wave_played"), color_of(_theme, "wave_unplayed"),
                         color_of(_theme, "wave_cursor"));
    // The blocks are sized from the new text height once the new sheet has taken effect.
    if (!_layout->docks().isEmpty()) _ctx.later(0, _layout.get(), "apply_block_heights", [this] { _layout->apply_block_heights(); });
    // Columns left at a smaller text size would cut their titles.
    if (_ui.library.lib_view) _ctx.later(0, _library_panel.get(), "widen_columns_to_titles", [this] { _library_panel->widen_columns_to_titles(); });
    _screens->configure_outputs_content();
    _sections->style_section_tabs();
    if (BgmWindow* win = _sections->bgm_win()) {
        try {
            win->apply_theme(_theme);
        } catch (...) {
            log::exception(lcTheme(), QStringLiteral("background music window theme"));
        }
    }
    _refresh->refresh_all();
}

}  // namespace velmora::ui
