#include "velmora/platform/windows/window_owner.h"

#include <QGuiApplication>
#include <QWindow>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace velmora::platform {

#ifndef Q_OS_WIN
namespace {
// The application's window whose native window is `id`. Only windows that already have a
// native window are asked: asking another for its id would create one.
QWindow* window_of(WId id) {
    if (id == 0) return nullptr;
    for (QWindow* w : QGuiApplication::allWindows())
        if (w->handle() && w->winId() == id) return w;
    return nullptr;
}
}  // namespace
#endif

void set_window_owner(WId window, WId owner) {
#ifdef Q_OS_WIN
    constexpr int HWNDPARENT_INDEX = -8;  // GWLP_HWNDPARENT
    ::SetWindowLongPtrW(reinterpret_cast<HWND>(window), HWNDPARENT_INDEX, LONG_PTR(owner));
#else
    QWindow* own = window_of(window);
    if (!own) return;
    QWindow* parent = owner == window ? nullptr : window_of(owner);
    own->setTransientParent(parent);
#endif
}

}  // namespace velmora::platform
