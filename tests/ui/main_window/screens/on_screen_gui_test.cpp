// Keeping the host window, its floating panels and the singer screens where the host sees them,
// on two offscreen monitors: DESK (0, 0, 1920 x 1080) and a TV (1920, 0, 1280 x 720) beside it.

#include "tests/support/probes.h"
#include "tests/support/host_window.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"
#include "velmora/base/log.h"
#include "velmora/cdg/renderer.h"
#include "velmora/config/paths.h"
#include "velmora/ui/audience/output_window.h"
#include "velmora/ui/audience/video_surface.h"
#include "velmora/ui/main_window/frame/audience_screens.h"
#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/frame/window_layout.h"

#include <QDockWidget>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <gtest/gtest.h>

#include <memory>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using velmora::ui::MainWindow;
using velmora::ui::OutputWindow;

namespace {

// The tests compare these texts whole with the status bar, so any change to the wording in the
// window must be made here too. This one is expected when keep_on_screen() frees a singer screen,
// the next when free_host_screen() is called for a double-click.
const QString COVERING = QStringLiteral(
    "The singer screen was covering Host, so it's a normal window again. Drag it onto the TV and maximize it there for "
    "full screen.");
const QString DOUBLE_CLICK = QStringLiteral(
    "The singer screen is a normal window again. Drag it onto the TV and maximize it there for full screen.");

// Fixture with a real main window and up to three singer screens. The tests move windows, call the
// layout's checks directly, and read the outcome from geometry, screen_index, the status bar and
// the log. Member order matters: w is bound to host's window, and outs comes last so the singer
// screens are destroyed before the renderer and the host they were built with.
class OnScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        log::setup_logging(config::LOG_DIR());
        // A failed assertion here keeps the test body from running, since every coordinate below
        // assumes these two monitors.
        ASSERT_EQ(QGuiApplication::screens().size(), 2) << "runs with the two-monitor offscreen layout";
        // The checks below call the on-screen check themselves, at the moment they choose.
        ASSERT_TRUE(test::hold_off_screen_pull_back(w));
        w.show();
        ASSERT_TRUE(test::wait_until([&] { return w.isVisible(); }));
    }
    void TearDown() override {
        for (auto& o : outs) {
            if (o) o->allow_close = true;
        }
        // The slots were given raw pointers while outs owns the windows and is destroyed before
        // host, so all three are emptied first, whichever ones the test filled.
        for (int i = 0; i < 3; ++i) test::probe(test::probe(w).audience_screens()).set_output(i, nullptr);
        log::shutdown_logging();
    }
    // Counts from the start of this test, not from the previous call, so expected numbers add up
    // as a test goes on.
    int logged(const QString& text) { return test::read_log().mid(_log_start).count(text); }
    // Moves the window so that its frame's top-left is at (x, y).
    void frame_at(int x, int y) {
        w.move(x, y);
        ASSERT_TRUE(test::wait_until([&] { return w.frameGeometry().topLeft() == QPoint(x, y); }));
    }
    // Builds the singer screen for slot i and registers it, but neither places nor shows it. Call
    // it once per slot in a test: a second call would destroy the window the slot still points to.
    OutputWindow* output(int i) {
        outs[i] = std::make_unique<OutputWindow>(i, renderer, QStringLiteral("mpv"), QStringLiteral("no"));
        test::probe(test::probe(w).audience_screens()).set_output(i, outs[i].get());
        return outs[i].get();
    }

    qsizetype _log_start = test::read_log().size();
    test::HostWindow host;
    MainWindow& w = host.window();
    cdg::CdgRenderer renderer;
    std::unique_ptr<OutputWindow> outs[3];
};

}  // namespace

