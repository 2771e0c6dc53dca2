// Long names on a real X server of a 1366 x 768 laptop at the largest text size: selecting a
// singer with a 37- or a 73-character name leaves the host window and its panels exactly as wide
// as before (the queue header cuts the name short and offers it whole as its tooltip), and so
// does selecting another singer afterwards; the rotation keeps the ▶ NEXT marker of a long name
// in sight (the name is cut short first), and at the default 1500 px the NOW PLAYING line ends in an ellipsis. Pictures of both
// screens go to VELMORA_TEST_SHOT_DIR (or a temporary folder) to look at.

#include "tests/support/probes.h"
#include "tests/support/host_window.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"
#include "velmora/playback/engine.h"
#include "velmora/ui/main_window/show/library_model.h"
#include "velmora/ui/main_window/show/lists.h"
#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/show/show_refresh.h"
#include "velmora/ui/main_window/frame/window_layout.h"
#include "velmora/ui/widgets/elided_text.h"

#include <QApplication>
#include <QDockWidget>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {

const char* const ON_SCREEN = "VELMORA_TEST_LONG_NAMES_ON_SCREEN";

const QString NAME_37 = QStringLiteral("Maximilian Alexander Featherstonehaugh");
const QString NAME_73 =
    QStringLiteral("Bartholomew Jebediah Montgomery-Fitzwilliam the Third of Upper Wallingford");

QString shot_dir() {
    const QString shots = qEnvironmentVariable("VELMORA_TEST_SHOT_DIR");
    return shots.isEmpty() ? test::make_temp_dir(QStringLiteral("shots")) : shots;
}

// The widths a long name could push: the window's and each dock's.
QList<int> widths(ui::MainWindow& w) {
    QList<int> out{w.frameGeometry().width(), w.width()};
    for (QDockWidget* dock : test::probe(w).window_layout().docks()) out << dock->width();
    out << test::probe(w).widgets().library.search->width();
    return out;
}

// Lets everything the change queued run, the window's layout passes with it.
void settle() {
    ASSERT_TRUE(test::wait_for_zero_timers());
    ASSERT_TRUE(test::wait_for_zero_timers());
}

}  // namespace

TEST(LongNamesInXServer, NothingWidensAndTheMarkersStay) {
    if (qEnvironmentVariableIsEmpty(ON_SCREEN)) GTEST_SKIP() << "runs inside LongNamesOnScreen.OnAPrivateXServer";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ASSERT_TRUE(QFontDatabase::families().contains(QStringLiteral("DejaVu Sans")));
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
    test::HostWindow host(QByteArray(R"({"crash_reports": false, "font_size": 18})"));
    ui::MainWindow& w = host.window();
    const qint64 ann = *host.show().add_singer(QStringLiteral("Ann"));
    const qint64 long37 = *host.show().add_singer(NAME_37);
    const qint64 long73 = *host.show().add_singer(NAME_73);
    for (const qint64 sid : {ann, long37, long73})
        host.show().add_song(sid, db::SongRecord{QStringLiteral("/songs/%1.mp4").arg(sid), QStringLiteral("Artist"),
                                                 QStringLiteral("Title"), QString(), 200.0});
    test::probe(w).refresher().refresh_all();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(test::hold_off_screen_pull_back(w));
    settle();
    ASSERT_LE(w.frameGeometry().right(), 1365);
    const QList<int> before = widths(w);

    ui::RotationList* rotation = test::probe(w).widgets().rotation.rotation_list;
    QLabel* header = test::probe(w).widgets().queue.lbl_queue;
    struct Pick {
        int row;
        const QString& name;
    };
    for (const Pick& pick : {Pick{1, NAME_37}, Pick{2, NAME_73}, Pick{0, QStringLiteral("Ann")}}) {
        SCOPED_TRACE(pick.name.toStdString());
        rotation->setCurrentRow(pick.row);
        settle();
        EXPECT_EQ(widths(w), before);
        EXPECT_LE(w.frameGeometry().right(), 1365);
        EXPECT_EQ(ui::elided_full_text(header), QStringLiteral("QUEUE • ") + pick.name);
        if (pick.name.size() > 30) {
            EXPECT_TRUE(header->text().endsWith(QChar(0x2026))) << header->text().toStdString();
            EXPECT_TRUE(header->toolTip().contains(pick.name));
        } else {
            EXPECT_EQ(header->text(), QStringLiteral("QUEUE • Ann"));
        }
    }
    // The singer up next with a long name: the row's text as drawn keeps its marker.
    host.show().set_order({long73, ann, long37});
    test::probe(w).refresher().refresh_all();
    settle();
    const QString drawn = test::probe(*rotation).drawn_text(0);
    EXPECT_TRUE(drawn.startsWith(QStringLiteral(" 1.  "))) << drawn.toStdString();
    EXPECT_TRUE(drawn.contains(QStringLiteral("▶ NEXT"))) << drawn.toStdString();
    EXPECT_LE(rotation->fontMetrics().horizontalAdvance(drawn), rotation->viewport()->width());
    EXPECT_EQ(widths(w), before);
    EXPECT_FALSE(test::screen_shot(shot_dir() + QStringLiteral("/long-names-1366.png")).isNull());
}

