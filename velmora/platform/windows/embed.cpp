/*
 * Turns a window of this process into a child of a foreign native window and keeps it over that
 * window's client area. The style and size arithmetic is compiled everywhere, while the user32
 * work has counterparts that refuse on other systems. Embedding has to come before fitting,
 * because the fit places the window at (0, 0) in the parent's coordinates, which the system reads
 * that way only for a child window.
 */
#include "velmora/platform/windows/embed.h"

#include <algorithm>
#include <cmath>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace velmora::platform {

// Only the low 32 bits count, so a style that was sign-extended to 64 bits gives the same result
// as its unsigned form: 0x80000000 becomes 0x50000000.
quint32 embedded_style(qint64 style) {
    quint64 s = quint64(style) & ~(quint64(1) << 31);
    s &= 0xFFFFFFFFull;
    s |= 0x40000000ull;  // WS_CHILD
    s |= 0x10000000ull;  // WS_VISIBLE
    return quint32(s);
}

// With a ratio of 2.0, 1001 pixels give 500.5 and so 500, 1003 give 501.5 and so 502, and 0 gives
// 1.
QSize fit_size(QSize physical, qreal ratio) {
    if (ratio == 0.0) ratio = 1.0;
    auto side = [ratio](int px) { return std::max(1, int(std::nearbyint(double(px) / ratio))); };
    return {side(physical.width()), side(physical.height())};
}

#ifdef Q_OS_WIN

namespace {

HWND hwnd(WId id) { return reinterpret_cast<HWND>(id); }

// The style getter and setter: the pointer-width functions where user32 has them.
using GetLong = LONG_PTR(WINAPI*)(HWND, int);
using SetLong = LONG_PTR(WINAPI*)(HWND, int, LONG_PTR);

GetLong style_getter() {
    HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
    // A 32-bit user32 exports no pointer-width name; there LONG_PTR is as wide as LONG, so the
    // same signature fits the fallback.
    if (auto f = reinterpret_cast<GetLong>(::GetProcAddress(user32, "GetWindowLongPtrW"))) return f;
    return reinterpret_cast<GetLong>(::GetProcAddress(user32, "GetWindowLongW"));
}
SetLong style_setter() {
    HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
    if (auto f = reinterpret_cast<SetLong>(::GetProcAddress(user32, "SetWindowLongPtrW"))) return f;
    return reinterpret_cast<SetLong>(::GetProcAddress(user32, "SetWindowLongW"));
}

}  // namespace

bool can_embed_windows() { return true; }

bool window_exists(WId window) { return ::IsWindow(hwnd(window)) != 0; }

bool embed_window(QWindow* window, WId parent) {
    const HWND child = hwnd(window->winId());
    if (!::IsWindow(hwnd(parent))) return false;
    const LONG_PTR style = style_getter()(child, GWL_STYLE);
    // SetParent leaves the popup and child bits alone, so they are changed before it is called.
    style_setter()(child, GWL_STYLE, LONG_PTR(embedded_style(qint64(style))));
    ::SetParent(child, hwnd(parent));
    // Reads the real parent back instead of relying on SetParent's result. GA_PARENT gives the
    // parent only, never an owner.
    return ::GetAncestor(child, GA_PARENT) == hwnd(parent);
}

WindowFit fit_window(QWindow* window, WId parent, const std::function<void(QSize)>& set_size) {
    WindowFit fit;
    if (!::IsWindow(hwnd(parent))) {
        fit.exists = false;
        return fit;
    }
    RECT client{};
    ::GetClientRect(hwnd(parent), &client);
    fit.target = QSize(client.right - client.left, client.bottom - client.top);
    // An empty client area leaves exists true and moved false, with was_at and was_size unset.
    if (fit.target.width() <= 0 || fit.target.height() <= 0) return fit;
    const HWND child = hwnd(window->winId());
    RECT outer{};
    ::GetWindowRect(child, &outer);
    POINT corner{outer.left, outer.top};
    ::ScreenToClient(hwnd(parent), &corner);
    fit.was_at = QPoint(corner.x, corner.y);
    fit.was_size = QSize(outer.right - outer.left, outer.bottom - outer.top);
    // Stops here when nothing has changed, so repeated calls cause no further resizing.
    if (fit.was_at == QPoint(0, 0) && fit.was_size == fit.target) return fit;
    // The toolkit's size can miss the target by rounding: 1001 pixels at ratio 2.0 become 500,
    // which is 1000 pixels. The native call comes last and sets the exact size.
    if (set_size) set_size(fit_size(fit.target, window->devicePixelRatio()));
    ::SetWindowPos(child, nullptr, 0, 0, fit.target.width(), fit.target.height(), SWP_NOZORDER | SWP_NOACTIVATE);
    fit.moved = true;
    return fit;
}

#else

bool can_embed_windows() { return false; }
bool window_exists(WId) { return false; }
bool embed_window(QWindow*, WId) { return false; }
WindowFit fit_window(QWindow*, WId, const std::function<void(QSize)>&) { return WindowFit{false, false, {}, {}, {}}; }

#endif

}  // namespace velmora::platform
