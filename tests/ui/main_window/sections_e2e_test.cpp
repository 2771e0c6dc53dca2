// The Background Music tab on a real X server: the "On the screens" player drawing into its box
// (real mpv), the window popped out to its own 1000 x 600 window and docked back, the player
// following the box's native window each time; and a picture of the tab to look at.

#include "tests/support/probes.h"
#include "tests/support/fake_mpv.h"
#include "tests/support/host_window.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"
#include "velmora/bgm/engine.h"
#include "velmora/mpvplayer/mpv_process.h"
#include "velmora/playback/engine.h"
#include "velmora/ui/audience/video_surface.h"
#include "velmora/ui/bgm_window/bgm_window.h"
#include "velmora/ui/main_window/frame/bgm_preview.h"
#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/engines/music_control.h"
#include "velmora/ui/main_window/frame/music_room.h"
#include "velmora/ui/main_window/frame/section_tabs.h"
#include "velmora/ui/main_window/frame/window_layout.h"

#include <QDockWidget>
#include <QGuiApplication>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {

const char* const ON_SCREEN = "VELMORA_TEST_ON_SCREEN";

}  // namespace

TEST(BgmTabInXServer, PopOutAndDockInWithThePreviewPlayer) {
    if (qEnvironmentVariableIsEmpty(ON_SCREEN)) GTEST_SKIP() << "runs inside BgmTabOnScreen.OnAPrivateXServer";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    test::use_runtime_dir_in_profile();
    const QString display = qEnvironmentVariable("DISPLAY");
    const QString mpv = QStandardPaths::findExecutable(QStringLiteral("mpv"));
    test::HostWindow host(QByteArray(R"({"crash_reports": false, "hwdec": "no"})"), mpv);
    ui::MainWindow& w = host.window();
    test::probe(test::probe(w).music_control()).set_music(new bgm::BackgroundMusic(test::probe(w).playback(), QString(), json::Json::object(), &w));
    w.setGeometry(0, 0, 1920, 1050);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

    // A floating rotation keeps its size and the queue stays hidden until Karaoke is back.
    QDockWidget* rot = test::probe(w).window_layout().docks().value(QStringLiteral("rotation"));
    QDockWidget* queue = test::probe(w).window_layout().docks().value(QStringLiteral("queue"));
    rot->setFloating(true);
    rot->resize(500, 600);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(rot));
    ASSERT_TRUE(test::wait_for_zero_timers());
    const QSize floating = rot->size();
    test::probe(w).widgets().sections.section_tabs->setCurrentIndex(1);
    ASSERT_TRUE(test::wait_for_zero_timers());
    EXPECT_EQ(*test::probe(test::probe(w.sections()).music_room()).room(), (QStringList{"preview", "queue", "waveform"}));
    EXPECT_EQ(rot->size(), floating);
    EXPECT_FALSE(queue->isVisible());
    test::probe(w).widgets().sections.section_tabs->setCurrentIndex(0);
    EXPECT_TRUE(queue->isVisible());
    EXPECT_TRUE(rot->isFloating());
    rot->setFloating(false);

    test::probe(w).widgets().sections.section_tabs->setCurrentIndex(1);
    ASSERT_EQ(test::probe(w).center_stack()->currentWidget(), w.sections().bgm_win());
    EXPECT_EQ(*test::probe(test::probe(w.sections()).music_room()).room(), (QStringList{"preview", "waveform", "queue@rot"}));
    const QList<mpvplayer::MpvProcess*> players = w.sections().bgm_pv_list();
    ASSERT_EQ(players.size(), 1);
    mpvplayer::MpvProcess* p = players[0];
    ASSERT_TRUE(test::wait_until([&] { return p->alive(); }, 30000));
    ASSERT_TRUE(test::wait_for_zero_timers());  // the tab drawn before the screenshot
    const QString shots = qEnvironmentVariable("VELMORA_TEST_SHOT_DIR");
    const QString dir = shots.isEmpty() ? test::make_temp_dir(QStringLiteral("shots")) : shots;
    EXPECT_FALSE(test::screen_shot(dir + QStringLiteral("/bgm-tab.png")).isNull());

    // Popped out: a window of its own, 1000 x 600; the player follows the box's new window.
    w.sections().bgm_win()->on_dock();
    const QStringList ids = test::wait_for_windows(display, QStringLiteral("^Background Music$"), 20000);
    ASSERT_EQ(ids.size(), 1);
    const QString where = test::xdotool(display, {QStringLiteral("getwindowgeometry"), ids[0]});
    EXPECT_TRUE(where.contains(QStringLiteral("Geometry: 1000x600"))) << where.toStdString();
    const auto follows = [&] {
        QCoreApplication::processEvents();
        return p->wid() == std::optional<qint64>(static_cast<qint64>(w.sections().bgm_preview()->surface->wid())) && p->alive();
    };
    ASSERT_TRUE(test::wait_until(follows, 30000));
    EXPECT_EQ(w.sections().bgm_pv_list(), players);

    // Docked back by the tab: no top-level window of its own any more (it lives on as a native
    // child of the host window), and the player follows again.
    const auto top_level = [&] {
        return test::xdotool(display, {QStringLiteral("search"), QStringLiteral("--maxdepth"), QStringLiteral("1"),
                                       QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                       QStringLiteral("^Background Music$")});
    };
    EXPECT_EQ(top_level(), ids[0]);
    test::probe(w).widgets().sections.section_tabs->setCurrentIndex(0);
    test::probe(w).widgets().sections.section_tabs->setCurrentIndex(1);
    EXPECT_TRUE(w.sections().bgm_win()->_embedded);
    ASSERT_TRUE(test::wait_until([&] { return top_level().isEmpty(); }, 10000));
    ASSERT_TRUE(test::wait_until(follows, 30000));
}

TEST(BgmTabOnScreen, OnAPrivateXServer) {
    if (!qEnvironmentVariableIsEmpty(ON_SCREEN)) GTEST_SKIP();
    for (const char* tool : {"import", "xdotool", "mpv"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    test::Xvfb xvfb(QStringLiteral("1920x1080x24"));
    if (!xvfb.ok()) GTEST_SKIP() << "Xvfb did not start";
    test::expect_passes_on_display(xvfb.display(), ON_SCREEN, QStringLiteral("BgmTabInXServer.PopOutAndDockInWithThePreviewPlayer"),
                                   180000, {QStringLiteral("VELMORA_MPV_EXTRA=--vo=x11 --ao=null")});
}
}  // namespace VELMORA_UNITY_ID
