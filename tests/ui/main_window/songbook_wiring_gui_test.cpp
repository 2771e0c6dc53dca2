// The host window's songbook publisher: made at start, scheduled by the library's changes
// (reported from the library's worker threads), told about saved songbook settings, its status
// lines shown in the status bar.

#include "tests/support/host_window.h"
#include "tests/support/wait.h"
#include "velmora/library/manager.h"
#include "velmora/songbook/publisher.h"
#include "velmora/ui/main_window/admin/settings_apply.h"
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
    songbook::SongbookPublisher* pub = test::probe(test::probe(w).online_songbook()).publisher();
    ASSERT_NE(pub, nullptr);
    EXPECT_EQ(pub->parent(), &w);
    ASSERT_TRUE(pub->_timer->isActive());
    EXPECT_EQ(pub->_timer->interval(), 30000);

    std::thread([&] { Q_EMIT host.library().changed(); }).join();
    ASSERT_TRUE(test::wait_until([&] { return pub->_timer->interval() == songbook::AUTO_DELAY_MS; }, 10000));
    EXPECT_TRUE(pub->_timer->isActive());

    Q_EMIT pub->status(QStringLiteral("\U0001F4D6 Songbook updated: 12 songs."));
    EXPECT_EQ(w.statusBar()->currentMessage(), QStringLiteral("\U0001F4D6 Songbook updated: 12 songs."));
}

TEST(SongbookWiring, NothingScheduledWhileTheSongbookIsOff) {
    test::HostWindow host;
    ui::MainWindow& w = host.window();
    songbook::SongbookPublisher* pub = test::probe(test::probe(w).online_songbook()).publisher();
    ASSERT_NE(pub, nullptr);
    EXPECT_FALSE(pub->_timer->isActive());
    std::thread([&] { Q_EMIT host.library().changed(); }).join();
    QCoreApplication::sendPostedEvents();  // the queued change reaches the publisher
    EXPECT_FALSE(pub->_timer->isActive());
}

// Saved songbook settings go out at once: with a run under way, one more follows it (a run of
// its own would reach the service, so the test holds the publisher busy).
TEST(SongbookWiring, SavedSongbookSettingsPublishAtOnce) {
    test::HostWindow host(R"({"songbook_enabled": true, "songbook_slug": "fri-night"})");
    ui::MainWindow& w = host.window();
    songbook::SongbookPublisher* pub = test::probe(test::probe(w).online_songbook()).publisher();
    ASSERT_NE(pub, nullptr);
    pub->_busy = true;
    Q_EMIT test::probe(w).settings_apply().songbook_changed();
    EXPECT_TRUE(pub->_again);
    pub->_again = false;
    pub->_busy = false;
}
}  // namespace VELMORA_UNITY_ID
