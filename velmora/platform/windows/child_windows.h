#pragma once
// The native child windows that another process made inside one of ours (a player drawing into
// a video surface). On X11 the player makes its own window inside the given one and maps it
// itself; now and then that window stays unmapped, so the player draws every frame into a window
// nobody sees, and the surface shows black. These calls let the surface map it.
//
// X11 only, through the connection Qt already has; elsewhere they do nothing. GUI thread only.

#include <QByteArray>
#include <qwindowdefs.h>  // WId

namespace velmora::platform {

// Maps every child window of the native window `parent` that is not mapped; returns how many it
// mapped (0 off X11 or when all are mapped).
int map_unmapped_children(WId parent);

// Makes the window system report the windows created, resized, mapped or unmapped directly
// inside `parent`, on top of the events Qt already takes for it. Returns true when it added
// those reports (Qt never asked for them, so the caller may keep them from Qt); false when the
// window already had them or off X11.
bool watch_children(WId parent);

// For a native event as a QAbstractNativeEventFilter sees it: when it tells of a child window
// of `parent` being created, resized, moved, mapped, unmapped, destroyed or reparented (the
// reports watch_children adds), its kind; otherwise NONE. Events about `parent` itself are NONE.
enum class ChildEvent { NONE, CREATED, CONFIGURED, MAPPED, UNMAPPED, OTHER };
ChildEvent child_event(const QByteArray& event_type, void* message, WId parent);

}  // namespace velmora::platform
