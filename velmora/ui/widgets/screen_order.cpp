/*
 * Lists the monitors by their place on the desktop in a Wayland session and in Qt's own order
 * everywhere else. order_by_place sorts indices rather than screens, so it works on plain
 * rectangles.
 */
#include "velmora/ui/widgets/screen_order.h"

#include "velmora/platform/windows/window_system.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <numeric>

namespace velmora::ui {

QList<int> order_by_place(const QList<QRect>& places) {
    QList<int> order(places.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const QPoint pa = places[a].topLeft(), pb = places[b].topLeft();
        // Monitors listed at x 1920 and then x 0 give the order 1, 0; y decides only between equal
        // x.
        return pa.x() != pb.x() ? pa.x() < pb.x() : pa.y() < pb.y();
    });
    return order;
}

QList<QScreen*> screens_in_order() {
    const QList<QScreen*> listed = QGuiApplication::screens();
    const platform::Windowing w = platform::windowing();
    if (w != platform::Windowing::XWayland && w != platform::Windowing::Wayland) return listed;
    QList<QRect> places;
    for (const QScreen* s : listed) places << s->geometry();
    QList<QScreen*> out;
    for (int i : order_by_place(places)) out << listed[i];
    return out;
}

}  // namespace velmora::ui
