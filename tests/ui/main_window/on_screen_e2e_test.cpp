// The keep-on-screen safety net on a real X server (1920 x 1080): a host window dragged past the
// right edge comes back within one tick, and a real singer screen full screen on the host's
// monitor becomes a normal window with the status text of each reason, its clip player (the
// real mpv, no picture or sound) following its surface only when the surface's native id
// changed. The test program runs itself again on a private X server for this.

#include "tests/support/probes.h"
#include "tests/support/fake_mpv.h"
#include "tests/support/host_window.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"
#include "velmora/base/log.h"
#include "velmora/cdg/renderer.h"
#include "velmora/config/paths.h"
#include "velmora/mpvplayer/mpv_process.h"
#include "velmora/ui/audience/output_window.h"
#include "velmora/ui/audience/video_surface.h"
#include "velmora/ui/main_window/frame/audience_screens.h"
#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/frame/window_layout.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QWindow>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using velmora::ui::MainWindow;
using velmora::ui::OutputWindow;

namespace {

const char* const ON_SCREEN = "VELMORA_TEST_ON_SCREEN";

}  // namespace

TEST(KeepOnScreenInXServer, WindowAndSingerScreenOnARealDisplay) {
    if (qEnvironmentVariableIsEmpty(ON_SCREEN)) GTEST_SKIP() << "runs inside KeepOnScreen.OnAPrivateXServer";
    log::setup_logging(config::LOG_DIR());
    test::use_runtime_dir_in_profile();
    {
        test::HostWindow host;
        MainWindow& w = host.window();
        ui::AudienceScreens& screens = test::probe(w).audience_screens();
        w.resize(1200, 800);
        w.show();
        ASSERT_TRUE(test::wait_until([&] { return w.isVisible() && w.windowHandle()->isExposed(); }, 20000));
        const QRect avail = w.screen()->availableGeometry();

        // Dragged 300 px past the right edge: back inside at the next 3 s tick.
        w.move(avail.right() - 900, 120);
        ASSERT_TRUE(test::wait_until([&] { return w.frameGeometry().right() > avail.right() + 8; }));
        ASSERT_TRUE(test::wait_until([&] { return w.frameGeometry().right() <= avail.right(); }));

        // A real singer screen with its clip player, full screen on the host's own monitor.
        cdg::CdgRenderer renderer;
        OutputWindow vid1(0, renderer, QStringLiteral("mpv"), QStringLiteral("no"));
        test::probe(screens).set_output(0, &vid1);
        vid1.start_fx_player();
        ASSERT_TRUE(test::wait_until([&] { return vid1.fx->alive(); }, 30000));
        ASSERT_EQ(vid1.fx->wid(), std::optional<qint64>(qint64(vid1.fx_surface->wid())));
        vid1.place(0);
        vid1.set_live(true);
        ASSERT_EQ(vid1.screen_index, 0);
        QSignalSpy moved(&vid1, &OutputWindow::surfaces_changed);
        std::pair<quint64, quint64> before{vid1.video->wid(), vid1.fx_surface->wid()};
        ASSERT_TRUE(test::wait_until([&] { return vid1.screen_index == -1; }));
        EXPECT_TRUE(vid1.isVisible());
        EXPECT_EQ(w.statusBar()->currentMessage(),
                  QStringLiteral("The singer screen was covering Host, so it's a normal window again. Drag it onto the "
                                 "TV and maximize it there for full screen."));
        std::pair<quint64, quint64> after{vid1.video->wid(), vid1.fx_surface->wid()};
        // Each renewal of the surfaces is announced (the rebuild and the show after it may each
        // renew them); nothing is announced when they stayed.
        if (after != before) EXPECT_GE(moved.count(), 1);
        else EXPECT_EQ(moved.count(), 0);
        // The clip player draws into the clip surface as it is now, moved there only if it changed.
        EXPECT_EQ(vid1.fx->wid(), std::optional<qint64>(qint64(after.second)));

        // The host double-clicks the screen after putting it full screen again.
        vid1.place(0);
        vid1.set_live(true);
        moved.clear();
        before = {vid1.video->wid(), vid1.fx_surface->wid()};
        test::probe(w).window_layout().free_host_screen(QStringLiteral("double-click"));
        EXPECT_EQ(vid1.screen_index, -1);
        EXPECT_EQ(w.statusBar()->currentMessage(),
                  QStringLiteral("The singer screen is a normal window again. Drag it onto the TV and maximize it there "
                                 "for full screen."));
        after = {vid1.video->wid(), vid1.fx_surface->wid()};
        // Each renewal of the surfaces is announced (the rebuild and the show after it may each
        // renew them); nothing is announced when they stayed.
        if (after != before) EXPECT_GE(moved.count(), 1);
        else EXPECT_EQ(moved.count(), 0);
        EXPECT_EQ(vid1.fx->wid(), std::optional<qint64>(qint64(after.second)));

        test::probe(screens).set_output(0, nullptr);
        vid1.fx->stop();
        vid1.allow_close = true;
    }
    log::shutdown_logging();
}

TEST(KeepOnScreen, OnAPrivateXServer) {
    if (!qEnvironmentVariableIsEmpty(ON_SCREEN)) GTEST_SKIP();
    test::Xvfb xvfb(QStringLiteral("1920x1080x24"));
    if (!xvfb.ok()) GTEST_SKIP() << "Xvfb did not start";
    test::expect_passes_on_display(xvfb.display(), ON_SCREEN,
                                   QStringLiteral("KeepOnScreenInXServer.WindowAndSingerScreenOnARealDisplay"), 120000);
}
}  // namespace VELMORA_UNITY_ID
