#pragma once
// The program's one QApplication. No exception crosses an event-loop frame: whatever escapes
// an event handler is handed to the error hooks and the loop goes on.

#include "velmora/ui/status_target.h"

#include <QApplication>
#include <QString>

namespace velmora::ui {

class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Installs the main-thread hook's status notifier: the status text goes to the active window
// when that window is a StatusTarget, and nowhere otherwise.
void install_status_notifier();

}  // namespace velmora::ui
