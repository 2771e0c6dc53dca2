#include "velmora/ui/application.h"

#include "velmora/base/numbers.h"
#include "velmora/base/threads.h"
#include "velmora/recap/layout.h"

#include <QWidget>

namespace velmora::ui {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    // QApplication took the C library's locale from the host's language: the program's numbers
    // and what its windows show keep one form in every language.
    numbers::use_program_form();
    velmora::recap::register_font_substitute();
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        if (QThread::currentThread() == thread())
            threads::excepthook(std::current_exception());
        else
            threads::thread_excepthook(threads::current_thread_name(), std::current_exception());
    }
    return false;
}

void install_status_notifier() {
    threads::set_status_notifier([](const QString& text) {
        QWidget* active = QApplication::activeWindow();
        if (!active) return;
        if (auto* target = dynamic_cast<StatusTarget*>(active)) target->status(text);
    });
}

}  // namespace velmora::ui

#include "moc_application.cpp"
