// What keeps the window in step with the engine and carries its changes out: the save, the
// dirty mark and the state-line message.

#include "velmora/ui/bgm_window/bgm_window.h"

#include "velmora/bgm/engine.h"

#include <QLabel>

namespace velmora::ui::bgm_window {

void BgmWindow::_save() {
    // A copy: the host's writer never holds the engine's own map.
    if (bgm) on_save(json::Json(bgm->opt));
}

void BgmWindow::_mark() { _dirty = true; }

void BgmWindow::_msg(const QString& text) {
    _msg_until = _clock() + 5.0;
    state->setText(text);
}

}  // namespace velmora::ui::bgm_window
