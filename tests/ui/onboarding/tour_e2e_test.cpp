// The spotlight tour on a real X server (1920 x 1080, with a compositor when one is installed):
// a click inside the hole reaches the add-singer box and typed keys land there, a click on the
// dimmed part reaches nothing. The test program runs itself again on a private X server for
// this. With VELMORA_TOUR_SHOTS naming a folder, pictures of steps 1, 3 and 5 are left there.

#include "tests/support/host_window.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"
#include "velmora/platform/windows/compositing.h"
#include "velmora/show/manager.h"
#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/show/library_model.h"
#include "velmora/ui/main_window/show/lists.h"
#include "velmora/ui/main_window/show/show_refresh.h"
#include "velmora/ui/onboarding/onboarding.h"
#include "velmora/ui/onboarding/overlay.h"
#include "velmora/ui/onboarding/tour.h"
#include "tests/support/probes.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QSet>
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
    ASSERT_TRUE(test::wait_until(
        [&] { return tour->ov->isWindow() ? tour->ov->windowHandle() && tour->ov->windowHandle()->isExposed()
                                          : tour->ov->isVisible(); },
        10000));
    shot("tour-step1.png");

    tour->next();
    tour->next();
    QLineEdit* box = test::probe(w).widgets().rotation.add_singer_edit;
    ASSERT_FALSE(tour->ov->hole().isNull());
    shot("tour-step3.png");
    EXPECT_EQ(QApplication::activeWindow(), &w);  // the overlay took nothing from the window

    // A click on the dimmed part lands on the overlay, not on the button under it.
    QPushButton* dimmed = test::probe(w).widgets().transport.btn_restart;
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
    test::probe(w).widgets().library.search->setFocus();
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

// Each step's card against the rectangles of what the step is about, at the first-start size on
// a 1920 x 1080 screen: it covers neither the spotlighted widget nor, in step 4, the rotation the
// song is dragged onto (with a singer in it). Without a compositor the dimming is drawn inside the
// host window, which stays visible under it (the screen shows the window's own pixels, not black).
TEST(TourInXServer, CardsLeaveTheirTargetsInSight) {
    if (qEnvironmentVariableIsEmpty(ON_SCREEN)) GTEST_SKIP() << "runs inside TourOnScreen.OnAPrivateXServer";
    const bool composited = qEnvironmentVariable("VELMORA_TEST_TOUR_COMPOSITED") == QStringLiteral("1");
    // The compositor started before this run owns its selection once it is up.
    ASSERT_TRUE(test::wait_until([&] { return platform::translucent_windows() == composited; }, 20000));
    test::HostWindow host;
    ui::MainWindow& w = host.window();
    host.show().add_singer(QStringLiteral("Ada"));
    test::probe(w).refresher().refresh_all();
    w.setGeometry(0, 0, 1500, 900);
    w.show();
    ASSERT_TRUE(test::wait_until([&] { return w.windowHandle() && w.windowHandle()->isExposed(); }, 20000));
    ui::start_tour(&w);
    QPointer<Tour> tour = ui::onboarding::running_tour(&w);
    ASSERT_TRUE(tour);
    EXPECT_EQ(tour->ov->isWindow(), composited);
    ASSERT_TRUE(test::wait_until([&] { return tour->ov->isVisible(); }, 20000));
    // The overlay's coordinates are the window's inside either way.
    const auto in_overlay = [&](QWidget* widget) {
        return QRect(tour->ov->mapFromGlobal(widget->mapToGlobal(QPoint(0, 0))), widget->size());
    };
    const ui::HostWidgets& ui = test::probe(w).widgets();
    for (int step = 0; step < int(tour->steps.size()); ++step) {
        SCOPED_TRACE(step + 1);
        ASSERT_TRUE(test::wait_for_zero_timers());
        const QRect card = tour->card->geometry();
        const QRect hole = tour->ov->hole();
        ASSERT_FALSE(hole.isNull());
        EXPECT_FALSE(card.intersects(hole)) << "card " << card.x() << "," << card.y() << " " << card.width() << "x"
                                            << card.height() << " hole " << hole.x() << "," << hole.y() << " "
                                            << hole.width() << "x" << hole.height();
        EXPECT_TRUE(QRect(QPoint(0, 0), tour->ov->size()).contains(card));
        if (step == 3) {
            // The singer's row and the whole rotation list stay in sight.
            EXPECT_FALSE(card.intersects(in_overlay(ui.rotation.rotation_list)));
            EXPECT_FALSE(card.intersects(in_overlay(ui.library.lib_view)));
            if (!composited) {
                const QImage screen = test::screen_shot(QDir::temp().filePath(
                    QStringLiteral("velmora-tour-%1.png").arg(QCoreApplication::applicationPid())));
                ASSERT_FALSE(screen.isNull());
                // The dimmed controls block shows its buttons, not one flat black.
                QPushButton* dimmed = ui.transport.btn_restart;
                const QRect r(dimmed->mapToGlobal(QPoint(0, 0)), dimmed->size());
                QSet<QRgb> colours;
                for (int y = r.top(); y <= r.bottom(); y += 2)
                    for (int x = r.left(); x <= r.right(); x += 2) colours.insert(screen.pixel(x, y));
                EXPECT_GT(colours.size(), 3) << "the dimmed window is drawn as one colour";
                const QString dir = qEnvironmentVariable("VELMORA_TOUR_SHOTS");
                if (!dir.isEmpty()) screen.save(QDir(dir).filePath(QStringLiteral("tour-step4-plain-wm.png")));
            }
        }
        if (step + 1 < int(tour->steps.size())) tour->next();
    }
    tour->stop(false);
}

TEST(TourOnScreen, OnAPrivateXServer) {
    if (!qEnvironmentVariableIsEmpty(ON_SCREEN)) GTEST_SKIP();
    test::Xvfb xvfb(QStringLiteral("1920x1080x24"));
    if (!xvfb.ok()) GTEST_SKIP() << "Xvfb did not start";
    QStringList extra;
    if (qEnvironmentVariableIsSet("VELMORA_TOUR_SHOTS"))
        extra << QStringLiteral("VELMORA_TOUR_SHOTS=") + qEnvironmentVariable("VELMORA_TOUR_SHOTS");
    // First with no compositor, then with one.
    test::expect_passes_on_display(xvfb.display(), ON_SCREEN, QStringLiteral("TourInXServer.CardsLeaveTheirTargetsInSight"),
                                   120000, extra + QStringList{QStringLiteral("VELMORA_TEST_TOUR_COMPOSITED=0")});
    QProcess compositor;
    if (!QStandardPaths::findExecutable(QStringLiteral("xcompmgr")).isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), xvfb.display());
        compositor.setProcessEnvironment(env);
        compositor.start(QStringLiteral("xcompmgr"), QStringList());
        compositor.waitForStarted(5000);
    }
    test::expect_passes_on_display(xvfb.display(), ON_SCREEN,
                                   QStringLiteral("TourInXServer.ClicksAndKeysReachOnlyTheSpotlight"), 120000, extra);
    if (compositor.state() == QProcess::Running)
        test::expect_passes_on_display(
            xvfb.display(), ON_SCREEN, QStringLiteral("TourInXServer.CardsLeaveTheirTargetsInSight"), 120000,
            extra + QStringList{QStringLiteral("VELMORA_TEST_TOUR_COMPOSITED=1")});
    if (compositor.state() != QProcess::NotRunning) {
        compositor.terminate();
        if (!compositor.waitForFinished(3000)) compositor.kill();
        compositor.waitForFinished(3000);
    }
}
}  // namespace VELMORA_UNITY_ID
