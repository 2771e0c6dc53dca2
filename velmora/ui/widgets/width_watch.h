#pragma once
// Tells its owner when a widget changes width (a height that follows the width, such as wrapped
// rows or two-line buttons, must then be worked out again). GUI thread only.

#include <QObject>

#include <functional>

class QWidget;

namespace velmora::ui {

// Watches `widget`'s resizes and calls `changed` each time its width differs from the last one
// seen (the first resize counts); height changes alone are ignored. A child of the widget: it
// lives as long as the widget.
class WidthWatch : public QObject {
public:
    WidthWatch(QWidget* widget, std::function<void()> changed);

    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    std::function<void()> _changed;
    int _width = -1;
};

}  // namespace velmora::ui
