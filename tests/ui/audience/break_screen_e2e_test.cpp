// The UP NEXT screen on a real (virtual) 1920 x 1080 X screen, read back from the screen
// itself: colours inside the title, first-name, tip-band and QR boxes, the code scanned from
// the screen, and a moving background showing dimmed behind the texts. The test program runs
// itself again on a private X server for the part that needs the real windowing system.

#include "velmora/ui/audience/break_screen.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {

const char* const ON_SCREEN = "VELMORA_TEST_ON_SCREEN";
const QString LINK = QStringLiteral("https://example.org/signup?night=42");

// How many pixels of `box` are within `tol` of `color` in every channel.
int count_near(const QImage& img, const QRect& box, QColor color, int tol = 12) {
    int n = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (std::abs(c.red() - color.red()) <= tol && std::abs(c.green() - color.green()) <= tol &&
                std::abs(c.blue() - color.blue()) <= tol)
                ++n;
        }
    return n;
}

QByteArray frame(QColor color) {
    QImage img(1280, 720, QImage::Format_RGB32);
    img.fill(color);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG", 95);
    return bytes;
}

}  // namespace

TEST(BreakScreenInXServer, DrawnOnTheWholeScreen) {
    if (qEnvironmentVariableIsEmpty(ON_SCREEN)) GTEST_SKIP() << "runs inside BreakScreenOnScreen.OnAPrivateXServer";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const QString shots = qEnvironmentVariable("VELMORA_TEST_SHOT_DIR");
    const QString dir = shots.isEmpty() ? test::make_temp_dir(QStringLiteral("shots")) : shots;

    ui::BreakScreen s;
    s.setWindowFlag(Qt::FramelessWindowHint);
    s.configure(QString(), QStringLiteral("Sign up at the bar or scan the code"), LINK, QStringLiteral("Scan to sign up"),
                QString(), ui::BreakColors{});
    s.set_tips({{QStringLiteral("Venmo"), QStringLiteral("@jane")}, {QStringLiteral("Cash App"), QStringLiteral("$jane")}});
    s.set_singers({QStringLiteral("Zoë Ångström"), QStringLiteral("Ben"), QStringLiteral("Cleo")});
    s.set_countdown(QStringLiteral("Next song in 2:30"));
    s.setGeometry(0, 0, 1920, 1080);
    s.show();
    ASSERT_TRUE(test::wait_until([&] { return s.isVisible() && s.width() == 1920; }, 10000));
    QImage shot;
    ASSERT_TRUE(test::wait_until(
        [&] {
            QCoreApplication::processEvents();
            shot = test::screen_shot(dir + QStringLiteral("/up-next-1920.png"));
            return !shot.isNull() && count_near(shot, QRect(54, 54, 1028, 129), QColor(0xf0, 0xa0, 0x20)) > 500;
        },
        20000));
    ASSERT_EQ(shot.size(), QSize(1920, 1080));
    EXPECT_GT(count_near(shot, QRect(54, 206, 1028, 153), QColor(0xff, 0xd5, 0x4f)), 500);  // first name
    const QRect band(0, 962, 1920, 118);
    EXPECT_GT(count_near(shot, band, QColor(0xff, 0xd5, 0x4f)), 300);  // tip line
    EXPECT_GT(count_near(shot, QRect(0, 1070, 40, 10), QColor(4, 5, 7), 3), 390);  // band over the bg colour
    const QRect qr(1203, 123, 597, 597);
    EXPECT_GT(count_near(shot, qr, Qt::white, 0), 100000);
    EXPECT_EQ(test::read_qr(shot.copy(qr.adjusted(-40, -40, 40, 40)), dir + QStringLiteral("/qr-crop.png")), LINK);

    // A loop: its frames show dimmed behind the texts, the texts stay on top.
    const QColor blue(40, 160, 220);
    s.set_background({frame(blue), frame(blue)}, 24, 0.35, QStringLiteral("fill"));
    EXPECT_TRUE(s._bg_timer.isActive());
    const QColor bg(0x0b, 0x0d, 0x12);
    const QColor want(int(blue.red() * 0.65 + bg.red() * 0.35), int(blue.green() * 0.65 + bg.green() * 0.35),
                      int(blue.blue() * 0.65 + bg.blue() * 0.35));
    ASSERT_TRUE(test::wait_until(
        [&] {
            QCoreApplication::processEvents();
            shot = test::screen_shot(dir + QStringLiteral("/up-next-loop-1920.png"));
            return !shot.isNull() && count_near(shot, QRect(1150, 880, 40, 40), want, 6) == 1600;
        },
        20000));
    EXPECT_GT(count_near(shot, QRect(54, 54, 1028, 129), QColor(0xf0, 0xa0, 0x20)), 500);
    EXPECT_EQ(test::read_qr(shot.copy(qr.adjusted(-40, -40, 40, 40)), dir + QStringLiteral("/qr-crop-loop.png")), LINK);

    if (!shots.isEmpty()) {
        // A small screen, for looking at.
        s.setGeometry(0, 0, 480, 270);
        QCoreApplication::processEvents();
        EXPECT_TRUE(test::wait_until([&] { return s.width() == 480; }));
        ASSERT_TRUE(test::wait_for_zero_timers());  // drawn at that size before the screenshot
        test::screen_shot(dir + QStringLiteral("/up-next-480.png"));
    }
}

TEST(BreakScreenOnScreen, OnAPrivateXServer) {
    if (!qEnvironmentVariableIsEmpty(ON_SCREEN)) GTEST_SKIP();
    if (QStandardPaths::findExecutable(QStringLiteral("import")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
        GTEST_SKIP() << "import or zbarimg is not installed";
    test::Xvfb xvfb(QStringLiteral("1920x1080x24"));
    if (!xvfb.ok()) GTEST_SKIP() << "Xvfb did not start";
    test::expect_passes_on_display(xvfb.display(), ON_SCREEN, QStringLiteral("BreakScreenInXServer.DrawnOnTheWholeScreen"), 120000);
}
}  // namespace VELMORA_UNITY_ID