TEST_F(OnScreenTest, HostMonitorDecidesWhereSingerScreensMayGoFullScreen) {
    w.resize(1200, 800);
    frame_at(100, 100);
    EXPECT_EQ(test::probe(w).window_layout().host_screen_index(), 0);
    // -1 means "open as a normal window"; other results are monitor indexes.
    EXPECT_EQ(test::probe(w).window_layout().safe_screen(0), -1);
    EXPECT_EQ(logged(QStringLiteral("Singer screen was set to Host's own monitor (0) - opening it as a window instead")), 1);
    // The host is told too, not only the log.
    EXPECT_TRUE(w.statusBar()->currentMessage().startsWith(
        QStringLiteral("The singer screen's monitor is the one Host is on, so it opens as a window")))
        << w.statusBar()->currentMessage().toStdString();
    EXPECT_EQ(test::probe(w).window_layout().safe_screen(1), 1);
    EXPECT_EQ(test::probe(w).window_layout().safe_screen(-3), -1);
    EXPECT_EQ(test::probe(w).window_layout().safe_screen(4), 4);  // beyond the list: placement deals with it

    w.resize(1000, 600);
    // x 2000 lies on the TV, which starts at 1920, so the two answers below swap round.
    frame_at(2000, 50);
    EXPECT_EQ(test::probe(w).window_layout().host_screen_index(), 1);
    EXPECT_EQ(test::probe(w).window_layout().safe_screen(0), 0);
    EXPECT_EQ(test::probe(w).window_layout().safe_screen(1), -1);
    // One line from safe_screen(0) while the host was on DESK, one from safe_screen(1) while it
    // was on the TV.
    EXPECT_EQ(logged(QStringLiteral("opening it as a window instead")), 2);  // -3 wrote nothing
}

TEST_F(OnScreenTest, MainWindowPastAnEdgeIsPulledBack) {
    w.resize(1200, 800);
    const QSize size = w.size();  // no narrower than the window's least size
    const QRect avail = QGuiApplication::screens().at(0)->availableGeometry();
    // QRect::right() is left + width - 1, hence the fw - 1 below. With avail.right() at 1919 and a
    // frame 1200 wide, the left edge goes to 1919 + 8 - 1199 = 728 and the right edge lands on
    // 1927.
    const int fw = w.frameGeometry().width();
    // 8 px past the right edge is tolerated; 9 px is not.
    frame_at(avail.right() + 8 - (fw - 1), 100);
    test::probe(w).window_layout().keep_on_screen();
    EXPECT_EQ(w.frameGeometry().right(), avail.right() + 8);
    EXPECT_EQ(logged(QStringLiteral("Main window was past the screen edge - moved it back")), 0);
    frame_at(avail.right() + 9 - (fw - 1), 100);
    test::probe(w).window_layout().keep_on_screen();
    ASSERT_TRUE(test::wait_until([&] { return w.frameGeometry().right() < avail.right(); }));
    // The window returns with a margin instead of flush with the edge: for 1919 and a width of
    // 1200 the left edge is 709.
    EXPECT_EQ(w.frameGeometry().left(), avail.right() - size.width() - 10);
    EXPECT_EQ(w.size(), size);
    EXPECT_EQ(logged(QStringLiteral("Main window was past the screen edge - moved it back")), 1);

    // 50 px above the top: down to the top edge, left where it was across.
    frame_at(300, avail.top() - 50);
    test::probe(w).window_layout().keep_on_screen();
    ASSERT_TRUE(test::wait_until([&] { return w.frameGeometry().topLeft() == QPoint(300, avail.top()); }));
}

TEST_F(OnScreenTest, FloatingPanelOffEveryMonitorComesBack) {
    QDockWidget* queue = test::probe(w).window_layout().docks().value(QStringLiteral("queue"));
    queue->setFloating(true);
    queue->resize(400, 300);
    // Both monitors end before x 3200, so no part of the panel is on a screen. The wait makes sure
    // the move has arrived before the check looks at it.
    queue->move(5000, 300);
    ASSERT_TRUE(test::wait_until([&] { return queue->isVisible() && queue->frameGeometry().left() == 5000; }));
    test::probe(w).window_layout().keep_on_screen();
    ASSERT_TRUE(test::wait_until(
        [&] {
            const QRect f = queue->frameGeometry();
            return QGuiApplication::screenAt(f.center()) != nullptr;
        },
        5000));
    EXPECT_EQ(logged(QStringLiteral("Panel 'Singer Queue' was off screen - moved it back")), 1);
    // Docked panels are never touched.
    EXPECT_FALSE(test::probe(w).window_layout().docks().value(QStringLiteral("rotation"))->isFloating());
}

