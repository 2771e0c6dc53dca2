// The host window's side of its music control (music_control.h): what the control may use of
// the window, handed over when the window builds its controls.

#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/audience_screens.h"
#include "velmora/ui/main_window/music_control.h"
#include "velmora/ui/main_window/section_tabs.h"
#include "velmora/ui/main_window/turn_runner.h"

namespace velmora::ui {

void MainWindow::_make_music_control() {
    _music = new MusicControl(
        MusicHost{
            .ctx = _ctx,
            .music_window = _sections->bgm_win_slot(),
            .section_tabs = _ui.section_tabs,
            .preview_players = [this] { return _sections->_bgm_pv_list(); },
            .ensure_window = [this] { return _sections->_ensure_bgm_win(); },
            .show_section = [this](int i) { _sections->_show_section(i); },
            .restyle_tabs = [this] { _sections->_style_section_tabs(); },
            .cancel_countdown = [this] { _turns->cancel_countdown(); },
        },
        this);
}

}  // namespace velmora::ui
