#pragma once
// Windows that set their size after they are shown (a dialog that opens small while it reads,
// then grows to its content) stay whole on the screen they are on: made smaller where the
// screen is smaller, moved in where they would reach past an edge. GUI thread only.

#include <QRect>
#include <QSize>

class QWidget;

namespace velmora::ui {

// `frame` (a window's outer rectangle) moved the least distance that puts it inside `area`;
// where it is larger than `area` its top-left corner goes to the area's, so the title bar
// stays in reach.
QRect moved_inside(const QRect& frame, const QRect& area);

// Gives the window `w` the size `size` (its frame not counted), no larger than the free area of
// the screen it is on leaves room for. A shown window keeps its centre where it can and is
// moved so that its frame lies inside that area.
void resize_on_screen(QWidget* w, QSize size);

}  // namespace velmora::ui
