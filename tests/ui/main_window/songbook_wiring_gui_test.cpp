// The host window's songbook publisher: made at start, scheduled by the library's changes
// (reported from the library's worker threads), its status lines shown in the status bar.

#include "tests/support/host_window.h"
#include "tests/support/wait.h"
#include "velmora/library/manager.h"
#include "velmora/songbook/publisher.h"
#include "velmora/ui/main_window/main_window.h"
#include "tests/support/probes.h"

#include <QCoreApplication>
#include <QStatusBar>
#include <QTimer>
#include <gtest/gtest.h>

#include <thread>

namespace VELMORA_UNITY_ID {
using namespace velmora;

TEST(SongbookWiring, PublisherFollowsTheLibraryAndReportsInTheStatusBar) {
    test::HostWindow host(R"({"songbook_enabled": true, "songbook_title": "Fri", "songbook_slug": "fri-night"})");
    ui::MainWindow& w = host.window();
    ASSERT_NE(test::probe(w).songbook_publisher(), nullptr);
    EXPECT_EQ(test::probe(w).songbook_publisher()->parent(), &w);
    ASSERT_TRUE(test::probe(w).songbook_publisher()->_timer->isActive());
    EXPECT_EQ(test::probe(w).songbook_publisher()->_timer->interval(), 30000);

    std::thread([&] { Q_EMIT host.library().changed(); }).join();
    ASSERT_TRUE(test::wait_until([&] { return test::probe(w).songbook_publisher()->_timer->interval() == songbook::AUTO_DELAY_MS; }, 10000));
    EXPECT_TRUE(test::probe(w).songbook_publisher()->_timer->isActive());

    Q_EMIT test::probe(w).songbook_publisher()->status(QStringLiteral("\U0001F4D6 Songbook updated: 12 songs."));
    EXPECT_EQ(w.statusBar()->currentMessage(), QStringLiteral("\U0001F4D6 Songbook updated: 12 songs."));
}

TEST(SongbookWiring, NothingScheduledWhileTheSongbookIsOff) {
    test::HostWindow host;
    ui::MainWindow& w = host.window();
    ASSERT_NE(test::probe(w).songbook_publisher(), nullptr);
    EXPECT_FALSE(test::probe(w).songbook_publisher()->_timer->isActive());
    std::thread([&] { Q_EMIT host.library().changed(); }).join();
    QCoreApplication::sendPostedEvents();  // the queued change reaches the publisher
    EXPECT_FALSE(test::probe(w).songbook_publisher()->_timer->isActive());
}
}  // namespace VELMORA_UNITY_ID
