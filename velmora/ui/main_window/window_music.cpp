// The host window's side of its music control (music_control.h): what the control may use of
// the window, handed over when the window builds its controls.

#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/engines/music_control.h"
#include "velmora/ui/main_window/frame/section_tabs.h"

namespace velmora::ui {

void MainWindow::_make_music_control() {
    _music = std::make_unique<MusicControl>(
        MusicHost{
            .ctx = _ctx,
            .has_section_tabs = [this] { return _ui.sections.section_tabs != nullptr; },
            // The section tabs, made after the control, keep the "On the screens" box.
            .preview_players = [this] { return _sections->bgm_pv_list(); },
            .music_window = [this] { return _sections ? _sections->bgm_win() : nullptr; },
        },
        nullptr);
}

}  // namespace velmora::ui
