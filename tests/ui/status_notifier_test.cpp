// The status text the main thread's error hook shows goes to the program's active main window.

#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/base/threads.h"
#include "velmora/config/paths.h"
#include "velmora/ui/application.h"
#include "velmora/ui/guard.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <thread>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {

class StatusTest : public ::testing::Test {
protected:
    void SetUp() override {
        log::setup_logging(config::LOG_DIR());
        qInstallMessageHandler(log::qt_message);
    }
    void TearDown() override {
        threads::set_status_notifier({});
        qInstallMessageHandler(nullptr);
        log::shutdown_logging();
    }
    test::LogMark mark;
};

class StatusWindow : public QWidget, public ui::StatusTarget {
public:
    QStringList shown;
    void status(const QString& text) override { shown << text; }
};

void show_active(QWidget& window) {
    window.show();
    // (Qt 6.5 deprecates it; the offscreen platform makes a window active at once only through it.)
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
    QApplication::setActiveWindow(&window);
QT_WARNING_POP
}
}  // namespace

TEST_F(StatusTest, ErrorEscapingASlotIsLoggedAndShown) {
    ui::install_status_notifier();
    StatusWindow window;
    show_active(window);
    bool later_ran = false;
    QTimer::singleShot(0, &window, threads::guard([] { throw ValueError(QStringLiteral("boom")); }));
    QTimer::singleShot(5, &window, [&] { later_ran = true; });
    // The later timer runs only if the loop went on after the failing slot.
    EXPECT_TRUE(test::wait_until([&] { return later_ran; }));
    QString text = mark.text();
    EXPECT_TRUE(text.contains(QStringLiteral("ERROR [MainThread] main: Unhandled error:\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\nValueError: boom\n")));
    if (QApplication::activeWindow() == &window) {
        ASSERT_EQ(window.shown.size(), 1);
        EXPECT_EQ(window.shown[0], QStringLiteral("An error was caught and logged (ValueError: boom). Still running."));
    }
    threads::set_status_notifier({});
}

// The guard of the windows but the host's: a failure in a slot, a timer or a call a worker posts
// is logged under the name given to the guard and said on the status line, and the loop goes on.
TEST_F(StatusTest, AFailureThroughAWindowsGuardIsLoggedUnderItsNameAndShown) {
    ui::install_status_notifier();
    StatusWindow window;
    show_active(window);
    const ui::Guard& guard = ui::window_guard();
    int ran = 0;
    QTimer tick;
    tick.setSingleShot(true);
    guard.connect(&tick, &QTimer::timeout, &window, "from_slot", [&] {
        ++ran;
        throw ValueError(QStringLiteral("in a slot"));
    });
    guard.later(0, &window, "from_timer", [&] {
        ++ran;
        throw ValueError(QStringLiteral("in a timer"));
    });
    std::thread worker([&] {
        guard.post(&window, "from_post", [&] {
            ++ran;
            throw ValueError(QStringLiteral("in a post"));
        });
    });
    worker.join();
    tick.start(0);
    ASSERT_TRUE(test::wait_until([&] { return ran == 3; }));
    const QString text = mark.text();
    for (const char* name : {"from_slot", "from_timer", "from_post"})
        EXPECT_TRUE(text.contains(QStringLiteral("Error in ") + QLatin1String(name))) << name << text.toStdString();
    for (const char* where : {"in a slot", "in a timer", "in a post"})
        EXPECT_TRUE(text.contains(QStringLiteral("ValueError: ") + QLatin1String(where))) << where;
    EXPECT_FALSE(text.contains(QStringLiteral("Unhandled error")));
    if (QApplication::activeWindow() == &window) {
        ASSERT_EQ(window.shown.size(), 3);
        EXPECT_TRUE(window.shown.contains(
            QStringLiteral("An error was caught and logged (ValueError: in a post). Still running.")));
    }
    threads::set_status_notifier({});
}

TEST_F(StatusTest, StatusTextGoesOnlyToTheActiveMainWindow) {
    ui::install_status_notifier();
    StatusWindow main_window;
    QDialog dialog;
    main_window.show();
    dialog.show();
    struct Case { QWidget* active; qsizetype shown; };
    for (Case c : {Case{&main_window, 1}, Case{&dialog, 0}, Case{nullptr, 0}}) {
        main_window.shown.clear();
        // (Qt 6.5 deprecates it; the offscreen platform makes a window active at once only through it.)
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
        QApplication::setActiveWindow(c.active);
QT_WARNING_POP
        ASSERT_EQ(QApplication::activeWindow(), c.active);
        threads::excepthook(std::make_exception_ptr(ValueError(QStringLiteral("boom"))));
        EXPECT_EQ(main_window.shown.size(), c.shown);
    }
    EXPECT_EQ(mark.text().count(QStringLiteral("main: Unhandled error:\n")), 3);
    threads::set_status_notifier({});
}
}  // namespace VELMORA_UNITY_ID