TEST(LongNamesInXServer, NowPlayingEndsInAnEllipsis) {
    if (qEnvironmentVariableIsEmpty(ON_SCREEN)) GTEST_SKIP() << "runs inside LongNamesOnScreen.OnAPrivateXServer";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
    test::HostWindow host(QByteArray(R"({"crash_reports": false})"));
    ui::MainWindow& w = host.window();
    const qint64 sid = *host.show().add_singer(NAME_73);
    const QString title = QStringLiteral("A Song With a Title So Long It Has to Be Cut Off Somewhere (Extended Live Version)");
    const qint64 qid = host.show().add_song(
        sid, db::SongRecord{QStringLiteral("/songs/long.mp4"),
                            QStringLiteral("The Extraordinarily Long-Named Orchestra & Choir of Saint Bartholomew"), title,
                            QString(), 200.0});
    w.resize(1500, 1000);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(test::hold_off_screen_pull_back(w));
    settle();
    const QList<int> before = widths(w);
    // A song on stage, as far as the window's tick can tell.
    host.show().start_item(qid);
    test::probe(w).playback()->seam().loaded = true;
    QLabel* now = test::probe(w).widgets().song.lbl_now;
    ASSERT_TRUE(test::wait_until([&] { return ui::elided_full_text(now).contains(title); }, 20000));
    settle();
    EXPECT_TRUE(now->text().endsWith(QChar(0x2026))) << now->text().toStdString();
    EXPECT_TRUE(now->toolTip().contains(title));
    EXPECT_EQ(widths(w), before);
    EXPECT_FALSE(test::screen_shot(shot_dir() + QStringLiteral("/now-playing-1500.png")).isNull());
    test::probe(w).playback()->seam().loaded = false;
}

TEST(LongNamesOnScreen, OnAPrivateXServer) {
    if (!qEnvironmentVariableIsEmpty(ON_SCREEN)) GTEST_SKIP();
    if (QStandardPaths::findExecutable(QStringLiteral("import")).isEmpty()) GTEST_SKIP() << "import is not installed";
    for (const char* screen : {"1366x768x24", "1920x1080x24"}) {
        SCOPED_TRACE(screen);
        test::Xvfb xvfb(QString::fromLatin1(screen));
        if (!xvfb.ok()) GTEST_SKIP() << "Xvfb did not start";
        const char* which = QByteArray(screen).startsWith("1366") ? "LongNamesInXServer.NothingWidensAndTheMarkersStay"
                                                                   : "LongNamesInXServer.NowPlayingEndsInAnEllipsis";
        test::expect_passes_on_display(xvfb.display(), ON_SCREEN, QString::fromLatin1(which), 180000);
    }
}

}  // namespace VELMORA_UNITY_ID
