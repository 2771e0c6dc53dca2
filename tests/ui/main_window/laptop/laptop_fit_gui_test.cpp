// The host window on a 1366 x 768 laptop screen (the offscreen platform reads it from
// laptop_screen.json beside this file) at the largest text size: its first size is inside the
// screen and holds every block at its least height, which the controls and soundboard blocks
// reach by taking a smaller text size than the rest of the window.

#include "tests/support/probes.h"
#include "tests/support/host_window.h"
#include "tests/support/wait.h"
#include "velmora/base/log.h"
#include "tests/support/outside_text.h"
#include "velmora/config/paths.h"
#include "velmora/show/manager.h"
#include "velmora/db/showdb.h"
#include "velmora/ui/main_window/show/lists.h"
#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/show/show_refresh.h"
#include "velmora/ui/main_window/frame/window_layout.h"
#include "velmora/ui/widgets/waveform.h"

#include <QApplication>
#include <QDockWidget>
#include <QTest>
#include <QFontDatabase>
#include <QListWidget>
#include <QScreen>
#include <QTimer>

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
            QWidget* block = test::probe(w).window_layout().docks().value(QString::fromLatin1(key))->widget();
            EXPECT_LT(block->fontInfo().pointSizeF(), 14.0);
        }
        EXPECT_GT(test::probe(w).widgets().rotation.rotation_list->fontInfo().pointSizeF(), 17.0);
        // Nothing is squeezed below what it asks for: the rotation dock and its list keep their
        // least heights, the blocks their full ones.
        QDockWidget* rot = test::probe(w).window_layout().docks().value(QStringLiteral("rotation"));
        EXPECT_GE(rot->height(), rot->minimumSizeHint().height());
        EXPECT_GE(test::probe(w).widgets().rotation.rotation_list->height(), test::probe(w).widgets().rotation.rotation_list->minimumHeight());
        EXPECT_GE(test::probe(w).controls_block()->height(), test::probe(w).controls_block()->heightForWidth(test::probe(w).controls_block()->width()));
        EXPECT_GE(test::probe(w).pads_block()->height(), test::probe(w).pads_block()->minimumSizeHint().height());
    }
    QApplication::setFont(before);
    log::shutdown_logging();
}

// The rotation is what the host reads all night: on the laptop screen at the largest text size
// the docks' title bars are slim grips and the waveform keeps its least height, so the rotation
// shows more than two and a half singers (it showed barely one) with every block still on the
// screen and none below its least height.
TEST(LaptopFitTest, RotationGetsTheRoomOfTitlesAndWaveform) {
    log::setup_logging(config::LOG_DIR());
    const QFont before = QApplication::font();
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
    {
        test::HostWindow host(R"({"font_size": 18})");
        for (int i = 1; i <= 8; ++i) host.show().add_singer(QStringLiteral("Singer %1").arg(i));
        ui::MainWindow& w = host.window();
        test::probe(w).refresher().refresh_all();
        // Shown, then read once the block heights pass the theme queued has run with the themed
        // font and everything queued up to then has been handled.
        int passes = 0;
        test::probe(w).window_layout().on_block_heights_pass = [&] { ++passes; };
        w.show();
        ASSERT_TRUE(test::wait_until([&] { return passes > 0; }, 30000)) << "no block heights pass ran";
        test::probe(w).window_layout().on_block_heights_pass = nullptr;
        bool drained = false;
        QTimer::singleShot(0, &w, [&] { drained = true; });
        ASSERT_TRUE(test::wait_until([&] { return drained; }, 30000));

        ASSERT_EQ(test::probe(w).widgets().rotation.rotation_list->count(), 8);
        const int row = test::probe(w).widgets().rotation.rotation_list->sizeHintForRow(0);
        ASSERT_GT(row, 20);
        EXPECT_GE(test::probe(w).widgets().rotation.rotation_list->viewport()->height(), 5 * row / 2)
            << "rows of " << row << " px in " << test::probe(w).widgets().rotation.rotation_list->viewport()->height() << " px";
        // Still inside the screen, nothing below its least height.
        EXPECT_LE(w.minimumSizeHint().height(), w.height());
        EXPECT_LE(w.frameGeometry().bottom(), 768);
        for (QDockWidget* dock : test::probe(w).window_layout().docks()) {
            SCOPED_TRACE(dock->objectName().toStdString());
            EXPECT_GE(dock->height(), dock->minimumSizeHint().height());
            ASSERT_NE(dock->titleBarWidget(), nullptr);
            EXPECT_LE(dock->titleBarWidget()->height(), 8);
        }
        EXPECT_EQ(test::probe(w).widgets().strip.wave->height(), test::probe(w).widgets().strip.wave->minimumHeight());
    }
    QApplication::setFont(before);
    log::shutdown_logging();
}

