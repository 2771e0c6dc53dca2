/*
 * Sorts rectangles into reading order and builds the Tab chain from it. tab_stops applies
 * reading_order to the children of each widget in turn, and follow_reading_order links the
 * neighbours in the resulting list. put_last_in_tab_chain rearranges the chain as it stands, so a
 * later follow_reading_order over the same controls can undo it.
 */
#include "velmora/ui/widgets/reading_order.h"

#include <QWidget>

#include <algorithm>
#include <numeric>

namespace velmora::ui {

QList<int> reading_order(const QList<QRect>& rects) {
    QList<int> by_top(rects.size());
    std::iota(by_top.begin(), by_top.end(), 0);
    std::stable_sort(by_top.begin(), by_top.end(), [&rects](int a, int b) {
        return rects[a].top() != rects[b].top() ? rects[a].top() < rects[b].top() : rects[a].left() < rects[b].left();
    });
    QList<int> order;
    order.reserve(rects.size());
    QList<int> line;
    int line_bottom = 0;  // the least bottom edge on the line (exclusive)
    const auto close_line = [&] {
        std::stable_sort(line.begin(), line.end(), [&rects](int a, int b) { return rects[a].left() < rects[b].left(); });
        order += line;
        line.clear();
    };
    for (int i : by_top) {
        const QRect& r = rects[i];
        // Beside a block from 0 to 100, one from 0 to 20 sets the limit to 20, so a rectangle with
        // its top at 20 starts a new line.
        if (!line.isEmpty() && r.top() >= line_bottom) close_line();
        // An empty rectangle counts as one pixel high.
        const int bottom = r.top() + std::max(r.height(), 1);
        line_bottom = line.isEmpty() ? bottom : std::min(line_bottom, bottom);
        line << i;
    }
    close_line();
    return order;
}

namespace {

bool stops_at(const QWidget* w) {
    return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled() && !w->focusProxy();
}

void collect(QWidget* parent, QList<QWidget*>& out) {
    QList<QWidget*> children;
    QList<QRect> places;
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        // isVisibleTo asks whether the child would show along with its parent, so the order can be
        // built before the window is first shown.
        if (!w || w->isWindow() || !w->isVisibleTo(parent)) continue;
        children << w;
        places << w->geometry();
    }
    for (int i : reading_order(places)) {
        QWidget* w = children[i];
        if (stops_at(w)) out << w;
        // A child that is no stop itself is still searched for stops.
        collect(w, out);
    }
}

}  // namespace

QList<QWidget*> tab_stops(QWidget* root) {
    QList<QWidget*> out;
    if (root) collect(root, out);
    return out;
}

void follow_reading_order(QWidget* root) {
    const QList<QWidget*> stops = tab_stops(root);
    for (qsizetype i = 0; i + 1 < stops.size(); ++i)
        if (stops[i]->window() == stops[i + 1]->window()) QWidget::setTabOrder(stops[i], stops[i + 1]);
}

void put_last_in_tab_chain(QWidget* group) {
    if (!group) return;
    QWidget* win = group->window();
    QList<QWidget*> inside;
    QWidget* last = nullptr;  // the chain's last control outside the group
    // The focus chain is a ring, so the walk ends when it is back at the window. The controls are
    // gathered first because setTabOrder relinks the chain being walked.
    for (QWidget* w = win->nextInFocusChain(); w && w != win; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || w->window() != win) continue;
        if (group->isAncestorOf(w))
            inside << w;
        else
            last = w;
    }
    for (QWidget* w : inside) {
        // With no control outside the group, the first one inside stays where it is and the others
        // follow it.
        if (last) QWidget::setTabOrder(last, w);
        last = w;
    }
}

}  // namespace velmora::ui
