// One audience screen offscreen, on one monitor: what a new window holds, its answers to closing,
// double-clicks and keys, the strip under the page stack following the window's size and the
// base page, and the clip player's states driven by hand (no player process: what the window
// sends waits in the player's queue, and the reports are handed in as the player would).

#include "velmora/base/log.h"
#include "velmora/cdg/renderer.h"
#include "velmora/config/paths.h"
#include "velmora/ui/audience/break_screen.h"
#include "velmora/ui/audience/marquee_strip.h"
#include "velmora/ui/audience/output_window.h"
#include "velmora/ui/audience/video_surface.h"
#include "velmora/ui/cdg_view.h"
#include "tests/support/fake_mpv.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"

#include <QKeyEvent>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using json::Json;
using ui::OutputWindow;

namespace {

class OutputWindowTest : public ::testing::Test {
protected:
    void SetUp() override { log::setup_logging(config::LOG_DIR()); }
    void TearDown() override { log::shutdown_logging(); }
    std::unique_ptr<OutputWindow> make(int index, const QString& mpv = QStringLiteral("mpv")) {
        auto w = std::make_unique<OutputWindow>(index, renderer, mpv, QStringLiteral("auto-safe"));
        w->clock = [this] { return now; };
        return w;
    }
    cdg::CdgRenderer renderer;
    double now = 100.0;
};

}  // namespace

TEST_F(OutputWindowTest, ANewWindowHoldsSixPagesAndAClipPlayerWithItsOptions) {
    test::use_runtime_dir_in_profile();
    const QString silent = test::write_silent_mpv(test::make_temp_dir(QStringLiteral("mpv")));
    struct Case {
        int index;
        QString title;
        QString fx_name;
        QStringList options;
    };
    const Case cases[] = {
        {0, QStringLiteral("Velmora Host - Vid 1"), QStringLiteral("fx1"),
         {QStringLiteral("--hwdec=no"), QStringLiteral("--audio-exclusive=no")}},
        {2, QStringLiteral("Velmora Host - Vid 3"), QStringLiteral("fx3"),
         {QStringLiteral("--hwdec=no"), QStringLiteral("--audio-exclusive=no"), QStringLiteral("--aid=no"),
          QStringLiteral("--mute=yes")}},
    };
    for (const Case& c : cases) {
        auto w = make(c.index, silent);
        EXPECT_EQ(w->windowTitle(), c.title);
        EXPECT_TRUE(w->isWindow());
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(w->size(), QSize(960, 540));
        ASSERT_EQ(w->stack->count(), 6);
        const QList<QWidget*> pages{w->video, w->cdg_view, w->break_screen, w->audio_screen, w->fx_surface,
                                    w->bgm_surface};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(w->stack->widget(i), pages[i]) << i;
        EXPECT_EQ(w->stack->currentIndex(), ui::PAGE_BREAK);
        EXPECT_EQ(w->base_page, ui::PAGE_BREAK);
        EXPECT_EQ(w->screen_index, -1);
        EXPECT_EQ(w->bgmv, nullptr);
        EXPECT_FALSE(w->_fx_watch->isActive());
        EXPECT_EQ(w->_fx_watch->interval(), 700);
        // The players' surfaces have native windows before the first show; the music video's
        // surface gets one only with its player.
        EXPECT_NE(w->video->internalWinId(), 0u);
        EXPECT_NE(w->fx_surface->internalWinId(), 0u);
        EXPECT_EQ(w->bgm_surface->internalWinId(), 0u);
        EXPECT_EQ(w->video->wid(), quint64(w->video->internalWinId()));

        EXPECT_EQ(w->fx->name(), c.fx_name);
        EXPECT_EQ(w->fx->process(), nullptr);
        mpvplayer::Timings quick;
        quick.stop_wait_ms = 20;
        w->fx->set_timings(quick);
        w->start_fx_player();
        const QStringList line = w->fx->command_line();
        EXPECT_TRUE(line.contains(QStringLiteral("--wid=%1").arg(w->fx_surface->wid())));
        const qsizetype at = line.indexOf(c.options.first());
        ASSERT_GE(at, 0) << line.join(' ').toStdString();
        EXPECT_EQ(line.mid(at, c.options.size()), c.options);
        EXPECT_FALSE(line.contains(QStringLiteral("--aid=no")) && c.index == 0);
        w->fx->stop();
    }
}

