// The singer screens never take the keyboard from the host, on a real X server under a window
// manager that gives the focus to every new window (openbox): Ctrl+D shows the singer screen, and
// the keys typed next still land in the host window's Add singer box; so after the display goes
// off and on again. The test program runs itself again on a private X server for this.

#include "tests/support/host_window.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"
#include "velmora/ui/audience/output_window.h"
#include "velmora/ui/main_window/frame/audience_screens.h"
#include "velmora/ui/main_window/main_window.h"
#include "tests/support/probes.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {

const char* const ON_SCREEN = "VELMORA_TEST_SINGER_FOCUS_ON_SCREEN";

}  // namespace

TEST(SingerFocusInXServer, CtrlDLeavesTheKeyboardWithTheHost) {
    if (qEnvironmentVariableIsEmpty(ON_SCREEN)) GTEST_SKIP() << "runs inside SingerFocusOnScreen.OnAPrivateXServer";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const QString display = qEnvironmentVariable("DISPLAY");
    test::HostWindow host(R"({"outputs": [{"enabled": true, "screen": 0}, {"enabled": false}, {"enabled": false}],
                              "crash_reports": false})",
                          QStandardPaths::findExecutable(QStringLiteral("mpv")), QString(), /*start_players=*/true);
    ui::MainWindow& w = host.window();
    w.setGeometry(40, 40, 1500, 900);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The window manager has framed the window: it runs.
    ASSERT_TRUE(test::wait_until([&] { return w.frameGeometry() != w.geometry(); }, 20000));
    w.activateWindow();
    ASSERT_TRUE(test::wait_until([&] { return QApplication::activeWindow() == &w; }, 20000));
    ASSERT_TRUE(test::wait_until([&] { return test::probe(w).audience_screens().outputs()[0] != nullptr; }, 60000));
    ui::OutputWindow* vid1 = test::probe(w).audience_screens().outputs()[0];
    QLineEdit* box = test::probe(w).widgets().rotation.add_singer_edit;
    box->setFocus();
    ASSERT_TRUE(test::wait_until([&] { return box->hasFocus(); }, 20000));

    QString typed;
    for (const char* letter : {"a", "b"}) {
        SCOPED_TRACE(letter);
        // Ctrl+D on: the singer screen appears, mapped by the window manager.
        ASSERT_FALSE(test::probe(w).widgets().screens.btn_display->isChecked());
        test::xdotool(display, {QStringLiteral("key"), QStringLiteral("ctrl+d")});
        ASSERT_TRUE(test::wait_until(
            [&] { return vid1->isVisible() && vid1->windowHandle() && vid1->windowHandle()->isExposed(); }, 30000))
            << "the singer screen did not appear";
        // The next key still goes to the host window's box.
        test::xdotool(display, {QStringLiteral("type"), QString::fromLatin1(letter)});
        typed += QString::fromLatin1(letter);
        EXPECT_TRUE(test::wait_until([&] { return box->text() == typed; }, 20000))
            << "the key went elsewhere: " << box->text().toStdString();
        EXPECT_EQ(QApplication::activeWindow(), &w);
        EXPECT_FALSE(vid1->isActiveWindow());
        // Ctrl+D off again, from the same box.
        test::xdotool(display, {QStringLiteral("key"), QStringLiteral("ctrl+d")});
        ASSERT_TRUE(test::wait_until([&] { return !test::probe(w).widgets().screens.btn_display->isChecked(); }, 20000));
    }
}

TEST(SingerFocusOnScreen, OnAPrivateXServer) {
    if (!qEnvironmentVariableIsEmpty(ON_SCREEN)) GTEST_SKIP();
    for (const char* tool : {"xdotool", "openbox", "mpv"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    test::Xvfb xvfb(QStringLiteral("1920x1080x24"));
    if (!xvfb.ok()) GTEST_SKIP() << "Xvfb did not start";
    // openbox's own defaults, which focus new windows.
    const test::WindowManager wm(xvfb.display());
    ASSERT_TRUE(wm.ok());
    test::expect_passes_on_display(xvfb.display(), ON_SCREEN,
                                   QStringLiteral("SingerFocusInXServer.CtrlDLeavesTheKeyboardWithTheHost"), 180000);
}

}  // namespace VELMORA_UNITY_ID
