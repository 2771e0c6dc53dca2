/*
 * Filters a widget's resize events down to real changes of width.
 */
#include "velmora/ui/widgets/width_watch.h"

#include <QEvent>
#include <QWidget>

namespace velmora::ui {

WidthWatch::WidthWatch(QWidget* widget, std::function<void()> changed) : QObject(widget), _changed(std::move(changed)) {
    widget->installEventFilter(this);
}

bool WidthWatch::eventFilter(QObject* obj, QEvent* ev) {
    if (ev->type() == QEvent::Resize) {
        const int w = static_cast<QWidget*>(obj)->width();
        if (w != _width) {
            // Stored before the call, so a resize made inside the callback at this same width
            // doesn't call it again.
            _width = w;
            _changed();
        }
    }
    return false;
}

}  // namespace velmora::ui
