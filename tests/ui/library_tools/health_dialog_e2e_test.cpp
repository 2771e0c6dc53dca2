// The Library Health Check window on a real X server: opened the way the Library menu opens it,
// over the host window, it shows a finished check with its group list drawn on the screen.
// With VELMORA_TEST_SHOT_DIR set, the screenshot stays in that folder.

#include "tests/support/probes.h"
#include "tests/support/health_library.h"
#include "tests/support/host_window.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"
#include "velmora/ui/library_tools/health_dialog.h"
#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/admin/window_launchers.h"

#include <QGuiApplication>
#include <QImage>
#include <QListWidget>
#include <QStandardPaths>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {

const char* const ON_SCREEN = "VELMORA_HEALTH_ON_SCREEN";

int count_colour(const QImage& img, const QRect& area, QColor want) {
    int n = 0;
    for (int y = std::max(area.top(), 0); y <= std::min(area.bottom(), img.height() - 1); ++y)
        for (int x = std::max(area.left(), 0); x <= std::min(area.right(), img.width() - 1); ++x) {
            const QColor c = img.pixelColor(x, y);
            n += std::abs(c.red() - want.red()) <= 24 && std::abs(c.green() - want.green()) <= 24 &&
                 std::abs(c.blue() - want.blue()) <= 24;
        }
    return n;
}

}  // namespace

TEST(HealthCheckInXServer, AFinishedCheckIsDrawnOnTheScreen) {
    if (qEnvironmentVariableIsEmpty(ON_SCREEN)) GTEST_SKIP() << "runs inside HealthCheckOnScreen.OnAPrivateXServer";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const QString shots = qEnvironmentVariable("VELMORA_TEST_SHOT_DIR");
    const QString out = shots.isEmpty() ? test::make_temp_dir(QStringLiteral("shots")) : shots;

    const QString dir = test::make_temp_dir(QStringLiteral("health-screen"));
    test::HostWindow host(QByteArray("{\"library_folders\": [\"") + dir.toUtf8() +
                          "/lib/\"], \"crash_reports\": false}");
    test::make_health_library(dir, host.db().con());
    // No small files and no broken zips this time: those groups show as empty, in their dim colour.
    host.db().con().exec("DELETE FROM songs WHERE size > 0 AND size < 153600; DELETE FROM bad_files");
    ui::MainWindow& w = host.window();
    w.show();
    test::probe(w).launchers().open_health_check();
    ui::library_tools::HealthDialog* d = test::probe(test::probe(w).launchers()).health_dialog();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(test::wait_until([d] { return !d->_running; }));
    ASSERT_EQ(d->groups->count(), 7);
    ASSERT_GT(d->table->rowCount(), 0);

    // The list's dim rows on the real screen, inside the window's frame.
    QImage shot;
    const QRect list(d->groups->mapToGlobal(QPoint(0, 0)), d->groups->size());
    EXPECT_TRUE(test::wait_until(
        [&] {
            shot = test::screen_shot(out + QStringLiteral("/health_check.png"));
            return !shot.isNull() && count_colour(shot, list, QColor(QStringLiteral("#6f8f6f"))) > 40;
        },
        30000));
}

TEST(HealthCheckOnScreen, OnAPrivateXServer) {
    if (!qEnvironmentVariableIsEmpty(ON_SCREEN)) GTEST_SKIP();
    if (QStandardPaths::findExecutable(QStringLiteral("import")).isEmpty()) GTEST_SKIP() << "import is not installed";
    test::Xvfb xvfb(QStringLiteral("1920x1080x24"));
    if (!xvfb.ok()) GTEST_SKIP() << "Xvfb did not start";
    test::expect_passes_on_display(xvfb.display(), ON_SCREEN,
                                   QStringLiteral("HealthCheckInXServer.AFinishedCheckIsDrawnOnTheScreen"), 120000);
}
}  // namespace VELMORA_UNITY_ID
