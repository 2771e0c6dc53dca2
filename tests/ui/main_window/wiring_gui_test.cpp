// The running host window: the show's signals reach their handlers on the GUI thread, the
// blocks' buttons reach their concerns, the timers run at their intervals, the start-up work follows the event loop's start in order, and
// a failing optional start-up step leaves the window working.

#include "tests/support/probes.h"
#include "tests/support/host_window.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"
#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/db/showdb.h"
#include "velmora/db/song_records.h"
#include "velmora/show/manager.h"
#include "velmora/net/crash_report/reporter.h"
#include "velmora/playback/engine.h"
#include "velmora/songbook/publisher.h"
#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/admin/phone_requests_host.h"
#include "velmora/ui/main_window/admin/sheet_requests.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using velmora::ui::MainWindow;

namespace {

// Each test builds a real host window and acts on it from outside, by emitting its parts' signals,
// clicking its buttons or letting the event loop run, then reads the effect back through probes,
// hooks, the status bar or the database. Hooks are set after the window is built, so they see only
// what runs from then on. Deferred work needs a running event loop, so those tests wait through
// test::wait_until. The fixture sets up logging around each test and remembers how long the log
// already was, so a count covers only what the test itself added.
class WiringTest : public ::testing::Test {
protected:
    void SetUp() override { log::setup_logging(config::LOG_DIR()); }
    void TearDown() override { log::shutdown_logging(); }
    // Counts occurrences of the text, not log lines, and skips everything before _log_start.
    int logged(const QString& text) { return test::read_log().mid(_log_start).count(text); }
    // Initialised when the fixture is constructed, which is before SetUp, so earlier tests' output
    // is already inside this length.
    qsizetype _log_start = test::read_log().size();
};

}  // namespace

TEST_F(WiringTest, TimersAsMadeByTheConstructor) {
    test::HostWindow host;
    MainWindow& w = host.window();
    struct Row {
        const char* name;
        QTimer* timer;
        int interval;
        bool single_shot;
        bool running;
    };
    // Six of the repeating timers run from construction. The countdown repeats too but stays idle
    // until something starts it, and so do the three single-shot library refreshes.
    const Row rows[] = {
        {"ui_timer", test::probe(w).timer_for(ui::WindowTimer::Tick), 100, false, true},
        {"_pos_timer", test::probe(w).timer_for(ui::WindowTimer::SavePlayPosition), 3000, false, true},
        {"_next_timer", test::probe(w).timer_for(ui::WindowTimer::CheckNextSong), 8000, false, true},
        {"count_timer", test::probe(w).timer_for(ui::WindowTimer::CountdownTick), 1000, false, false},
        {"_lib_timer", test::probe(w).timer_for(ui::WindowTimer::RefreshLibrary), 180, true, false},
        {"_fuzzy_timer", test::probe(w).timer_for(ui::WindowTimer::RefreshLibraryFuzzy), 450, true, false},
        {"_req_timer", test::probe(w).timer_for(ui::WindowTimer::PollRequests), 30000, false, true},
        {"_wait_timer", test::probe(w).timer_for(ui::WindowTimer::RefreshDisplayContent), 30000, false, true},
        {"_bg_lib_timer", test::probe(w).timer_for(ui::WindowTimer::RefreshLibraryKeepView), 4000, true, false},
        {"_onscreen_timer", test::probe(w).timer_for(ui::WindowTimer::KeepOnScreen), 3000, false, true},
    };
    for (const Row& r : rows) {
        // An assertion rather than an expectation, because the checks below dereference the
        // pointer.
        ASSERT_NE(r.timer, nullptr) << r.name;
        // With the window as parent, Qt deletes the timer together with the window, so it cannot
        // fire into one that is gone.
        EXPECT_EQ(r.timer->parent(), &w) << r.name;
        EXPECT_EQ(r.timer->interval(), r.interval) << r.name;
        EXPECT_EQ(r.timer->isSingleShot(), r.single_shot) << r.name;
        EXPECT_EQ(r.timer->isActive(), r.running) << r.name;
    }
    EXPECT_EQ(test::probe(w).sheet_requests().request_links().sheet_last_ok, 0.0);
    EXPECT_TRUE(test::probe(w).sheet_requests().request_links().sheet_error.isEmpty());
    EXPECT_NE(test::probe(test::probe(w).online_songbook()).publisher(), nullptr);
    EXPECT_NE(test::probe(w).phone_requests_host().client(), nullptr);
}

