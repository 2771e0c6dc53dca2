#pragma once
// The "Library Health Check" window. Made once by the host window and kept for the whole run:
// closing it only hides it, and a check that is running goes on.
//
// GUI thread. This is the window's frame; the check itself is added with the health check.

#include <QDialog>

namespace velmora::ui {

class MainWindow;

namespace health {

class HealthDialog : public QDialog {
    Q_OBJECT
public:
    // `win` is the host window and the dialog's parent.
    explicit HealthDialog(MainWindow* win);
};

}  // namespace health
}  // namespace velmora::ui
