#pragma once
// One wheel notch scrolls a list or table by exactly one row. GUI thread only.

#include <QObject>

class QAbstractItemView;

namespace velmora::ui {

// Watches a view's viewport. Small touchpad deltas add up to whole notches; Ctrl with the wheel
// and horizontal turns keep the view's own behaviour. A child of the view: it lives as long as
// the view.
class OneRowWheel : public QObject {
    Q_OBJECT
public:
    explicit OneRowWheel(QAbstractItemView* view);

    bool eventFilter(QObject* obj, QEvent* ev) override;

    QAbstractItemView* const view;
    // Angle not yet turned into rows (magnitude below one notch).
    int accum = 0;
};

}  // namespace velmora::ui
