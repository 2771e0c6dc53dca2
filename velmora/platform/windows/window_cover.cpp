/*
 * Walks up the z-order from a window and reports whether a single window above hides more than 35
 * % of it. Which windows count, and the overlap arithmetic, are decided in covered_by, which makes
 * no system calls. The walk collects the facts of one window at a time and hands them over as a
 * list of one, so it can stop at the first window that covers enough. Otherwise it ends at the top
 * of the z-order or at the step limit.
 */
#include "velmora/platform/windows/window_cover.h"

#include <algorithm>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace velmora::platform {

bool covered_by(const CoverRect& me, const std::vector<WindowAbove>& above) {
    // Widened before subtracting, since the distance between two 32-bit coordinates can overflow
    // 32 bits.
    const std::int64_t w = std::int64_t(me.right) - me.left;
    const std::int64_t h = std::int64_t(me.bottom) - me.top;
    // A window of 1000 x 800 has area 800000 and a limit of about 280000: an overlap of 400 x 600
    // (240000) does not cover it, one of 400 x 800 (320000) does.
    const double limit = double(std::max<std::int64_t>(1, w * h)) * 0.35;
    const size_t n = std::min(above.size(), size_t(COVER_WALK_MAX));
    for (size_t i = 0; i < n; ++i) {
        const WindowAbove& a = above[i];
        if (!a.visible || a.minimized || a.click_through || a.tool_window || a.cloaked || !a.rect_ok) continue;
        // Cut off at 0 on each axis: for a window apart from this one both ways, two negative
        // lengths such as -10 and -20 would multiply to an overlap of 200.
        const std::int64_t ix = std::max<std::int64_t>(
            0, std::int64_t(std::min(me.right, a.rect.right)) - std::max(me.left, a.rect.left));
        const std::int64_t iy = std::max<std::int64_t>(
            0, std::int64_t(std::min(me.bottom, a.rect.bottom)) - std::max(me.top, a.rect.top));
        if (double(ix * iy) > limit) return true;
    }
    return false;
}

#ifdef Q_OS_WIN
namespace {
using DwmGetAttr = HRESULT(WINAPI*)(HWND, DWORD, PVOID, DWORD);

CoverRect rect_of(const RECT& r) {
    return {std::int32_t(r.left), std::int32_t(r.top), std::int32_t(r.right), std::int32_t(r.bottom)};
}
}  // namespace

bool window_mostly_covered(WId id) {
    try {
        if (id == 0) return false;
        HWND me = reinterpret_cast<HWND>(id);
        RECT r{};
        if (!::GetWindowRect(me, &r)) return false;
        // Without the compositor's library only the cloak test is left out. Loaded once, and
        // from the system folder only (never a copy lying beside the program).
        static const DwmGetAttr dwm_attr = [] {
            HMODULE dwm = ::LoadLibraryExW(L"dwmapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
            return dwm ? reinterpret_cast<DwmGetAttr>(::GetProcAddress(dwm, "DwmGetWindowAttribute")) : nullptr;
        }();
        constexpr UINT PREV = 3;              // GW_HWNDPREV: the next window above
        constexpr int EXSTYLE = -20;          // GWL_EXSTYLE
        constexpr LONG TRANSPARENT_EX = 32;   // WS_EX_TRANSPARENT
        constexpr LONG TOOL_EX = 128;         // WS_EX_TOOLWINDOW
        constexpr DWORD CLOAKED = 14;         // DWMWA_CLOAKED
        int n = 0;
        // Windows can be restacked or closed during the walk. The step limit ends it even if the
        // order keeps changing, and a handle that has died gives null and ends it too.
        for (HWND h = ::GetWindow(me, PREV); h && n < COVER_WALK_MAX; h = ::GetWindow(h, PREV), ++n) {
            WindowAbove a;
            const LONG ex = ::GetWindowLongW(h, EXSTYLE);
            a.visible = ::IsWindowVisible(h) != 0;
            a.minimized = ::IsIconic(h) != 0;
            a.click_through = (ex & TRANSPARENT_EX) != 0;
            a.tool_window = (ex & TOOL_EX) != 0;
            // The remaining queries are spared for windows that covered_by rejects by these flags
            // anyway.
            if (a.visible && !a.minimized && !a.click_through && !a.tool_window) {
                // Starts at 0, so a window counts as uncloaked when the library or its function is
                // missing.
                std::int32_t cloaked = 0;
                if (dwm_attr) dwm_attr(h, CLOAKED, &cloaked, DWORD(sizeof cloaked));
                a.cloaked = cloaked != 0;
                RECT r2{};
                a.rect_ok = !a.cloaked && ::GetWindowRect(h, &r2) != 0;
                a.rect = rect_of(r2);
            }
            // Each window above is measured on its own.
            if (covered_by(rect_of(r), {a})) return true;
        }
        return false;
    } catch (...) {
        return false;
    }
}
#else
bool window_mostly_covered(WId) { return false; }
#endif

}  // namespace velmora::platform
