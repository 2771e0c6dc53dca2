#pragma once
// The program's numbering of the monitors: the index the settings keep for a screen ("screen"
// of an output) and the order Settings lists them in.
//
// Qt lists the monitors in the window system's order. On X11 that is the desktop's own (its
// primary monitor first), the same at every start. In a Wayland session (Wayland's own windows
// or XWayland) it is the order in which the compositor announced its outputs, which no rule
// fixes: Debian 13's sway announces the last output first, Debian 12's the first. There the
// program numbers the monitors by their place on the desktop, left to right, then top to bottom.

#include <QList>
#include <QRect>

class QScreen;

namespace velmora::ui {

// The monitors in the program's order.
QList<QScreen*> screens_in_order();

// The order of monitors at `places` (their geometries, in the window system's order): indices
// into `places`, left to right, then top to bottom, equal places kept in their order.
QList<int> order_by_place(const QList<QRect>& places);

}  // namespace velmora::ui
