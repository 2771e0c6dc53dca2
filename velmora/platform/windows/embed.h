#pragma once
// Hanging a window of this process into a native window of another process, and keeping it
// exactly over that window's client area. Windows only: the calls go straight to user32.
// Elsewhere can_embed_windows() is false and the calls do nothing (no window is embedded).

#include <QSize>
#include <QtGlobal>
#include <QWindow>

#include <functional>

namespace velmora::platform {

// True where windows of two processes can be embedded (Windows).
bool can_embed_windows();

// True while the native window with this id exists.
bool window_exists(WId window);

// Makes `window` (native handle created when missing) a child window of `parent`: the popup
// style goes, the child and visible styles come, the parent is set. True only when the system
// then reports `parent` as the window's parent. False, with nothing changed, when `parent` no
// longer exists.
bool embed_window(QWindow* window, WId parent);

// The style an embedded window gets from the style it had: bit 31 (popup) cleared, bit 30
// (child) and bit 28 (visible) set, every other of the low 32 bits kept.
quint32 embedded_style(qint64 style);

// The size in device-independent pixels of a window that covers `physical` pixels at the
// device pixel ratio: each side divided by the ratio (0 counts as 1.0), rounded half to even,
// at least 1.
QSize fit_size(QSize physical, qreal ratio);

// What one fit found (physical pixels).
struct WindowFit {
    bool exists = true;  // false: the parent window is gone
    bool moved = false;  // the window was moved or sized
    QSize target;        // the parent's client size
    QPoint was_at;       // where the window was, in the parent's client coordinates
    QSize was_size;      // its size before
};

// Keeps `window` at (0, 0) of `parent`'s client area with exactly that area's size. When the
// parent's client area is empty, or the window already covers it, nothing is moved. Otherwise
// `set_size` is called with fit_size(target, the window's device pixel ratio) for the toolkit's
// own geometry, then the native window is placed without changing its z-order or activating it.
WindowFit fit_window(QWindow* window, WId parent, const std::function<void(QSize)>& set_size);

}  // namespace velmora::platform
