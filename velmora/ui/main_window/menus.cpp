// The menu bar, the section tabs, the background-music window's room, launchers and the theme.
// Bodies are filled in as each part of the window is built; until then a method does
// nothing and gives a neutral result.

#include "velmora/ui/main_window/main_window.h"

#include "velmora/config/settings.h"
#include "velmora/ui/bgm_window/bgm_window.h"
#include "velmora/ui/main_window/host_logic.h"

#include <QTabBar>

namespace velmora::ui {

void MainWindow::_build_menu() {}
void MainWindow::_build_section_tabs() {}
void MainWindow::_style_section_tabs() {}
// Least form until the section tabs are built: the tab bar's current tab follows.
void MainWindow::_show_section(int i) {
    if (section_tabs) section_tabs->setCurrentIndex(i);
}
void MainWindow::_section_changed_body(int) {}
void MainWindow::_make_room_for_bgm(bool) {}
void MainWindow::_sync_preview_menu() {}
// Least form until the section tabs are built: the window is made once, over the engine, with
// the options' save and the theme, marked as the section tab when the tabs exist and the host
// did not ask for a window of its own.
BgmWindow* MainWindow::_ensure_bgm_win() {
    if (_bgm_win) return _bgm_win;
    auto* win = new BgmWindow(bgm, this, [this](const json::Json& opt) { _bgm_save(opt); }, theme);
    win->feedback = [this] { open_feedback(QStringLiteral("Background Music (beta)")); };
    win->set_embedded(section_tabs != nullptr && !host_logic::setting_flag(settings[std::string("bgm_own_window")]));
    _bgm_win = win;
    return win;
}
BgmPreview* MainWindow::_bgm_pv_widget() { return nullptr; }
QList<mpvplayer::MpvProcess*> MainWindow::_bgm_pv_list() { return {}; }
void MainWindow::_bgm_pv_reattach() {}
void MainWindow::_bgm_toggle_dock() {}
void MainWindow::_bgm_pop_out() {}
void MainWindow::_bgm_dock_in() {}

}  // namespace velmora::ui
