// The host window's waveform block on a real (virtual) 1920 x 1080 X screen: the window's own
// loader decodes a tone made by ffmpeg, the strip shows its peaks with the first part played,
// and the screen is read back: played and unplayed columns and the cursor where they belong.
// The test program runs itself again on a private X server for the part that needs it.

#include "tests/support/host_window.h"
#include "tests/support/media.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"
#include "velmora/ui/widgets/waveform.h"
#include "velmora/waveform/loader.h"
#include "tests/support/probes.h"

#include <QApplication>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {

const char* const ON_SCREEN = "VELMORA_TEST_ON_SCREEN";

int count_color(const QImage& img, const QRect& box, QRgb color) {
    int n = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) n += (img.pixel(x, y) | 0xff000000u) == (color | 0xff000000u);
    return n;
}

}  // namespace

TEST(WaveformInXServer, HostWindowShowsTheTone) {
    if (qEnvironmentVariableIsEmpty(ON_SCREEN)) GTEST_SKIP() << "runs inside WaveformOnScreen.OnAPrivateXServer";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const QString shots = qEnvironmentVariable("VELMORA_TEST_SHOT_DIR");
    const QString dir = shots.isEmpty() ? test::make_temp_dir(QStringLiteral("shots")) : shots;
    // A tone that swells from silence to full: its waveform grows from left to right.
    const QString tone = dir + QStringLiteral("/swell.wav");
    ASSERT_TRUE(test::run_ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                  QStringLiteral("sine=frequency=220:sample_rate=44100:duration=20"),
                                  QStringLiteral("-af"), QStringLiteral("afade=t=in:d=20"), tone}));

    test::HostWindow host(QByteArray(), QString(), QStandardPaths::findExecutable(QStringLiteral("ffmpeg")));
    ui::MainWindow& w = host.window();
    ui::WaveformWidget* wave = test::probe(w).widgets().strip.wave;
    QObject::connect(test::probe(w).wave_loader(), &waveform::WaveformLoader::ready, wave,
                     [wave](int, const QList<double>& peaks) { wave->set_peaks(peaks); });
    w.setGeometry(0, 0, 1920, 1080);
    w.showMaximized();
    ASSERT_TRUE(test::wait_until([&] { return w.isVisible() && wave->isVisible() && wave->width() > 200; }, 20000));
    test::probe(w).wave_loader()->load(tone);
    ASSERT_TRUE(test::wait_until([&] { return !wave->peaks().isEmpty(); }, 30000));
    wave->set_position(8.0, 20.0);  // 40 % played

    const QRect box(wave->mapToGlobal(QPoint(0, 0)), wave->size());
    const int cut = box.left() + int(0.4 * box.width());
    const QRgb played = qRgb(0xf0, 0xa0, 0x20), unplayed = qRgb(0x4a, 0x53, 0x68), cursor = qRgb(0xff, 0xff, 0xff);
    QImage shot;
    ASSERT_TRUE(test::wait_until(
        [&] {
            QCoreApplication::processEvents();
            shot = test::screen_shot(dir + QStringLiteral("/waveform-1920.png"));
            return !shot.isNull() && count_color(shot, QRect(cut, box.top(), 1, box.height()), cursor) > box.height() / 2;
        },
        20000));
    ASSERT_EQ(shot.size(), QSize(1920, 1080));
    const QRect left(box.left(), box.top(), cut - box.left() - 2, box.height());
    const QRect right(cut + 3, box.top(), box.right() - cut - 3, box.height());
    EXPECT_GT(count_color(shot, left, played), left.width() * 3);
    EXPECT_EQ(count_color(shot, left, unplayed), 0);
    EXPECT_GT(count_color(shot, right, unplayed), right.width() * 10);
    EXPECT_EQ(count_color(shot, right, played), 0);
    // The swell: short columns at the start, full ones at the end.
    auto column_height = [&](int x) { return count_color(shot, QRect(x, box.top(), 1, box.height()), x < cut ? played : unplayed); };
    EXPECT_LT(column_height(box.left() + 10), column_height(box.right() - 10));
    EXPECT_GE(column_height(box.right() - 10), int(box.height() * 0.9));
}

TEST(WaveformOnScreen, OnAPrivateXServer) {
    if (!qEnvironmentVariableIsEmpty(ON_SCREEN)) GTEST_SKIP();
    if (QStandardPaths::findExecutable(QStringLiteral("import")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        GTEST_SKIP() << "import or ffmpeg is not installed";
    test::Xvfb xvfb(QStringLiteral("1920x1080x24"));
    if (!xvfb.ok()) GTEST_SKIP() << "Xvfb did not start";
    test::expect_passes_on_display(xvfb.display(), ON_SCREEN, QStringLiteral("WaveformInXServer.HostWindowShowsTheTone"), 180000);
}
}  // namespace VELMORA_UNITY_ID
