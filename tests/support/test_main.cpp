// Entry of the test programs of the rooms below the windows: a QGuiApplication (no widgets) whose
// event handlers' errors go to the error hooks, as the program's own application does.

#include "velmora/base/threads.h"
#include "velmora/recap/layout.h"
#include "tests/support/test_run.h"

#include <QGuiApplication>

namespace {

class GuiApplication : public QGuiApplication {
public:
    GuiApplication(int& argc, char** argv) : QGuiApplication(argc, argv) {
        velmora::recap::register_font_substitute();
    }
    bool notify(QObject* receiver, QEvent* event) override {
        bool handled = false;
        velmora::threads::run_guarded([&] { handled = QGuiApplication::notify(receiver, event); });
        return handled;
    }
};

}  // namespace

int main(int argc, char** argv) {
    velmora::test::run_tests(argc, argv, [](int& c, char** v) -> std::unique_ptr<QCoreApplication> {
        return std::make_unique<GuiApplication>(c, v);
    });
}
