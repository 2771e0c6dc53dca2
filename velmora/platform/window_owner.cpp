#include "velmora/platform/window_owner.h"

#include <QGuiApplication>
#include <QWindow>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace velmora::platform {

void set_window_owner(QWidget& window, WId owner) {
#ifdef Q_OS_WIN
    constexpr int HWNDPARENT_INDEX = -8;  // GWLP_HWNDPARENT
    ::SetWindowLongPtrW(reinterpret_cast<HWND>(window.winId()), HWNDPARENT_INDEX, LONG_PTR(owner));
#else
    window.winId();  // the native window exists from here on
    QWindow* own = window.windowHandle();
    if (!own) return;
    QWindow* parent = nullptr;
    if (owner != 0) {
        // Only windows that already have a native window are asked: asking another for its id
        // would create one.
        for (QWindow* w : QGuiApplication::allWindows())
            if (w != own && w->handle() && w->winId() == owner) {
                parent = w;
                break;
            }
    }
    own->setTransientParent(parent);
#endif
}

}  // namespace velmora::platform
