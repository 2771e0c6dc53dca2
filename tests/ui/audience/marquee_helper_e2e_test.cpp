// Real marquee helpers on a real (virtual) X screen: a shown strip with text starts one, whose
// free-standing ticker window appears and scrolls; a killed helper is started again; the helper
// ends by itself, with status 0, right after its strip is gone. The test program runs itself
// again on a private X server (with "VELMORA_MARQUEE_TEST" set) for the part that needs it.

#include "velmora/config/paths.h"
#include "velmora/marquee/protocol.h"
#include "velmora/ui/audience/marquee_strip.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <csignal>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {

const char* const ON_SCREEN = "VELMORA_TEST_ON_SCREEN";

// The visible windows of a process on the display.
QStringList windows_of(const QString& display, qint64 pid) {
    const QString out = test::xdotool(display, {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                                QString::number(pid)});
    return out.isEmpty() ? QStringList() : out.split(QLatin1Char('\n'));
}

// The pixels of a window, as the X server has them.
QByteArray grab(const QString& display, const QString& window) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("import"), {QStringLiteral("-window"), window, QStringLiteral("rgb:-")});
    if (!p.waitForFinished(15000)) p.kill();
    return p.readAllStandardOutput();
}

}  // namespace

TEST(MarqueeHelperInXServer, HelperDrawsRestartsAndEndsWithItsStrip) {
    if (qEnvironmentVariableIsEmpty(ON_SCREEN)) GTEST_SKIP() << "runs inside MarqueeHelperOnScreen.OnAPrivateXServer";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const QString display = qEnvironmentVariable("DISPLAY");

    QWidget window;
    window.setWindowTitle(QStringLiteral("Vid 1"));
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    auto* strip = new ui::MarqueeStrip(&window);
    // A helper on a loaded machine may take longer than the host's usual patience to answer or
    // to end; here each helper must be started exactly once and end by itself.
    strip->answer_ms = 60000;
    strip->end_wait_ms = 60000;
    layout->addWidget(strip);
    strip->setFixedHeight(90);
    strip->set_colors(QStringLiteral("#101820"), QStringLiteral("#ffd54f"));
    strip->set_text(QStringLiteral("Now singing: Ann  \u2022  Up next: Zo\u00eb, Bo, Cy  \u2022  Singers: 4"));
    window.resize(1920, 1080);
    window.show();
    EXPECT_EQ(strip->ticker(), nullptr);

    // Started, ready, and its own window on the screen.
    ASSERT_NE(strip->helper_process(), nullptr);
    ASSERT_TRUE(test::wait_until([&] { return strip->helper_process() && !strip->waiting() && strip->starts() == 0; }, 60000));
    qint64 pid = strip->helper_process()->processId();
    QStringList shown;
    ASSERT_TRUE(test::wait_until([&] { return !(shown = windows_of(display, pid)).isEmpty(); }, 60000));

    // It scrolls: a later picture of its window differs from the first (on a loaded machine the
    // helper may draw its next frame late; the wait ends with the first picture that differs).
    const QByteArray first = grab(display, shown.first());
    ASSERT_FALSE(first.isEmpty());
    QByteArray second;
    EXPECT_TRUE(test::wait_until([&] {
        second = grab(display, shown.first());
        return !second.isEmpty() && second != first;
    }, 60000));
    EXPECT_EQ(first.size(), second.size());
    if (!qEnvironmentVariableIsEmpty("VELMORA_TEST_SCREENSHOT")) {
        QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                     qEnvironmentVariable("VELMORA_TEST_SCREENSHOT")});
    }

    // Killed: started again, and ready again.
    ::kill(pid_t(pid), SIGKILL);
    ASSERT_TRUE(test::wait_until([&] { return strip->helper_process() && strip->helper_process()->processId() != pid &&
                                              !strip->waiting() && strip->starts() == 0; }, 60000));
    EXPECT_EQ(strip->ticker(), nullptr);
    pid = strip->helper_process()->processId();

    // The strip goes: its helper sees the hang-up and ends by itself with status 0.
    QProcess* proc = strip->helper_process();
    int status = -1;
    QProcess::ExitStatus how = QProcess::CrashExit;
    bool ended = false;
    QObject::connect(proc, &QProcess::finished, proc, [&](int code, QProcess::ExitStatus s) {
        status = code;
        how = s;
        ended = true;
    });
    delete strip;
    ASSERT_TRUE(test::wait_until([&] { return ended; }, 30000));
    EXPECT_EQ(how, QProcess::NormalExit);
    EXPECT_EQ(status, 0);
    const QString logged = test::read_text(config::join(config::LOG_DIR(), QStringLiteral("marquee.log")));
    EXPECT_EQ(logged.count(QStringLiteral("marquee helper started for window")), 2) << logged.toStdString();
}

TEST(MarqueeHelperOnScreen, OnAPrivateXServer) {
    if (!qEnvironmentVariableIsEmpty(ON_SCREEN)) GTEST_SKIP();
    test::Xvfb xvfb(QStringLiteral("1920x1080x24"));
    if (!xvfb.ok()) GTEST_SKIP() << "Xvfb did not start";
    test::expect_passes_on_display(xvfb.display(), ON_SCREEN, QStringLiteral("MarqueeHelperInXServer.HelperDrawsRestartsAndEndsWithItsStrip"), 240000, {QStringLiteral("VELMORA_MARQUEE_TEST=1")});
}
}  // namespace VELMORA_UNITY_ID
