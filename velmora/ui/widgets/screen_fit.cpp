/*
 * Fits a window and its frame into the free area of its screen; resize_on_screen works out the
 * size and leaves the position to moved_inside.
 */
#include "velmora/ui/widgets/screen_fit.h"

#include <QMargins>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace velmora::ui {

QRect moved_inside(const QRect& frame, const QRect& area) {
    QRect out = frame;
    // right() is the last pixel inside, hence the + 1: in an area from 0 to 99, a frame 30 wide at
    // 90 moves to 70. The area's left edge is applied last, so it wins for a frame that is too
    // wide.
    out.moveLeft(std::max(area.left(), std::min(frame.left(), area.right() - frame.width() + 1)));
    out.moveTop(std::max(area.top(), std::min(frame.top(), area.bottom() - frame.height() + 1)));
    return out;
}

void resize_on_screen(QWidget* w, QSize size) {
    const QScreen* scr = w->screen();
    if (!scr) {
        w->resize(size);
        return;
    }
    const QRect area = scr->availableGeometry();
    // The window manager's frame around the window (none known before the first show).
    const QRect inner = w->geometry();
    const QRect outer = w->frameGeometry();
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    // The window's minimum size wins over the screen's limit.
    const QSize fitted = size.boundedTo(area.size().shrunkBy(frame)).expandedTo(w->minimumSize());
    if (!w->isVisible()) {
        w->resize(fitted);
        return;
    }
    QRect to(QPoint(0, 0), fitted.grownBy(frame));
    to.moveCenter(outer.center());
    to = moved_inside(to, area);
    w->resize(fitted);
    w->move(to.topLeft());  // a window's position is its frame's
}

}  // namespace velmora::ui
