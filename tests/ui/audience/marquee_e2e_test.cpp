// A ticker shown on a real (virtual) X screen: there is no refresh clock on this system, so the
// precise timer drives it, at 8 ms, and nothing about the clock is logged. The test program runs
// itself again on a private X server for the part that needs the real windowing system.

#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/display/vblank.h"
#include "velmora/ui/audience/marquee.h"
#include "velmora/ui/audience/marquee_strip.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {
const char* const ON_SCREEN = "VELMORA_TEST_ON_SCREEN";
}

TEST(MarqueeInXServer, ShownTickerRunsOnItsTimer) {
    if (qEnvironmentVariableIsEmpty(ON_SCREEN)) GTEST_SKIP() << "runs inside MarqueeOnScreen.OnAPrivateXServer";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    log::setup_logging(config::LOG_DIR());
    const qsizetype from = test::read_log().size();

    QWidget window;
    window.setWindowTitle(QStringLiteral("Vid 1"));
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    auto* strip = new ui::MarqueeStrip(&window);
    layout->addWidget(strip);
    strip->setFixedHeight(80);
    strip->set_text(QStringLiteral("Now singing: Ann  \u2022  Up next: Bo, Cy  \u2022  Singers: 3"));
    window.resize(1280, 800);
    window.show();
    ui::MarqueeWidget* ticker = strip->ticker();
    ASSERT_TRUE(test::wait_until([&] { return ticker->_pace_st.frames >= 20; }, 20000));
    EXPECT_LT(ticker->offset, 1280.0);
    EXPECT_TRUE(ticker->timer->isActive());
    EXPECT_EQ(ticker->timer->interval(), 8);
    ASSERT_NE(ticker->_vb, nullptr);
    EXPECT_FALSE(ticker->_vb->running());
    EXPECT_EQ(ticker->_vb_at, 0.0);
    const QString logged = test::read_log().mid(from);
    EXPECT_FALSE(logged.contains(QStringLiteral("velmora.vblank"))) << logged.toStdString();
    EXPECT_FALSE(logged.contains(QStringLiteral("refresh clock"))) << logged.toStdString();
    log::shutdown_logging();
}

TEST(MarqueeOnScreen, OnAPrivateXServer) {
    if (!qEnvironmentVariableIsEmpty(ON_SCREEN)) GTEST_SKIP();
    test::Xvfb xvfb;
    if (!xvfb.ok()) GTEST_SKIP() << "Xvfb did not start";
    test::expect_passes_on_display(xvfb.display(), ON_SCREEN, QStringLiteral("MarqueeInXServer.ShownTickerRunsOnItsTimer"), 90000);
}
}  // namespace VELMORA_UNITY_ID
