#pragma once
// Whether a top-level window is mostly hidden behind another window: one single window above it
// in the z-order, visible and counted, overlapping more than 35 % of its area. Windows only;
// elsewhere a window always counts as showing.
//
// GUI thread only.

#include <qwindowdefs.h>  // WId

#include <cstdint>
#include <vector>

namespace velmora::platform {

// A whole window's screen rectangle, frame included (the system's signed 32-bit coordinates).
struct CoverRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

// One window above, as the z-order walk sees it.
struct WindowAbove {
    CoverRect rect;
    bool rect_ok = true;       // its rectangle could be read
    bool visible = true;
    bool minimized = false;
    bool click_through = false;  // the mouse passes through it
    bool tool_window = false;
    bool cloaked = false;        // kept off the screen by the desktop compositor
};

// The walk looks at no more windows above than this, skipped ones included.
inline constexpr int COVER_WALK_MAX = 400;

// True when one window of `above` (nearest first; only the first COVER_WALK_MAX are looked at)
// that is visible, not minimised, not click-through, not a tool window, not cloaked and whose
// rectangle was read overlaps `me` by more than 35 % of `me`'s area (an empty rectangle counts
// as area 1). Overlaps of different windows are never added up.
bool covered_by(const CoverRect& me, const std::vector<WindowAbove>& above);

// Asks the window system about the native window `id`. Any failure counts as not covered.
bool window_mostly_covered(WId id);

}  // namespace velmora::platform
