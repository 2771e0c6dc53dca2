// The window's redraw from the engine. Least form until the live view is built: it only notes
// that the window is up to date.

#include "velmora/ui/bgm_window/bgm_window.h"

namespace velmora::ui::bgm_window {

void BgmWindow::refresh(bool) { _dirty = false; }

}  // namespace velmora::ui::bgm_window
