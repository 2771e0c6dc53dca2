#pragma once
// Whether the window system draws see-through windows see-through. On X11 that takes a
// compositing manager (the owner of the screen's _NET_WM_CM_Sn selection); without one, a
// translucent top-level window is drawn opaque (black where it is clear). Elsewhere (Windows,
// Wayland, the offscreen platform) windows are always composited. GUI thread only.

namespace velmora::platform {

// True unless this is X11 and no compositing manager runs for screen `screen_number` (0: the
// first screen of the display).
bool translucent_windows(int screen_number = 0);

}  // namespace velmora::platform