// The rotation as drawn, at the first-start size and on the laptop screen at the default and the
// largest text size: the names stay whole up to 20 characters (a longer one keeps its first 20),
// the ▶ NEXT and ♪ SINGING markers stay, and every row fits the list; the counts give way first.
TEST(LaptopFitTest, RotationRowsKeepTheNamesAndMarkers) {
    log::setup_logging(config::LOG_DIR());
    const QFont before = QApplication::font();
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
    const QString twenty = QStringLiteral("Bartholomew Jenkins");  // 19, and an "s" after it
    const QString long_name = QStringLiteral("Maximilian Alexander Featherstonehaugh");
    struct Case {
        const char* what;
        const char* settings;
        QSize size;  // empty: the first size the window takes on this screen
    };
    const Case cases[] = {
        {"first-start size", R"({})", QSize(1500, 900)},
        {"1366 x 768", R"({})", QSize()},
        {"1366 x 768 at 18 pt", R"({"font_size": 18})", QSize()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::HostWindow host(c.settings);
        const qint64 ann = *host.show().add_singer(QStringLiteral("Ann"));
        const qint64 bart = *host.show().add_singer(twenty + QStringLiteral("s"));
        const qint64 max = *host.show().add_singer(long_name);
        for (const qint64 sid : {bart})
            for (int k = 0; k < 3; ++k)
                host.show().add_song(sid, db::SongRecord{QStringLiteral("/songs/%1-%2.mp4").arg(sid).arg(k),
                                                         QStringLiteral("Artist"), QStringLiteral("Title"), QString(),
                                                         200.0});
        qint64 on_stage = 0;
        for (int k = 0; k < 2; ++k)
            on_stage = host.show().add_song(max, db::SongRecord{QStringLiteral("/songs/max-%1.mp4").arg(k),
                                                                QStringLiteral("Artist"), QStringLiteral("Title"),
                                                                QString(), 200.0});
        ASSERT_TRUE(host.show().start_item(on_stage).has_value());
        ui::MainWindow& w = host.window();
        if (!c.size.isEmpty()) w.resize(c.size);
        test::probe(w).refresher().refresh_all();
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        ASSERT_TRUE(test::wait_for_zero_timers());
        ASSERT_TRUE(test::wait_for_zero_timers());
        ui::RotationList* rotation = test::probe(w).widgets().rotation.rotation_list;
        ASSERT_EQ(rotation->count(), 3);
        QStringList drawn;
        for (int row = 0; row < 3; ++row) drawn << test::probe(*rotation).drawn_text(row);
        const std::string all = drawn.join(QStringLiteral(" | ")).toStdString();
        for (const QString& row : drawn) EXPECT_LE(rotation->fontMetrics().horizontalAdvance(row), rotation->viewport()->width()) << all;
        EXPECT_TRUE(drawn[0].startsWith(test::isolated(" 1.  {Ann}   ▶ NEXT"))) << all;
        EXPECT_TRUE(drawn[2].contains(QStringLiteral("♪ SINGING"))) << all;
        // A name loses its first 20 characters only once nothing but the place and the marker is
        // left beside it.
        const QString names[] = {QStringLiteral("Ann"), twenty + QStringLiteral("s"), long_name};
        for (int row = 0; row < 3; ++row) {
            if (!drawn[row].startsWith(QStringLiteral(" %1.  \u2068").arg(row + 1) + names[row].left(20))) {
                EXPECT_FALSE(drawn[row].contains(QLatin1Char('('))) << all;
            }
        }
        if (!c.size.isEmpty() || !QByteArray(c.settings).contains("18")) {
            EXPECT_TRUE(drawn[1].startsWith(QStringLiteral(" 2.  \u2068") + twenty + QStringLiteral("s"))) << all;
            EXPECT_TRUE(drawn[2].startsWith(QStringLiteral(" 3.  \u2068") + long_name.left(20))) << all;
        }
        (void)ann;
    }
    QApplication::setFont(before);
    log::shutdown_logging();
}

}  // namespace VELMORA_UNITY_ID
