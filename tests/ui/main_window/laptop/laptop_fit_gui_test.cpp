// The host window on a 1366 x 768 laptop screen (the offscreen platform reads it from
// laptop_screen.json beside this file) at the largest text size: its first size is inside the
// screen and holds every block at its least height, which the controls and soundboard blocks
// reach by taking a smaller text size than the rest of the window.

#include "tests/support/host_window.h"
#include "tests/support/wait.h"
#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/ui/main_window/lists.h"
#include "velmora/ui/main_window/main_window.h"

#include <QApplication>
#include <QDockWidget>
#include <QTest>
#include <QFontDatabase>
#include <QScreen>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;

TEST(LaptopFitTest, LargestTextFitsTheScreen) {
    log::setup_logging(config::LOG_DIR());
    ASSERT_TRUE(QFontDatabase::families().contains(QStringLiteral("DejaVu Sans")));
    const QFont before = QApplication::font();
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(avail.size(), QSize(1366, 768)) << "runs with the laptop screen file";
    {
        test::HostWindow host(R"({"font_size": 18})");
        ui::MainWindow& w = host.window();
        w.show();
        // The block heights are set again from zero-delay timers once the themed sizes are in.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        ASSERT_TRUE(test::wait_for_zero_timers());
        ASSERT_TRUE(test::wait_for_zero_timers());

        // The first size leaves room for the frame, and every block fits in it at its least.
        EXPECT_EQ(w.size(), QSize(1366 - 16, 768 - 40));
        EXPECT_LE(w.minimumSizeHint().height(), w.height());
        EXPECT_LE(w.minimumSizeHint().width(), w.width());
        // The two blocks have the smaller size, the lists between them keep the chosen one.
        for (const char* key : {"controls", "soundboard"}) {
            SCOPED_TRACE(key);
            QWidget* block = w.docks.value(QString::fromLatin1(key))->widget();
            EXPECT_LT(block->fontInfo().pointSizeF(), 14.0);
        }
        EXPECT_GT(w.rotation_list->fontInfo().pointSizeF(), 17.0);
        // Nothing is squeezed below what it asks for: the rotation dock and its list keep their
        // least heights, the blocks their full ones.
        QDockWidget* rot = w.docks.value(QStringLiteral("rotation"));
        EXPECT_GE(rot->height(), rot->minimumSizeHint().height());
        EXPECT_GE(w.rotation_list->height(), w.rotation_list->minimumHeight());
        EXPECT_GE(w._controls_w->height(), w._controls_w->heightForWidth(w._controls_w->width()));
        EXPECT_GE(w._pads_w->height(), w._pads_w->minimumSizeHint().height());
    }
    QApplication::setFont(before);
    log::shutdown_logging();
}

}  // namespace VELMORA_UNITY_ID