TEST_F(OutputWindowTest, ClosingHidesUntilAllowedDoubleClicksAndKeys) {
    auto w = make(0);
    QSignalSpy maximized(w.get(), &OutputWindow::maximized);
    QSignalSpy escape(w.get(), &OutputWindow::escape);
    w->show();
    ASSERT_TRUE(test::wait_until([&] { return w->isVisible(); }));

    // A refused close only hides: the window, its pages and its player stay.
    EXPECT_FALSE(w->close());
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->stack->count(), 6);
    EXPECT_NE(w->fx, nullptr);
    w->show();

    // Keys change nothing and are left to others.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(w.get(), &key);
    EXPECT_FALSE(key.isAccepted());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowState(), Qt::WindowNoState);

    // Windowed: a double-click maximizes, and the state change says so once; again changes nothing.
    QTest::mouseDClick(w.get(), Qt::LeftButton);
    ASSERT_TRUE(test::wait_until([&] { return maximized.count() == 1; }));
    EXPECT_TRUE(w->isMaximized());
    QTest::mouseDClick(w.get(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(maximized.count(), 1);
    EXPECT_EQ(escape.count(), 0);

    // Minimized and normal states say nothing.
    w->setWindowState(Qt::WindowMinimized);
    w->setWindowState(Qt::WindowNoState);
    QCoreApplication::processEvents();
    EXPECT_EQ(maximized.count(), 1);

    // Full screen: a double-click asks to leave it and leaves the state alone; maximizing there
    // says nothing.
    w->_full_mode = true;
    QTest::mouseDClick(w.get(), Qt::LeftButton);
    EXPECT_EQ(escape.count(), 1);
    EXPECT_EQ(w->windowState(), Qt::WindowNoState);
    w->setWindowState(Qt::WindowMaximized);
    QCoreApplication::processEvents();
    EXPECT_EQ(maximized.count(), 1);
    w->_full_mode = false;

    w->allow_close = true;
    EXPECT_TRUE(w->close());
}

TEST_F(OutputWindowTest, TheStripLiesUnderTheStackAndFollowsSizeAndBasePage) {
    auto w = make(0);
    w->set_marquee(QStringLiteral("Now singing: Ann \u2022 Up next: Bo"), true, {QStringLiteral("#102030"), QStringLiteral("#ffffff")},
                   2.0);
    w->show();
    w->resize(1920, 1080);
    ASSERT_TRUE(test::wait_until([&] { return w->marquee->height() == 108; }));
    EXPECT_DOUBLE_EQ(w->marquee->speed(), 2.0);
    EXPECT_TRUE(w->marquee->isVisible());
    EXPECT_EQ(w->marquee->text, QStringLiteral("Now singing: Ann \u2022 Up next: Bo"));
    auto layout_ok = [&](int strip) {
        return test::wait_until(
            [&] {
                return w->marquee->height() == strip && w->marquee->geometry().bottom() == w->height() - 1 &&
                       w->stack->geometry() == QRect(0, 0, w->width(), w->height() - strip);
            },
            5000);
    };
    EXPECT_TRUE(layout_ok(108));

    // A song page: the song height; a smaller window: a smaller strip, slower.
    w->set_base_page(ui::PAGE_VIDEO);
    EXPECT_EQ(w->stack->currentIndex(), ui::PAGE_VIDEO);
    EXPECT_TRUE(layout_ok(86));
    w->resize(1280, 720);
    EXPECT_TRUE(layout_ok(57));
    EXPECT_NEAR(w->marquee->speed(), 2.0 * 720 / 1080.0, 1e-9);
    w->resize(640, 200);
    EXPECT_TRUE(layout_ok(22));
    EXPECT_DOUBLE_EQ(w->marquee->speed(), 1.0);

    // Not during songs: hidden on song pages, shown on the music-video page at break height.
    w->resize(1920, 1080);
    w->set_marquee(QStringLiteral("Now singing: Ann"), false, {QStringLiteral("#102030"), QStringLiteral("#ffffff")}, 3.0,
                   12.0, 5.0);
    EXPECT_FALSE(w->marquee->isVisible());
    EXPECT_TRUE(test::wait_until([&] { return w->stack->geometry() == QRect(0, 0, 1920, 1080); }));
    w->set_base_page(ui::PAGE_BGM);
    EXPECT_TRUE(w->marquee->isVisible());
    EXPECT_TRUE(layout_ok(129));
    EXPECT_DOUBLE_EQ(w->marquee->speed(), 3.0);
    // No text: hidden everywhere.
    w->set_marquee(QString(), true, {QStringLiteral("#102030"), QStringLiteral("#ffffff")}, 2.0);
    EXPECT_FALSE(w->marquee->isVisible());
    w->set_base_page(ui::PAGE_BREAK);
    EXPECT_FALSE(w->marquee->isVisible());
    w->allow_close = true;
}

TEST_F(OutputWindowTest, ClipStatesFromLoadToEnd) {
    auto w = make(1);
    QSignalSpy finished(w.get(), &OutputWindow::fx_finished);
    auto sent = [&] { return w->fx->pending_count(); };  // no process: every line waits here

    // Idle: stopping sends nothing, a crash and stray reports show and emit nothing.
    w->stop_fx();
    Q_EMIT w->fx->crashed(QStringLiteral("Player 'fx2' restarted after an error"));
    w->fx_end(QStringLiteral("eof"), QString());
    w->fx_end(QStringLiteral("error"), QStringLiteral("boom"));
    w->fx_idle_reply(Json(), true);
    EXPECT_EQ(sent(), 0);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(w->stack->currentIndex(), ui::PAGE_BREAK);

    // A clip, then a second one 0.5 s later that replaces it.
    w->play_fx(QStringLiteral("/clips/a.mp4"));
    EXPECT_TRUE(w->fx_playing && w->_fx_loading);
    EXPECT_EQ(w->stack->currentIndex(), ui::PAGE_FX);
    EXPECT_TRUE(w->_fx_watch->isActive());
    now += 0.5;
    w->fx_load_ack(Json("success"), Json());
    w->play_fx(QStringLiteral("/clips/b.mp4"));
    // The first clip's end reports change nothing: "stop"/"redirect" never, others while loading.
    w->fx_end(QStringLiteral("stop"), QString());
    w->fx_end(QStringLiteral("redirect"), QString());
    w->fx_end(QStringLiteral("eof"), QString());
    EXPECT_TRUE(w->fx_playing);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(test::read_log().contains(QStringLiteral("Vid 2: ignored end of previous clip (new clip loading)")));

    // The base page changes under the clip: the strip takes the song height at once, the page
    // shows when the clip ends.
    w->resize(1920, 1080);
    w->set_marquee(QStringLiteral("x"), true, {QStringLiteral("#000000"), QStringLiteral("#ffd54f")}, 2.0);
    w->set_base_page(ui::PAGE_VIDEO);
    EXPECT_EQ(w->stack->currentIndex(), ui::PAGE_FX);
    EXPECT_EQ(w->marquee->maximumHeight(), 86);

    // The watch: no question while loading (up to 5 s) or under 2 s; a lost load reply counts as
    // loaded after 5 s and the question goes in that same tick.
    const qsizetype before = sent();
    now += 1.9;
    w->fx_check();
    now += 3.0;  // 4.9 s, still loading
    w->fx_check();
    EXPECT_EQ(sent(), before);
    now += 0.2;
    w->fx_check();
    EXPECT_FALSE(w->_fx_loading);
    EXPECT_EQ(sent(), before + 1);

    // Idle answers that do not close the clip: an error, data not the boolean true.
    w->fx_idle_reply(Json("property unavailable"), true);
    w->fx_idle_reply(Json("success"), Json("yes"));
    w->fx_idle_reply(Json("success"), false);
    EXPECT_TRUE(w->fx_playing);
    w->fx_idle_reply(Json("success"), true);
    EXPECT_FALSE(w->fx_playing);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(w->stack->currentIndex(), ui::PAGE_VIDEO);
    EXPECT_FALSE(w->_fx_watch->isActive());
    EXPECT_TRUE(test::read_log().contains(QStringLiteral("Vid 2: clip had already ended (missed message) - closing it")));

    // A late answer cannot close a clip younger than 2 s; a failing clip ends with a warning.
    w->play_fx(QStringLiteral("/clips/c.mp4"));
    w->fx_load_ack(Json(), Json());
    now += 1.5;
    w->fx_idle_reply(Json("success"), true);
    EXPECT_TRUE(w->fx_playing);
    w->fx_end(QStringLiteral("error"), QStringLiteral("unrecognized file format"));
    EXPECT_EQ(finished.count(), 2);
    EXPECT_TRUE(test::read_log().contains(QStringLiteral("Vid 2 clip failed to play: unrecognized file format")));

    // Stopping a playing clip: one mpv stop, one finish; the "stop" report after it changes nothing.
    w->play_fx(QStringLiteral("/clips/d.mp4"));
    w->fx_load_ack(Json(), Json());
    const qsizetype at_stop = sent();
    w->stop_fx();
    EXPECT_EQ(sent(), at_stop + 1);
    EXPECT_EQ(finished.count(), 3);
    w->fx_end(QStringLiteral("stop"), QString());
    EXPECT_EQ(finished.count(), 3);

    // A crash of the clip player ends the clip on screen.
    w->play_fx(QStringLiteral("/clips/e.mp4"));
    Q_EMIT w->fx->crashed(QStringLiteral("Player 'fx2' restarted after an error"));
    EXPECT_FALSE(w->fx_playing || w->_fx_loading);
    EXPECT_EQ(finished.count(), 4);
    EXPECT_EQ(w->_fx_count, 4);
    EXPECT_EQ(w->stack->currentIndex(), ui::PAGE_VIDEO);
}

TEST_F(OutputWindowTest, BringUpShowsOrRestoresTheScreen) {
    auto w = make(0);
    // Hidden: shown through set_live.
    w->_live_wanted = false;
    w->bring_up();
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->_live_wanted);
    // Minimized windowed: restored where it was.
    w->move(300, 200);
    const QPoint at = w->pos();
    w->showMinimized();
    ASSERT_TRUE(test::wait_until([&] { return w->isMinimized(); }));
    w->bring_up();
    EXPECT_FALSE(w->isMinimized());
    EXPECT_EQ(w->pos(), at);
    w->allow_close = true;
}
}  // namespace VELMORA_UNITY_ID
