#pragma once
// The owner of a top-level window: an owned window stays in front of its owner without floating
// above every other program, and goes away with it when the owner is minimized.
//
// Windows gives the window an owner (GWLP_HWNDPARENT); elsewhere the owner's QWindow, found
// among the application's windows by its native id, becomes the window's transient parent
// (WM_TRANSIENT_FOR on X11).
//
// GUI thread only.

#include <qwindowdefs.h>  // WId

namespace velmora::platform {

// Makes the native window `owner` the owner of the top-level native window `window`; 0 removes
// the owner. An owner that is none of this application's windows also leaves it without one
// (except on Windows, where any window handle can own), and so does a `window` that is none of
// them.
void set_window_owner(WId window, WId owner);

}  // namespace velmora::platform