TEST_F(WiringTest, StartUpWorkFollowsTheEventLoopInOrder) {
    test::HostWindow host;
    MainWindow& w = host.window();
    QStringList ran;
    QList<qint64> at;
    QElapsedTimer clock;
    // Set before the event loop gets its first turn, so even the 0 ms tasks are seen.
    w.hooks().on_startup_task = [&](const QString& task) {
        // The restore's own column fit and re-fit are not start-up tasks of the table.
        if (task == QStringLiteral("_fit_columns_to_width") || task == QStringLiteral("_refit_to_screen")) return;
        // The clock starts at the first task, not at construction, so every entry in `at` is a
        // distance from that task and a slow construction cannot distort the delays.
        if (ran.isEmpty()) clock.start();
        ran << task;
        at << clock.elapsed();
    };
    // Nothing runs before the event loop does, however long construction took.
    EXPECT_TRUE(ran.isEmpty());
    // Stops the test if fewer than five tasks came, since the checks below index up to at[4]. More
    // than five may have come, hence mid(0, 5).
    ASSERT_TRUE(test::wait_until([&] { return ran.size() >= 5; }, 20000)) << ran.join(',').toStdString();
    EXPECT_EQ(ran.mid(0, 5), (QStringList{QStringLiteral("update_requests_badge"), QStringLiteral("_start_players"),
                                          QStringLiteral("_maybe_new_night"), QStringLiteral("_offer_resume"),
                                          QStringLiteral("poll_requests")}));
    // The two 0 ms tasks share the first turn; the rest wait their delays from there (Qt's
    // coarse timers may fire up to 5 % early).
    EXPECT_LT(at[1], 100);
    // These belong to ran[2] to ran[4], so i + 2 skips the two immediate tasks. The lowest
    // accepted times are 900 * 95 / 100 - 10 = 845, then 2365 and 2840 ms. There is no upper
    // limit, so a slow machine does not fail the test.
    const int delays[] = {900, 2500, 3000};
    for (int i = 0; i < 3; ++i) EXPECT_GE(at[i + 2], delays[i] * 95 / 100 - 10) << ran[i + 2].toStdString();
}

TEST_F(WiringTest, ShowSignalsReachTheirHandlers) {
    test::HostWindow host(QByteArray(R"({"songbook_enabled": true})"));
    MainWindow& w = host.window();

    // Each message is read right after its emit, with no event loop turn between, so the status
    // bar must be updated within the emit. Each text also differs from the one before it, so a
    // lost connection would show the previous message and fail.
    Q_EMIT test::probe(w).playback()->error(QStringLiteral("Couldn't open the song"));
    EXPECT_EQ(w.statusBar()->currentMessage(), QStringLiteral("Couldn't open the song"));
    Q_EMIT test::probe(w).playback()->status(QStringLiteral("Loudness on"));
    EXPECT_EQ(w.statusBar()->currentMessage(), QStringLiteral("Loudness on"));
    Q_EMIT host.library().status(QStringLiteral("Scanning 3 folders"));
    EXPECT_EQ(w.statusBar()->currentMessage(), QStringLiteral("Scanning 3 folders"));
    Q_EMIT test::probe(test::probe(w).online_songbook()).publisher()->status(QStringLiteral("Songbook updated"));
    EXPECT_EQ(w.statusBar()->currentMessage(), QStringLiteral("Songbook updated"));

    // A burst of show changes costs one redraw.
    int passes = 0;
    w.hooks().on_refresh_pass = [&] { ++passes; };
    for (int i = 0; i < 5; ++i) Q_EMIT host.show().changed();
    // Still zero after five emits: the redraw is left to the event loop, which is what lets the
    // burst share one pass.
    EXPECT_EQ(passes, 0);
    ASSERT_TRUE(test::wait_until([&] { return passes > 0; }));
    // One more round gives a second queued pass the chance to run; without it the count could be
    // read too early to notice one.
    QCoreApplication::processEvents();
    EXPECT_EQ(passes, 1);
}

