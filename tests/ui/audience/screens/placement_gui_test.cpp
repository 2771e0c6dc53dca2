// Placing an audience screen on two monitors (a 1920 x 1080 desk at 0,0 and a 1280 x 720 TV
// beside it at 1920,0; the program's environment gives the offscreen platform that layout):
// full screen and back, the check after going full screen, the rescue of a lost window, new
// native surfaces, and the owner relation with the host's window.

#include "velmora/base/log.h"
#include "velmora/cdg/renderer.h"
#include "velmora/config/paths.h"
#include "velmora/platform/windows/window_owner.h"
#include "velmora/ui/audience/marquee_strip.h"
#include "velmora/ui/audience/output_window.h"
#include "velmora/ui/audience/video_surface.h"
#include "tests/support/fake_mpv.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QWindow>
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using ui::OutputWindow;

namespace {

constexpr Qt::WindowFlags FULL = Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool |
                                 Qt::WindowDoesNotAcceptFocus;

class PlacementTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::screens().size(), 2) << "the program runs with a two-monitor layout";
        log::setup_logging(config::LOG_DIR());
        w = std::make_unique<OutputWindow>(1, renderer, QStringLiteral("mpv"), QStringLiteral("no"));
        w->set_owner = [this](WId, WId owner) { owner_calls.push_back(qint64(owner)); };
    }
    void TearDown() override {
        w->allow_close = true;
        w.reset();
        log::shutdown_logging();
    }
    static bool has_full_flags(const QWidget& win) { return (win.windowFlags() & FULL) == FULL; }

    cdg::CdgRenderer renderer;
    std::unique_ptr<OutputWindow> w;
    std::vector<qint64> owner_calls;
};

}  // namespace

TEST_F(PlacementTest, FullScreenOnEitherMonitorAndBackToAWindow) {
    QSignalSpy rebuilt(w.get(), &OutputWindow::window_rebuilt);
    QSignalSpy surfaces(w.get(), &OutputWindow::surfaces_changed);
    w->set_marquee(QStringLiteral("Up next: Bo"), true, {QStringLiteral("#000000"), QStringLiteral("#ffd54f")}, 2.0);

    // Hidden: flags and geometry change, the window stays hidden.
    const quint64 video_id = w->video->wid();
    w->place(0);
    EXPECT_EQ(w->screen_index, 0);
    EXPECT_TRUE(w->_full_mode);
    EXPECT_TRUE(has_full_flags(*w));
    EXPECT_EQ(w->geometry(), QRect(0, 0, 1920, 1080));
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(rebuilt.count(), 1);
    EXPECT_EQ(w->marquee->maximumHeight(), 108);
    // Offscreen native ids survive the flag change: nothing to announce.
    EXPECT_EQ(surfaces.count(), 0);
    EXPECT_EQ(w->video->wid(), video_id);

    // Another monitor, and the same one again: geometry only.
    w->place(1);
    EXPECT_EQ(w->geometry(), QRect(1920, 0, 1280, 720));
    EXPECT_EQ(w->marquee->maximumHeight(), 72);
    w->place(1);
    EXPECT_EQ(rebuilt.count(), 1);

    // Index 2 of two monitors, or -1: a window again, brought back where it can be grabbed.
    w->place(2);
    EXPECT_EQ(w->screen_index, -1);
    EXPECT_FALSE(w->_full_mode);
    EXPECT_FALSE(w->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(w->windowFlags() & Qt::WindowType_Mask, Qt::Window);
    EXPECT_EQ(rebuilt.count(), 2);
    EXPECT_EQ(w->size(), QSize(1280, 720));  // lies on the TV, wide enough: left alone
    w->place(-1);
    EXPECT_EQ(rebuilt.count(), 2);

    // Narrower than 200 px: the default size; lying on no monitor: centred on the primary one.
    w->setGeometry(100, 100, 199, 300);
    w->place(-1);
    EXPECT_EQ(w->size(), QSize(960, 540));
    w->setGeometry(100, 100, 200, 300);
    w->place(-1);
    EXPECT_EQ(w->size(), QSize(200, 300));
    w->setGeometry(5000, 3000, 960, 540);
    w->place(-1);
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(w->geometry(), QRect(avail.x() + (avail.width() - 960) / 2, avail.y() + (avail.height() - 540) / 2, 960, 540));
    EXPECT_EQ(surfaces.count(), 0);
}

// The window's native surfaces exist from the start (the players draw into them); the flag
// change that makes it a full-screen window rebuilds its native window while it is hidden, and
// the first show must still cover the monitor, not come up at the size it was made with.
TEST_F(PlacementTest, TheFirstShowAfterPlacingWhileHiddenCoversTheMonitor) {
    ASSERT_NE(w->video->wid(), 0u);
    w->place(1);
    w->set_live(true);
    EXPECT_EQ(w->geometry(), QRect(1920, 0, 1280, 720));
    ASSERT_NE(w->windowHandle(), nullptr);
    EXPECT_EQ(w->windowHandle()->geometry(), QRect(1920, 0, 1280, 720));
    w->set_live(false);
    w->set_live(true);
    EXPECT_EQ(w->geometry(), QRect(1920, 0, 1280, 720));
}

TEST_F(PlacementTest, AVisibleMaximizedWindowGoesFullScreenAndIsCheckedOnce) {
    w->showMaximized();
    ASSERT_TRUE(test::wait_until([&] { return w->isVisible() && w->isMaximized(); }));
    const qsizetype from = test::read_log().size();
    w->place(0);
    EXPECT_EQ(w->windowState(), Qt::WindowNoState);
    EXPECT_TRUE(has_full_flags(*w));
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->geometry(), QRect(0, 0, 1920, 1080));
    // It covers its monitor: the check 350 ms later is content.
    ASSERT_TRUE(test::wait_for_timers(350));
    EXPECT_FALSE(test::read_log().mid(from).contains(QStringLiteral("was not showing")));

    // Shrunk under the check: reopened over the whole monitor, with the log line.
    w->place(0);
    w->setGeometry(2, 0, 1915, 1080);
    ASSERT_TRUE(test::wait_until([&] {
        return test::read_log().mid(from).contains(QStringLiteral("Vid 2 was not showing after going full screen; reopening it"));
    }));
    EXPECT_EQ(w->geometry(), QRect(0, 0, 1920, 1080));
    EXPECT_TRUE(w->isVisible());

    // Within 4 px the window counts as seen; once hidden on purpose a pending check does nothing.
    const qsizetype from2 = test::read_log().size();
    w->setGeometry(2, 0, 1916, 1080);
    w->make_sure_seen();
    EXPECT_EQ(w->geometry(), QRect(2, 0, 1916, 1080));
    w->place(0);
    w->set_live(false);
    ASSERT_TRUE(test::wait_for_timers(350));
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(test::read_log().mid(from2).contains(QStringLiteral("was not showing")));

    // Shown again on its monitor; a visible window asked to show is left alone.
    w->set_live(true);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->geometry(), QRect(0, 0, 1920, 1080));
}

