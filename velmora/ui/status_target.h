#pragma once
// What the program's status notifier (application.h) looks for in the active window.

#include <QString>

namespace velmora::ui {

// A window that can show a line in its status bar (the main window is the only one).
class StatusTarget {
public:
    virtual ~StatusTarget() = default;
    virtual void status(const QString& text) = 0;
};

}  // namespace velmora::ui