// The blocks' buttons, connected once the concerns exist: Add takes the typed singer, the
// song-controls row's steps reach the singer's first song while nothing plays (sync the engine),
// and the queue panel's steps the same song.
TEST_F(WiringTest, TheBlocksButtonsReachTheirConcerns) {
    test::HostWindow host;
    MainWindow& w = host.window();
    const ui::HostWidgets& ui = test::probe(w).widgets();
    ui.rotation.add_singer_edit->setText(QStringLiteral("Ann"));
    ui.rotation.btn_add_singer->click();
    // Must hold before the next line, which takes the first element of the rotation.
    ASSERT_EQ(host.show().rotation().size(), 1);
    const qint64 ann = host.show().rotation().first();
    const qint64 qid = host.show().add_song(ann, db::SongRecord{QStringLiteral("/k/A - One.cdg"), "A", "One", "", 200.0});

    struct Step {
        const char* name;
        QPushButton* button;
        // An absolute value that carries over from row to row, unlike the tempo, which is only
        // compared with its value just before the click.
        int key;        // the song's key after the click
        int tempo_way;  // -1, 0, 1: the song's tempo after the click against before
        // Measured from the offset before the first step, not from the previous row.
        int sync_ms;    // the engine's sync offset after the click
    };
    // The order matters. The key goes 0, 1, 2, 1, 0 while the live and queued buttons take turns,
    // so each one has to build on what the other stored. The tempo and sync rows then expect the
    // key to stay at 0.
    const Step steps[] = {
        {"live key up", ui.song.btn_key_up, 1, 0, 0},
        {"queued key up", ui.queue.btn_item_key_up, 2, 0, 0},
        {"queued key down", ui.queue.btn_item_key_down, 1, 0, 0},
        {"live key down", ui.song.btn_key_down, 0, 0, 0},
        {"live tempo up", ui.song.btn_tempo_up, 0, 1, 0},
        {"queued tempo down", ui.queue.btn_item_tempo_down, 0, -1, 0},
        {"queued tempo up", ui.queue.btn_item_tempo_up, 0, 1, 0},
        {"live tempo down", ui.song.btn_tempo_down, 0, -1, 0},
        {"sync later", ui.song.btn_sync_up, 0, 0, 25},
        {"sync back", ui.song.btn_sync_down, 0, 0, 0},
    };
    const int sync_before = test::probe(w).playback()->audio_delay_ms();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        ASSERT_NE(s.button, nullptr);
        // Read from the database again for every step, so a change that reached only the widgets
        // would not pass.
        const int tempo_before = host.db().queue_item(qid)->tempo;
        s.button->click();
        EXPECT_EQ(host.db().queue_item(qid)->key, s.key);
        const int tempo = host.db().queue_item(qid)->tempo;
        // The difference of the two comparisons is the direction of the change: from 100 to 105 it
        // is 1 - 0 = 1, from 105 to 100 it is 0 - 1 = -1, and with no change it is 0.
        EXPECT_EQ((tempo > tempo_before) - (tempo < tempo_before), s.tempo_way);
        EXPECT_EQ(test::probe(w).playback()->audio_delay_ms(), sync_before + s.sync_ms);
    }
}

TEST_F(WiringTest, LibraryChangesFromAWorkerStartTheRefreshOnce) {
    test::HostWindow host(QByteArray(R"({"songbook_enabled": true, "songbook_slug": "friday-night"})"));
    MainWindow& w = host.window();
    ASSERT_TRUE(test::probe(test::probe(w).online_songbook()).publisher()->_timer->isActive());  // the first publish waits 30 s
    EXPECT_EQ(test::probe(test::probe(w).online_songbook()).publisher()->_timer->interval(), 30000);
    int delivered = 0;
    // Lives on the GUI thread, so an emit from the worker is queued to it and `delivered` is only
    // touched there. Being declared after the counter, it is destroyed first, which drops the
    // connection while the counter still exists.
    QObject context;
    QObject::connect(&host.library(), &library::LibraryManager::changed, &context, [&] { ++delivered; });

    // The join means the emit is over before the test goes on, yet the count rises only once the
    // event loop delivers the queued call.
    std::thread([&] { Q_EMIT host.library().changed(); }).join();
    ASSERT_TRUE(test::wait_until([&] { return delivered == 1; }));
    ASSERT_TRUE(test::probe(w).timer_for(ui::WindowTimer::RefreshLibraryKeepView)->isActive());
    // The change moved the publish from the 30 s first wait to a 90 s one.
    EXPECT_EQ(test::probe(test::probe(w).online_songbook()).publisher()->_timer->interval(), 90000);
    QElapsedTimer since_first;
    since_first.start();
    const int first_left = test::probe(w).timer_for(ui::WindowTimer::RefreshLibraryKeepView)->remainingTime();
    // The timer's interval is 4000 ms, so more than 3000 left means it was started just now.
    EXPECT_GT(first_left, 3000);

    // Runs while wait_until below turns the event loop, so the second change arrives when the
    // refresh is already counting down.
    QTimer::singleShot(300, &context, [&] { std::thread([&] { Q_EMIT host.library().changed(); }).join(); });
    ASSERT_TRUE(test::wait_until([&] { return delivered == 2; }));
    // Still the first start: the second change did not push the refresh back.
    EXPECT_TRUE(test::probe(w).timer_for(ui::WindowTimer::RefreshLibraryKeepView)->isActive());
    // With 3990 ms left at first and 300 ms gone, at most 3990 - 300 + 50 = 3740 may remain. A
    // restarted timer would show about 4000.
    EXPECT_LE(test::probe(w).timer_for(ui::WindowTimer::RefreshLibraryKeepView)->remainingTime(),
              first_left - since_first.elapsed() + 50);
}