TEST_F(PlacementTest, BringIntoViewLeavesFullScreenWithoutShowing) {
    QSignalSpy rebuilt(w.get(), &OutputWindow::window_rebuilt);
    QSignalSpy surfaces(w.get(), &OutputWindow::surfaces_changed);
    w->place(1);
    ASSERT_EQ(rebuilt.count(), 1);
    w->bring_into_view();
    EXPECT_FALSE(w->_full_mode);
    EXPECT_EQ(w->screen_index, -1);
    EXPECT_FALSE(has_full_flags(*w));
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(rebuilt.count(), 1);  // from the event loop, not from inside the call
    ASSERT_TRUE(test::wait_until([&] { return rebuilt.count() == 2; }));
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(w->geometry().center(), avail.center());
    EXPECT_EQ(surfaces.count(), 0);
}

TEST_F(PlacementTest, NewNativeSurfacesRestartAStartedClipPlayerAndAreAnnounced) {
    test::use_runtime_dir_in_profile();
    const QString silent = test::write_silent_mpv(test::make_temp_dir(QStringLiteral("mpv")));
    auto win = std::make_unique<OutputWindow>(0, renderer, silent, QStringLiteral("no"));
    mpvplayer::Timings quick;
    quick.stop_wait_ms = 20;
    win->fx->set_timings(quick);
    QSignalSpy surfaces(win.get(), &OutputWindow::surfaces_changed);
    const std::pair<quint64, quint64> ids{win->video->wid(), win->fx_surface->wid()};

    // Same ids: nothing. Different ones before start_fx_player: announced, no process started.
    EXPECT_FALSE(win->surfaces_moved(ids));
    EXPECT_TRUE(win->surfaces_moved({ids.first + 1, ids.second}));
    EXPECT_EQ(surfaces.count(), 1);
    EXPECT_EQ(win->fx->process(), nullptr);

    // A started player moves to the clip surface's id in a new process.
    win->start_fx_player();
    QProcess* first = win->fx->process();
    ASSERT_NE(first, nullptr);
    const qsizetype from = test::read_log().size();
    EXPECT_TRUE(win->surfaces_moved({ids.first, ids.second + 1}));
    EXPECT_EQ(surfaces.count(), 2);
    EXPECT_NE(win->fx->process(), nullptr);
    EXPECT_NE(win->fx->process(), first);
    EXPECT_TRUE(win->fx->command_line().contains(QStringLiteral("--wid=%1").arg(ids.second)));
    EXPECT_TRUE(test::read_log().mid(from).contains(QStringLiteral("Vid 1 native surfaces changed; reattaching players")));
    win->fx->stop();
    win->allow_close = true;
}