TEST_F(OnScreenTest, FullScreenSingerScreenOnTheHostsMonitorIsFreed) {
    w.resize(1200, 800);
    frame_at(100, 100);
    // The names follow the monitors, not the slots: slot 0 goes to the TV (monitor 1), slot 1 to
    // DESK (monitor 0), where the host window is.
    OutputWindow* tv = output(0);
    OutputWindow* desk = output(1);
    tv->place(1);
    tv->show();
    desk->place(0);  // hidden: it does not start the cover check
    ASSERT_EQ(desk->screen_index, 0);
    ASSERT_TRUE(test::wait_until([&] { return tv->isVisible(); }));
    test::probe(w).window_layout().keep_on_screen();
    EXPECT_EQ(desk->screen_index, 0);
    EXPECT_EQ(tv->screen_index, 1);

    QSignalSpy moved(desk, &OutputWindow::surfaces_changed);
    // Native window ids before the screen is freed. Leaving full screen may or may not recreate
    // the surfaces; surfaces_changed must fire once if either id changed and not at all otherwise.
    const std::pair<quint64, quint64> before{desk->video->wid(), desk->fx_surface->wid()};
    desk->show();
    ASSERT_TRUE(test::wait_until([&] { return desk->isVisible(); }));
    test::probe(w).window_layout().keep_on_screen();
    EXPECT_EQ(desk->screen_index, -1);
    EXPECT_TRUE(desk->isVisible());
    EXPECT_EQ(tv->screen_index, 1);  // the TV keeps its singer screen
    EXPECT_EQ(w.statusBar()->currentMessage(), COVERING);
    EXPECT_EQ(logged(QStringLiteral("Singer screen moved off Host's monitor (covering Host)")), 1);
    const std::pair<quint64, quint64> after{desk->video->wid(), desk->fx_surface->wid()};
    EXPECT_EQ(moved.count(), after != before ? 1 : 0);

    // A double-click frees every full-screen singer screen, on whatever monitor.
    test::probe(w).window_layout().free_host_screen(QStringLiteral("double-click"));
    // The other singer screen is already at -1, so only this one is freed and the log gets a
    // single line.
    EXPECT_EQ(tv->screen_index, -1);
    EXPECT_EQ(w.statusBar()->currentMessage(), DOUBLE_CLICK);
    EXPECT_EQ(logged(QStringLiteral("Singer screen made a normal window (double-click)")), 1);
    // Nothing left to free: no message.
    w.statusBar()->clearMessage();
    // Both screens are windows by now. The message was cleared first because the earlier text
    // would otherwise hide whether these calls wrote one.
    test::probe(w).window_layout().free_host_screen(QStringLiteral("double-click"));
    test::probe(w).window_layout().keep_on_screen();
    EXPECT_TRUE(w.statusBar()->currentMessage().isEmpty());
}

TEST_F(OnScreenTest, RefitMovesAWindowPastTheBottomAndLeavesOneThatFits) {
    w.resize(1200, 800);
    frame_at(100, 100);
    test::probe(w).window_layout().refit_to_screen();
    // Lets queued moves arrive, so an unwanted one would show in the position checked next.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.frameGeometry().topLeft(), QPoint(100, 100));
    EXPECT_FALSE(test::probe(w).window_layout().docks().value(QStringLiteral("waveform"))->isHidden());

    // 400 + 800 reaches 1200 on a monitor 1080 high. Unlike keep_on_screen() at the top edge, the
    // refit changes both coordinates, though the window fitted across.
    frame_at(100, 400);  // the bottom well past the edge
    test::probe(w).window_layout().refit_to_screen();
    ASSERT_TRUE(test::wait_until([&] { return w.frameGeometry().topLeft() == QPoint(10, 10); }));
}
}  // namespace VELMORA_UNITY_ID
