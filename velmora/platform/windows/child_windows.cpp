/*
 * Finds, maps and watches the direct children of an X11 window over Qt's own xcb connection.
 * map_unmapped_children repairs the present state in one pass, while watch_children widens the
 * event selection so that later changes arrive as native events, which child_event then sorts by
 * kind. Without xcb in the build, stubs report that nothing was done.
 */
#include "velmora/platform/windows/child_windows.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

// VELMORA_HAVE_XCB: the build found libxcb (Linux and the like).
#if defined(VELMORA_HAVE_XCB) && QT_CONFIG(xcb)
#define VELMORA_CHILD_WINDOWS_X11 1
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <vector>
#endif

namespace velmora::platform {

#ifdef VELMORA_CHILD_WINDOWS_X11
namespace {

// Null before the application object exists and when Qt runs on another platform plugin such as
// Wayland; the callers then do nothing.
xcb_connection_t* connection() {
    if (!qGuiApp) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// xcb hands out replies allocated with malloc that the caller must release with free, so the
// default deleter would be wrong.
struct FreeReply {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

}  // namespace

int map_unmapped_children(WId parent) {
    xcb_connection_t* c = connection();
    if (!c || parent == 0) return 0;
    const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, xcb_window_t(parent)), nullptr));
    if (!tree) return 0;
    // The list lies inside the reply, so tree has to outlive every use of children.
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int n = xcb_query_tree_children_length(tree.get());
    // All questions first, then the answers: one round trip for every child together.
    std::vector<xcb_get_window_attributes_cookie_t> asked;
    asked.reserve(size_t(n));
    // Sending does not wait for an answer. With ten children, asking and reading one by one would
    // cost ten round trips.
    for (int i = 0; i < n; ++i) asked.push_back(xcb_get_window_attributes(c, children[i]));
    int mapped = 0;
    for (int i = 0; i < n; ++i) {
        // No answer: the child went away in between.
        const Reply<xcb_get_window_attributes_reply_t> attrs(xcb_get_window_attributes_reply(c, asked[size_t(i)], nullptr));
        if (!attrs || attrs->map_state != XCB_MAP_STATE_UNMAPPED) continue;
        xcb_map_window(c, children[i]);
        ++mapped;
    }
    // xcb buffers requests, so without the flush the mapping could wait until something else sends
    // the buffer.
    if (mapped > 0) xcb_flush(c);
    return mapped;
}

bool watch_children(WId parent) {
    xcb_connection_t* c = connection();
    if (!c || parent == 0) return false;
    const Reply<xcb_get_window_attributes_reply_t> attrs(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, xcb_window_t(parent)), nullptr));
    // your_event_mask holds what this client selected, and the connection is shared with Qt, so a
    // bit already set here means the reports are wanted elsewhere in the program.
    if (!attrs || (attrs->your_event_mask & XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY)) return false;
    // The request replaces this client's whole mask. Sending the new bit alone would cut off the
    // events Qt already receives for the window.
    const uint32_t mask = attrs->your_event_mask | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, xcb_window_t(parent), XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    return true;
}

ChildEvent child_event(const QByteArray& event_type, void* message, WId parent) {
    if (parent == 0 || !message || event_type != "xcb_generic_event_t") return ChildEvent::NONE;
    const auto* ev = static_cast<const xcb_generic_event_t*>(message);
    const auto p = xcb_window_t(parent);
    // The top bit marks events sent by another client through SendEvent. A sent MapNotify arrives
    // as 147, and 147 & 0x7f gives 19, its normal type.
    switch (ev->response_type & 0x7f) {
    case XCB_CREATE_NOTIFY: {
        const auto* e = reinterpret_cast<const xcb_create_notify_event_t*>(ev);
        // A create event names the parent directly and has no separate event field, unlike the
        // kinds below.
        return e->parent == p ? ChildEvent::CREATED : ChildEvent::NONE;
    }
    case XCB_CONFIGURE_NOTIFY: {
        const auto* e = reinterpret_cast<const xcb_configure_notify_event_t*>(ev);
        // event is the window whose selection brought the report. The same type also arrives for
        // parent itself, with window equal to p, and is left out.
        return e->event == p && e->window != p ? ChildEvent::CONFIGURED : ChildEvent::NONE;
    }
    case XCB_MAP_NOTIFY: {
        const auto* e = reinterpret_cast<const xcb_map_notify_event_t*>(ev);
        return e->event == p && e->window != p ? ChildEvent::MAPPED : ChildEvent::NONE;
    }
    case XCB_UNMAP_NOTIFY: {
        const auto* e = reinterpret_cast<const xcb_unmap_notify_event_t*>(ev);
        return e->event == p && e->window != p ? ChildEvent::UNMAPPED : ChildEvent::NONE;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto* e = reinterpret_cast<const xcb_destroy_notify_event_t*>(ev);
        return e->event == p && e->window != p ? ChildEvent::OTHER : ChildEvent::NONE;
    }
    case XCB_REPARENT_NOTIFY: {
        const auto* e = reinterpret_cast<const xcb_reparent_notify_event_t*>(ev);
        // X reports a reparenting to the old and the new parent alike, so a child that leaves and
        // one that enters both give OTHER.
        return e->event == p && e->window != p ? ChildEvent::OTHER : ChildEvent::NONE;
    }
    case XCB_GRAVITY_NOTIFY: {
        const auto* e = reinterpret_cast<const xcb_gravity_notify_event_t*>(ev);
        return e->event == p && e->window != p ? ChildEvent::OTHER : ChildEvent::NONE;
    }
    case XCB_CIRCULATE_NOTIFY: {
        const auto* e = reinterpret_cast<const xcb_circulate_notify_event_t*>(ev);
        return e->event == p && e->window != p ? ChildEvent::OTHER : ChildEvent::NONE;
    }
    default:
        return ChildEvent::NONE;
    }
}

#else

int map_unmapped_children(WId) { return 0; }
bool watch_children(WId) { return false; }
ChildEvent child_event(const QByteArray&, void*, WId) { return ChildEvent::NONE; }

#endif

}  // namespace velmora::platform
