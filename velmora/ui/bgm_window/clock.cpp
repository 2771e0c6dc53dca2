// The lanes' smooth movement on the window's own playhead clock. Least form until the live
// view is built: the tick moves nothing.

#include "velmora/ui/bgm_window/bgm_window.h"

namespace velmora::ui::bgm_window {

void BgmWindow::_animate() {}

}  // namespace velmora::ui::bgm_window