TEST_F(PlacementTest, OwnedByTheHostOnlyOnTheHostsMonitor) {
    QWidget host;
    host.setGeometry(200, 150, 800, 600);
    host.show();
    ASSERT_TRUE(test::wait_until([&] { return host.isVisible(); }));
    w->owner_hwnd = qint64(host.winId());
    w->owner_center = [&host]() -> std::optional<QPoint> { return host.frameGeometry().center(); };

    // Windowed on the host's monitor: owned, once; nothing new, no call.
    w->setGeometry(300, 300, 960, 540);
    w->place(-1);
    w->set_live(true);
    ASSERT_TRUE(test::wait_until([&] { return owner_calls.size() == 1; }));
    EXPECT_EQ(owner_calls[0], w->owner_hwnd);
    EXPECT_EQ(w->_owned_by, w->owner_hwnd);
    w->keep_above_host();
    ASSERT_TRUE(test::wait_for_zero_timers());
    EXPECT_EQ(owner_calls.size(), 1u);

    // Dragged onto the TV: the owner goes 400 ms after the last move.
    QElapsedTimer since_move;
    since_move.start();
    w->move(2100, 100);
    w->move(2200, 120);
    ASSERT_TRUE(test::wait_until([&] { return w->screen() == QGuiApplication::screens()[1]; }));
    ASSERT_TRUE(test::wait_for_zero_timers());
    // Not yet, unless a loaded machine has let the delay run out meanwhile.
    if (since_move.elapsed() < 350) {
        EXPECT_EQ(owner_calls.size(), 1u);
    }
    ASSERT_TRUE(test::wait_until([&] { return owner_calls.size() == 2; }));
    EXPECT_EQ(owner_calls[1], 0);
    EXPECT_EQ(w->_owned_by, 0);

    // Full screen, hidden, or without a host handle: nothing is evaluated; a rebuild forgets the
    // owner given.
    w->place(0);
    EXPECT_FALSE(w->_owned_by.has_value());
    ASSERT_TRUE(test::wait_for_timers(400));  // the look after the moves of going full screen
    EXPECT_EQ(owner_calls.size(), 2u);
    w->place(-1);
    w->setGeometry(300, 300, 960, 540);
    w->set_live(false);
    w->keep_above_host();
    EXPECT_EQ(owner_calls.size(), 2u);
    w->set_live(true);
    ASSERT_TRUE(test::wait_until([&] { return owner_calls.size() == 3; }));
    EXPECT_EQ(owner_calls[2], w->owner_hwnd);

    // A host whose centre lies on no monitor: no owner.
    w->owner_center = [] { return std::optional<QPoint>(QPoint(-5000, -5000)); };
    w->keep_above_host();
    ASSERT_EQ(owner_calls.size(), 4u);
    EXPECT_EQ(owner_calls[3], 0);

    // A failing system call is logged; what was applied stays, so the next trigger tries again.
    w->owner_center = [&host]() -> std::optional<QPoint> { return host.frameGeometry().center(); };
    w->set_owner = [](WId, WId) { throw std::runtime_error("no such call"); };
    w->keep_above_host();
    EXPECT_EQ(w->_owned_by, 0);
    EXPECT_TRUE(test::read_log().contains(QStringLiteral("keep singer screen above the Host")));

    // The real call: the host's window becomes the screen's transient parent, 0 clears it.
    w->set_owner = platform::set_window_owner;
    w->keep_above_host();
    EXPECT_EQ(w->_owned_by, w->owner_hwnd);
    EXPECT_EQ(w->windowHandle()->transientParent(), host.windowHandle());
    platform::set_window_owner(w->winId(), 0);
    EXPECT_EQ(w->windowHandle()->transientParent(), nullptr);

    // No host handle: nothing at all.
    w->owner_hwnd = 0;
    w->_owned_by.reset();
    w->keep_above_host();
    EXPECT_FALSE(w->_owned_by.has_value());
}
}  // namespace VELMORA_UNITY_ID