TEST_F(WiringTest, EveryScreenChangePlacesTheScreensHalfASecondLater) {
    test::HostWindow host;
    MainWindow& w = host.window();
    QList<qint64> placed;
    QElapsedTimer clock;
    w.hooks().on_startup_task = [&](const QString& task) {
        if (task == QStringLiteral("place_outputs")) placed << clock.elapsed();
    };
    // Running before the first signal, because the hook reads it.
    clock.start();
    // The application's signals are emitted by hand with the real primary screen, so the handlers
    // get a valid pointer although no screen comes or goes.
    Q_EMIT qApp->screenAdded(QGuiApplication::primaryScreen());
    Q_EMIT qApp->screenRemoved(QGuiApplication::primaryScreen());
    // Two changes give two placements; they are not merged the way a burst of show changes is.
    ASSERT_TRUE(test::wait_until([&] { return placed.size() == 2; }, 10000));
    // Somewhat under half a second, to leave room for a timer that fires early.
    EXPECT_GE(placed[0], 450);
    EXPECT_GE(placed[1], 450);
}

TEST_F(WiringTest, TypingDropsAPendingLooseSearch) {
    test::HostWindow host;
    MainWindow& w = host.window();
    // Started by hand to stand for a loose search that is still waiting its 450 ms.
    test::probe(w).timer_for(ui::WindowTimer::RefreshLibraryFuzzy)->start();
    // Setting the text from code emits textChanged but not textEdited, so the window has to listen
    // to the former for this to count as typing.
    test::probe(w).widgets().library.search->setText(QStringLiteral("abba"));
    EXPECT_FALSE(test::probe(w).timer_for(ui::WindowTimer::RefreshLibraryFuzzy)->isActive());
    EXPECT_TRUE(test::probe(w).timer_for(ui::WindowTimer::RefreshLibrary)->isActive());
}

TEST_F(WiringTest, CrashReporterFailingToStartLeavesTheWindowOpen) {
    // The starter is reached through a reference shared by the whole process, so the real one is
    // kept here to be put back at the end.
    test::Probe<MainWindow>::CrashStarter real = test::Probe<MainWindow>::crash_report_starter();
    std::optional<bool> interrupted;
    test::Probe<MainWindow>::crash_report_starter() = [&](config::Settings&, bool flag) -> std::shared_ptr<net::crash_report::CrashReporter> {
        interrupted = flag;
        throw std::runtime_error("no reporter today");
    };
    {
        // Kept in its own block so that the window is gone before the starter is restored.
        test::HostWindow host;
        MainWindow& w = host.window();
        EXPECT_EQ(test::probe(w).crash_report(), nullptr);
        // An empty optional does not equal false, so this also proves that the starter was called.
        EXPECT_EQ(interrupted, false);  // the last run did not stop in the middle of a song
        EXPECT_TRUE(test::probe(w).timer_for(ui::WindowTimer::Tick)->isActive());
        EXPECT_EQ(w.statusBar()->currentMessage(), QStringLiteral("Ready"));
        EXPECT_EQ(logged(QStringLiteral("crash reports")), 1);
    }
    // Without this, later windows in the process would call a lambda whose captured `interrupted`
    // no longer exists.
    test::Probe<MainWindow>::crash_report_starter() = real;
}
}  // namespace VELMORA_UNITY_ID
