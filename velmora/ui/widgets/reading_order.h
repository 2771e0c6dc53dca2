#pragma once
// The order in which a reader takes in a window, left to right and top to bottom, block by
// block, and the Tab chain that follows it. GUI thread only (reading_order itself is pure).

#include <QList>
#include <QRect>

class QWidget;

namespace velmora::ui {

// Indices of `rects` in reading order. The rectangles are taken from the top down in lines: a
// rectangle joins the line above it while its top lies above the bottom of every one already on
// that line (a tall block and the short ones beside it share a line; what starts below the
// shortest of them begins a new one); each line goes from left to right.
QList<int> reading_order(const QList<QRect>& rects);

// The controls inside `root` that Tab stops at (shown, enabled, taking Tab, not handing their
// focus to another widget), in reading order: the children of each widget in the reading order
// of their places, each child's own controls together after it. Windows of their own (floating
// docks, dialogs) are left out.
QList<QWidget*> tab_stops(QWidget* root);

// Links the Tab chain of the controls inside `root` in that order.
void follow_reading_order(QWidget* root);

// Moves the controls inside `group` to the end of its window's Tab chain, in the order they had:
// the buttons under a page that was made after them (they joined the chain first).
void put_last_in_tab_chain(QWidget* group);

}  // namespace velmora::ui
