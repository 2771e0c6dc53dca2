/*
 * Turns vertical wheel motion over a view into scroll bar moves of whole rows. The filter sits on
 * the viewport, gathers angles in accum, and also consumes events that do not complete a notch, so
 * the view does not scroll by them itself.
 */
#include "velmora/ui/widgets/one_row_wheel.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QWheelEvent>

#include <algorithm>
#include <climits>

namespace velmora::ui {

namespace {
constexpr int WHEEL_NOTCH = 120;
}

OneRowWheel::OneRowWheel(QAbstractItemView* view_) : QObject(view_), view(view_) {
    view->viewport()->installEventFilter(this);
}

bool OneRowWheel::eventFilter(QObject*, QEvent* ev) {
    if (ev->type() != QEvent::Wheel) return false;
    auto* wheel = static_cast<QWheelEvent*>(ev);
    if (wheel->modifiers() & Qt::ControlModifier) return false;
    const int dy = wheel->angleDelta().y();
    if (dy == 0) return false;
    const long long sum = (long long)accum + dy;
    const long long steps = sum / WHEEL_NOTCH;  // cut towards zero: -100 gives 0, not -1
    // The rest keeps its sign: 100 and then 50 make one step and leave 30.
    accum = int(sum - steps * WHEEL_NOTCH);
    if (steps == 0) return true;
    QScrollBar* sb = view->verticalScrollBar();
    // In per-item mode the scroll bar counts rows; per pixel, a row is its height.
    long long row = 1;
    if (view->verticalScrollMode() == QAbstractItemView::ScrollPerPixel) {
        int h = view->sizeHintForRow(0);
        if (h <= 0)
            if (auto* table = qobject_cast<QTableView*>(view)) h = table->verticalHeader()->defaultSectionSize();
        row = std::max(1, h);
    }
    // Turning up is positive and lowers the value; setValue then bounds it to the bar's range.
    const long long to = std::clamp((long long)sb->value() - steps * row, (long long)INT_MIN, (long long)INT_MAX);
    sb->setValue(int(to));
    return true;
}

}  // namespace velmora::ui

#include "moc_one_row_wheel.cpp"
