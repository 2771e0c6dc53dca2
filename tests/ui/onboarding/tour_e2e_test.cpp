// The spotlight tour on a real X server (1920 x 1080, with a compositor when one is installed):
// a click inside the hole reaches the add-singer box and typed keys land there, a click on the
// dimmed part reaches nothing. The test program runs itself again on a private X server for
// this. With VELMORA_TOUR_SHOTS naming a folder, pictures of steps 1, 3 and 5 are left there.

#include "tests/support/host_window.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"
#include "velmora/show/manager.h"
#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/onboarding/onboarding.h"
#include "velmora/ui/onboarding/overlay.h"
#include "velmora/ui/onboarding/tour.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using velmora::ui::onboarding::Tour;

namespace {

const char* const ON_SCREEN = "VELMORA_TEST_TOUR_ON_SCREEN";

void click_at(const QString& display, const QPoint& p) {
    test::xdotool(display, {"mousemove", QString::number(p.x()), QString::number(p.y()), "click", "1"});
}

void shot(const QString& name) {
    const QString dir = qEnvironmentVariable("VELMORA_TOUR_SHOTS");
    if (dir.isEmpty()) return;
    ASSERT_TRUE(test::wait_for_zero_timers());  // the step drawn before the screenshot
    EXPECT_FALSE(test::screen_shot(QDir(dir).filePath(name)).isNull()) << name.toStdString();
}

// Counts the mouse presses that reach the object it watches.
struct PressCounter : QObject {
    int presses = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonPress) ++presses;
        return false;
    }
};

}  // namespace

TEST(TourInXServer, ClicksAndKeysReachOnlyTheSpotlight) {
    if (qEnvironmentVariableIsEmpty(ON_SCREEN)) GTEST_SKIP() << "runs inside TourOnScreen.OnAPrivateXServer";
    const QString display = qEnvironmentVariable("DISPLAY");
    test::HostWindow host;
    ui::MainWindow& w = host.window();
    w.setGeometry(0, 0, 1920, 1080);
    w.show();
    ASSERT_TRUE(test::wait_until([&] { return w.windowHandle() && w.windowHandle()->isExposed(); }, 20000));
    w.activateWindow();
    ASSERT_TRUE(test::wait_until([&] { return QApplication::activeWindow() == &w; }, 10000));

    ui::start_tour(&w);
    QPointer<Tour> tour = ui::onboarding::running_tour(&w);
    ASSERT_TRUE(tour);
    ASSERT_TRUE(test::wait_until([&] { return tour->ov->windowHandle() && tour->ov->windowHandle()->isExposed(); },
                                 10000));
    shot("tour-step1.png");

    tour->next();
    tour->next();
    QLineEdit* box = w.widgets().add_singer_edit;
    ASSERT_FALSE(tour->ov->hole().isNull());
    shot("tour-step3.png");
    EXPECT_EQ(QApplication::activeWindow(), &w);  // the overlay took nothing from the window

    // A click on the dimmed part lands on the overlay, not on the button under it.
    QPushButton* dimmed = w.widgets().btn_restart;
    const QPoint dimmed_at = dimmed->mapToGlobal(dimmed->rect().center());
    ASSERT_FALSE(tour->ov->hole().contains(tour->ov->mapFromGlobal(dimmed_at)));
    ASSERT_FALSE(tour->card->geometry().contains(tour->ov->mapFromGlobal(dimmed_at)));
    QSignalSpy pressed(dimmed, &QPushButton::pressed);
    PressCounter on_overlay;
    tour->ov->installEventFilter(&on_overlay);
    click_at(display, dimmed_at);
    ASSERT_TRUE(test::wait_until([&] { return on_overlay.presses > 0; }, 30000));
    tour->ov->removeEventFilter(&on_overlay);
    EXPECT_EQ(pressed.count(), 0);

    // A click inside the hole reaches the add-singer box, and typing goes there.
    w.widgets().search->setFocus();
    click_at(display, box->mapToGlobal(box->rect().center()));
    ASSERT_TRUE(test::wait_until([&] { return box->hasFocus(); }));
    test::xdotool(display, {"type", "--delay", "30", "Ada"});
    ASSERT_TRUE(test::wait_until([&] { return box->text() == "Ada"; })) << box->text().toStdString();
    test::xdotool(display, {"key", "Return"});
    ASSERT_TRUE(test::wait_until([&] { return host.show().rotation().size() == 1; }));
    ASSERT_TRUE(test::wait_until([&] { return tour->lbl_ok->text() == "\u2713 Nice, that's done."; }));
    ASSERT_TRUE(test::wait_until([&] { return tour->i == 3; }));

    tour->next();
    ASSERT_EQ(tour->i, 4);
    shot("tour-step5.png");

    // The real Esc key ends the tour.
    test::xdotool(display, {"key", "Escape"});
    EXPECT_TRUE(test::wait_until([&] { return !tour || tour->stopped(); }));
}

TEST(TourOnScreen, OnAPrivateXServer) {
    if (!qEnvironmentVariableIsEmpty(ON_SCREEN)) GTEST_SKIP();
    test::Xvfb xvfb(QStringLiteral("1920x1080x24"));
    if (!xvfb.ok()) GTEST_SKIP() << "Xvfb did not start";
    // Without a compositor X draws the see-through dimming opaque black; the test holds either way.
    QProcess compositor;
    if (!QStandardPaths::findExecutable(QStringLiteral("xcompmgr")).isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), xvfb.display());
        compositor.setProcessEnvironment(env);
        compositor.start(QStringLiteral("xcompmgr"), QStringList());
        compositor.waitForStarted(5000);
    }
    QStringList extra;
    if (qEnvironmentVariableIsSet("VELMORA_TOUR_SHOTS"))
        extra << QStringLiteral("VELMORA_TOUR_SHOTS=") + qEnvironmentVariable("VELMORA_TOUR_SHOTS");
    test::expect_passes_on_display(xvfb.display(), ON_SCREEN,
                                   QStringLiteral("TourInXServer.ClicksAndKeysReachOnlyTheSpotlight"), 120000, extra);
    if (compositor.state() != QProcess::NotRunning) {
        compositor.terminate();
        if (!compositor.waitForFinished(3000)) compositor.kill();
        compositor.waitForFinished(3000);
    }
}
}  // namespace VELMORA_UNITY_ID
