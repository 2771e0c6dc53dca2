/*
 * Asks the X server, over the connection Qt already holds, whether the screen's compositing
 * selection has an owner. It takes two round trips in a fixed order, since the owner query needs
 * the atom the first one returns. Where there is no application object or no X11 connection, the
 * answer is true.
 */
#include "velmora/platform/windows/compositing.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

// VELMORA_HAVE_XCB: the build found libxcb (Linux and the like).
#if defined(VELMORA_HAVE_XCB) && QT_CONFIG(xcb)
#define VELMORA_COMPOSITING_X11 1
#include <xcb/xcb.h>

#include <cstdlib>
#endif

namespace velmora::platform {

bool translucent_windows(int screen_number) {
#ifdef VELMORA_COMPOSITING_X11
    if (!qGuiApp) return true;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return true;
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen_number);
    // The 1 means "only if it exists": the server looks the name up without creating it.
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, quint16(name.size()), name.constData()), nullptr);
    if (!atom) return true;
    // An atom nobody made has no owner either.
    if (atom->atom == XCB_ATOM_NONE) {
        std::free(atom);
        return false;
    }
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
    std::free(atom);
    // A null reply counts as no owner, and free accepts null.
    const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return owned;
#else
    (void)screen_number;
    return true;
#endif
}

}  // namespace velmora::platform
