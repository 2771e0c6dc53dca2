// Audience screens with real players. Clips on the real mpv (no picture, no sound) behind the
// recording relay: a clip's end, a clip replaced, lost reports, the recycle after ten clips, a
// crash, and the music-video player's start. Then real windows on a private 1920 x 1080 X
// server: Vid 1 full screen with its UP NEXT page and strip, then a real master playing a colour
// video on it full screen and again after it went back to a window, and a windowed Vid 2 (the
// test program runs itself again on that server).

#include "velmora/base/log.h"
#include "velmora/cdg/renderer.h"
#include "velmora/config/paths.h"
#include "velmora/playback/engine.h"
#include "velmora/ui/audience/break_screen.h"
#include "velmora/ui/audience/marquee_strip.h"
#include "velmora/ui/audience/output_window.h"
#include "velmora/ui/audience/video_surface.h"
#include "tests/support/cdg_stream.h"
#include "tests/support/fake_mpv.h"
#include "tests/support/media.h"
#include "tests/support/mpv_relay.h"
#include "tests/support/profile.h"
#include "tests/support/song_files.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using json::Json;
using ui::OutputWindow;

namespace {

constexpr int LONG_WAIT_MS = 30000;
// mpv opens its channel only once it has started, which took over 30 s on a machine loaded far
// past its cores: the clip players wait that long before they give up and start afresh, and the
// waits for them to come up a little longer.
constexpr double CONNECT_DEADLINE_S = 90.0;
constexpr int PLAYER_UP_MS = 100000;

class ClipE2ETest : public ::testing::Test {
protected:
    void SetUp() override {
        log::setup_logging(config::LOG_DIR());
        test::use_runtime_dir_in_profile();
        media = test::make_temp_dir(QStringLiteral("clips"));
    }
    void TearDown() override {
        if (w) {
            w->fx->stop();
            if (w->bgmv) w->bgmv->stop();
            w->allow_close = true;
        }
        w.reset();
        log::shutdown_logging();
    }
    // Vid 1 on the relay, its clip player started and connected.
    void start_window() {
        w = std::make_unique<OutputWindow>(0, renderer, test::relay_program(), QStringLiteral("no"));
        mpvplayer::Timings t;
        t.connect_deadline_s = CONNECT_DEADLINE_S;
        t.stop_wait_ms = 10000;
        w->fx->set_timings(t);
        w->start_fx_player();
        ASSERT_TRUE(test::wait_until([&] { return w->fx->alive(); }, PLAYER_UP_MS));
    }
    QString clip(const QString& name, double seconds) {
        return test::make_video(media + QStringLiteral("/") + name, seconds, 160, 120);
    }
    static QString log_since(qsizetype from) { return test::read_log().mid(from); }

    cdg::CdgRenderer renderer;
    std::unique_ptr<OutputWindow> w;
    QString media;
};

}  // namespace

TEST_F(ClipE2ETest, AnEndedClipGivesTheBasePageOnceAndAReplacedClipNothing) {
    const QString one = clip(QStringLiteral("one.mp4"), 1.0);
    const QString three = clip(QStringLiteral("three.mp4"), 3.0);
    ASSERT_FALSE(one.isEmpty());
    ASSERT_FALSE(three.isEmpty());
    test::RelayRun run;
    start_window();
    QSignalSpy finished(w.get(), &OutputWindow::fx_finished);
    w->set_base_page(ui::PAGE_CDG);

    w->play_fx(one);
    EXPECT_EQ(w->stack->currentIndex(), ui::PAGE_FX);
    ASSERT_TRUE(test::wait_until([&] { return finished.count() == 1; }, LONG_WAIT_MS));
    EXPECT_EQ(w->stack->currentIndex(), ui::PAGE_CDG);
    EXPECT_FALSE(w->_fx_watch->isActive());

    // A clip replaced once the player has taken it: one finish, when the second ends.
    w->play_fx(three);
    ASSERT_TRUE(test::wait_until([&] { return !w->_fx_loading; }, LONG_WAIT_MS));
    w->play_fx(one);
    ASSERT_TRUE(test::wait_until([&] { return finished.count() == 2; }, LONG_WAIT_MS));
    EXPECT_EQ(w->stack->currentIndex(), ui::PAGE_CDG);
    // The first clip's end (a stop, as the second replaced it) and anything after change nothing:
    // the watch is off, and a question to the player comes back after every report it sent.
    EXPECT_FALSE(w->_fx_watch->isActive());
    bool answered = false;
    w->fx->command(Json::array({"get_property", "idle-active"}), [&](const Json&, const Json&) { answered = true; });
    ASSERT_TRUE(test::wait_until([&] { return answered; }, LONG_WAIT_MS));
    EXPECT_EQ(finished.count(), 2);
    test::RelayLog log(run.log_path());
    log.reload();
    const std::vector<Json> loads = log.commands(QStringLiteral("fx1"), QStringLiteral("loadfile"));
    ASSERT_EQ(loads.size(), 3u);
    // The player gets the clip's path whole.
    EXPECT_EQ(loads[2], Json::array({"loadfile", one.toStdString(), "replace"}));
}

TEST_F(ClipE2ETest, ALostEndReportIsClosedByTheIdleQuestion) {
    const QString one = clip(QStringLiteral("one.mp4"), 1.0);
    ASSERT_FALSE(one.isEmpty());
    test::RelayRun run(QStringLiteral(R"("event":\s*"end-file")"), QStringLiteral("fx1"));
    start_window();
    QSignalSpy finished(w.get(), &OutputWindow::fx_finished);
    const qsizetype from = test::read_log().size();
    QElapsedTimer t;
    t.start();
    w->play_fx(one);
    ASSERT_TRUE(test::wait_until([&] { return finished.count() == 1; }, LONG_WAIT_MS));
    // Not before the clip is 2 s old: the third tick of the watch, about 2.1 s after the start.
    EXPECT_GE(t.elapsed(), 2000);
    EXPECT_TRUE(log_since(from).contains(QStringLiteral("Vid 1: clip had already ended (missed message) - closing it")));
    EXPECT_EQ(w->stack->currentIndex(), ui::PAGE_BREAK);
    test::RelayLog log(run.log_path());
    log.reload();
    EXPECT_FALSE(log.of(QStringLiteral("fx1"), QStringLiteral("dropped")).empty());
}

TEST_F(ClipE2ETest, ALostLoadReplyDelaysTheIdleQuestionPastFiveSeconds) {
    const QString one = clip(QStringLiteral("one.mp4"), 1.0);
    ASSERT_FALSE(one.isEmpty());
    // mpv's answer to "loadfile" (the only reply that carries a playlist entry).
    test::RelayRun run(QStringLiteral(R"("data":\s*\{"playlist_entry_id")"), QStringLiteral("fx1"));
    start_window();
    QSignalSpy finished(w.get(), &OutputWindow::fx_finished);
    const qsizetype from = test::read_log().size();
    QElapsedTimer t;
    t.start();
    w->play_fx(one);
    const double started = w->_fx_started;
    ASSERT_TRUE(test::wait_until([&] { return finished.count() == 1; }, LONG_WAIT_MS));
    EXPECT_GE(t.elapsed(), 5000);
    const QString logged = log_since(from);
    // The clip's own end came while its load still counted as pending.
    EXPECT_TRUE(logged.contains(QStringLiteral("Vid 1: ignored end of previous clip (new clip loading)")));
    EXPECT_TRUE(logged.contains(QStringLiteral("Vid 1: clip had already ended (missed message) - closing it")));
    test::RelayLog log(run.log_path());
    log.reload();
    double load_t = -1.0, ask_t = -1.0;
    for (const test::RelayRecord& r : log.of(QStringLiteral("fx1"), QStringLiteral("to_mpv"))) {
        if (load_t < 0 && r.line.contains("\"loadfile\"")) load_t = r.t;
        if (ask_t < 0 && r.line.contains("\"idle-active\"")) ask_t = r.t;
    }
    ASSERT_GE(load_t, 0.0);
    ASSERT_GE(ask_t, 0.0);
    // Counted from the clip's start on the window's clock (the relay's): the load request itself
    // may reach the relay a moment later on a busy machine.
    EXPECT_GT(ask_t - started, 5.0);
}

TEST_F(ClipE2ETest, TheTenthClipRecyclesThePlayerOnlyWhileNoClipPlays) {
    const QString one = clip(QStringLiteral("one.mp4"), 1.0);
    const QString five = clip(QStringLiteral("five.mp4"), 5.0);
    ASSERT_FALSE(one.isEmpty());
    ASSERT_FALSE(five.isEmpty());
    test::RelayRun run;
    start_window();
    QSignalSpy finished(w.get(), &OutputWindow::fx_finished);
    const QString refresh = QStringLiteral("Refreshing mpv [fx1]");
    const qsizetype from = test::read_log().size();
    w->_fx_count = ui::FX_RECYCLE_EVERY - 1;  // nine clips played before

    // The tenth clip schedules the recycle; the next clip, started at once, is still playing 4 s
    // later, so that attempt gives way.
    w->play_fx(one);
    ASSERT_TRUE(test::wait_until([&] { return finished.count() == 1; }, LONG_WAIT_MS));
    w->play_fx(five);
    ASSERT_TRUE(test::wait_until([&] { return finished.count() == 2; }, LONG_WAIT_MS));
    EXPECT_FALSE(log_since(from).contains(refresh));
    EXPECT_EQ(w->_fx_count, ui::FX_RECYCLE_EVERY + 1);

    // Its end schedules another: 4 s later, once.
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(test::wait_until([&] { return log_since(from).contains(refresh); }, LONG_WAIT_MS));
    EXPECT_GE(t.elapsed(), 3500);
    EXPECT_EQ(w->_fx_count, 0);
    EXPECT_EQ(log_since(from).count(refresh), 1);
    ASSERT_TRUE(test::wait_until([&] { return w->fx->alive(); }, PLAYER_UP_MS));
    test::RelayLog log(run.log_path());
    log.reload();
    EXPECT_EQ(log.of(QStringLiteral("fx1"), QStringLiteral("argv")).size(), 2u);
}

TEST_F(ClipE2ETest, ACrashEndsTheClipAndTheMusicVideoPlayerStartsOnce) {
    const QString four = clip(QStringLiteral("four.mp4"), 4.0);
    ASSERT_FALSE(four.isEmpty());
    test::RelayRun run;
    start_window();
    QSignalSpy finished(w.get(), &OutputWindow::fx_finished);
    test::RelayLog log(run.log_path());

    w->play_fx(four);
    ASSERT_TRUE(test::wait_until([&] { return !w->_fx_loading; }, LONG_WAIT_MS));
    log.reload();
    const qint64 pid = log.mpv_pid(QStringLiteral("fx1"));
    ASSERT_GT(pid, 0);
    ::kill(pid_t(pid), SIGKILL);
    ASSERT_TRUE(test::wait_until([&] { return finished.count() == 1; }, LONG_WAIT_MS));
    EXPECT_FALSE(w->fx_playing);
    EXPECT_EQ(w->stack->currentIndex(), ui::PAGE_BREAK);

    // The music-video player: one process, muted, no audio track, with the window's decoding.
    w->start_bgm_player();
    mpvplayer::MpvProcess* first = w->bgmv;
    ASSERT_NE(first, nullptr);
    w->start_bgm_player();
    EXPECT_EQ(w->bgmv, first);
    EXPECT_EQ(first->name(), QStringLiteral("bgmv1"));
    EXPECT_NE(w->bgm_surface->internalWinId(), 0u);
    EXPECT_EQ(first->timings().connect_deadline_s, CONNECT_DEADLINE_S);  // the clip player's
    ASSERT_TRUE(test::wait_until([&] { return first->alive(); }, PLAYER_UP_MS));
    log.reload();
    EXPECT_EQ(log.of(QStringLiteral("bgmv1"), QStringLiteral("argv")).size(), 1u);
    const QStringList argv = log.argv(QStringLiteral("bgmv1"));
    EXPECT_TRUE(argv.contains(QStringLiteral("--wid=%1").arg(w->bgm_surface->wid())));
    const QStringList options{QStringLiteral("--hwdec=no"), QStringLiteral("--aid=no"), QStringLiteral("--mute=yes"),
                              QStringLiteral("--audio-exclusive=no"), QStringLiteral("--keep-open=no")};
    const qsizetype at = argv.indexOf(options.first());
    ASSERT_GE(at, 0) << argv.join(' ').toStdString();
    EXPECT_EQ(argv.mid(at, options.size()), options);
    // The player's watch on its time is sent once it is connected, which may come a moment after
    // the process is up: the relay's log is read again until it shows.
    const auto observes_time = [&] {
        log.reload();
        for (const Json& c : log.commands(QStringLiteral("bgmv1"), QStringLiteral("observe_property")))
            if (c.size() >= 3 && c[2] == "time-pos") return true;
        return false;
    };
    EXPECT_TRUE(test::wait_until(observes_time, LONG_WAIT_MS));
}

// ---- real windows on a private X server ---------------------------------------------------------

namespace {

const char* const ON_SCREEN = "VELMORA_TEST_ON_SCREEN";
const QString LINK = QStringLiteral("https://example.org/signup?night=7");
const QColor STRIP_BG(0x20, 0x30, 0x60);
// A screenshot of the busy private X server can take long on a loaded machine.
constexpr int SHOT_WAIT_MS = 60000;

bool near(QColor c, QColor want, int tol) {
    return std::abs(c.red() - want.red()) <= tol && std::abs(c.green() - want.green()) <= tol &&
           std::abs(c.blue() - want.blue()) <= tol;
}

int count_near(const QImage& img, const QRect& box, QColor color, int tol = 12) {
    int n = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) n += near(img.pixelColor(x, y), color, tol);
    return n;
}

// Rows of `box` that are mostly the strip's background: the strip's drawn height.
int strip_rows(const QImage& img, const QRect& box) {
    int rows = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        if (count_near(img, QRect(box.left(), y, box.width(), 1), STRIP_BG, 8) * 2 > box.width()) ++rows;
    return rows;
}

// What a failed wait saw, for its message.
std::string seen(const QImage& shot, const QRect& box) {
    if (shot.isNull()) return "no screenshot";
    return "strip rows " + std::to_string(strip_rows(shot, box));
}

// Takes screenshots into `png` until one passes `shows`; the last one lands in `shot`.
bool wait_for_picture(const QString& png, QImage& shot, const std::function<bool(const QImage&)>& shows) {
    return test::wait_until(
        [&] {
            QCoreApplication::processEvents();
            shot = test::screen_shot(png);
            return !shot.isNull() && shows(shot);
        },
        SHOT_WAIT_MS);
}

}  // namespace

TEST(OutputWindowInXServer, ScreensShownOnTheMonitor) {
    if (qEnvironmentVariableIsEmpty(ON_SCREEN)) GTEST_SKIP() << "runs inside OutputWindowOnScreen.OnAPrivateXServer";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    log::setup_logging(config::LOG_DIR());
    test::use_runtime_dir_in_profile();
    const QString shots = qEnvironmentVariable("VELMORA_TEST_SHOT_DIR");
    const QString dir = shots.isEmpty() ? test::make_temp_dir(QStringLiteral("shots")) : shots;
    const QString display = qEnvironmentVariable("DISPLAY");

    // A green test video with sound, for the master: long enough that it still plays at the
    // last picture on a machine whose load stalls every step for seconds (a song that ended
    // leaves the screen to the break page). The sound is stored raw (coding 15 minutes of it
    // took most of ffmpeg's time), and the deadline is a loaded machine's.
    const QString song = test::make_temp_dir(QStringLiteral("songs")) + QStringLiteral("/green.mkv");
    ASSERT_TRUE(test::run_ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                  QStringLiteral("color=c=0x30c050:size=640x360:rate=2:duration=900"),
                                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                  QStringLiteral("sine=frequency=440:sample_rate=8000:duration=900"),
                                  QStringLiteral("-shortest"), QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"),
                                  QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), song},
                                 180000));

    playback::PlaybackEngine engine(QStringLiteral("mpv"), QStringLiteral("no"));
    // mpv opens its channel only once it has started, which took over 30 s on a machine loaded
    // far past its cores: the players wait that long before they give up and start afresh, and
    // the waits for them below a little longer.
    engine.seam().player_timings.connect_deadline_s = 90.0;
    const std::pair<QString, QString> strip_colors{STRIP_BG.name(), QStringLiteral("#ffffff")};
    const QString strip_text = QStringLiteral("Now singing: Ann  \u2022  Up next: Bo, Cleo  \u2022  Tip the KJ");

    OutputWindow vid1(0, *engine.cdg(), QStringLiteral("mpv"), QStringLiteral("no"));
    vid1.break_screen->configure(QString(), QStringLiteral("Sign up at the bar"), LINK, QStringLiteral("Scan to sign up"),
                                 QString(), ui::BreakColors{});
    vid1.break_screen->set_singers({QStringLiteral("Ann"), QStringLiteral("Bo"), QStringLiteral("Cleo")});
    vid1.break_screen->set_tips({{QStringLiteral("Venmo"), QStringLiteral("@host")}});
    vid1.set_marquee(strip_text, true, strip_colors, 2.0);
    QSignalSpy moved(&vid1, &OutputWindow::surfaces_changed);
    // Placed full screen while hidden: on X11 the new top-level window is made at the show, and
    // the surfaces are made again inside it then.
    const quint64 first_video_id = vid1.video->wid();
    vid1.place(0);
    vid1.set_live(true);
    EXPECT_EQ(moved.size(), 1);
    EXPECT_NE(vid1.video->wid(), first_video_id);
    // Remaking the native windows leaves the page on show and the strip shown.
    EXPECT_TRUE(vid1.stack->currentWidget()->isVisible());
    EXPECT_TRUE(vid1.marquee->isVisible());
    const QStringList ids = test::wait_for_windows(display, QStringLiteral("^Velmora Host - Vid 1$"), 20000);
    ASSERT_EQ(ids.size(), 1);
    const QString where = test::xdotool(display, {QStringLiteral("getwindowgeometry"), ids[0]});
    EXPECT_TRUE(where.contains(QStringLiteral("Position: 0,0"))) << where.toStdString();
    EXPECT_TRUE(where.contains(QStringLiteral("Geometry: 1920x1080"))) << where.toStdString();

    QImage shot;
    // The strip's text scrolls in from the right: wait until enough of it is on screen.
    ASSERT_TRUE(wait_for_picture(dir + QStringLiteral("/vid1-break.png"), shot, [](const QImage& img) {
        return strip_rows(img, QRect(0, 900, 1920, 180)) == 108 &&
               count_near(img, QRect(0, 0, 1000, 300), QColor(0xf0, 0xa0, 0x20)) > 500 &&
               count_near(img, QRect(0, 972, 1920, 108), Qt::white, 40) > 200;
    })) << seen(shot, QRect(0, 900, 1920, 180));
    ASSERT_EQ(shot.size(), QSize(1920, 1080));
    EXPECT_GT(count_near(shot, QRect(0, 972, 1920, 108), Qt::white, 40), 200);               // strip text
    EXPECT_GT(count_near(shot, QRect(0, 150, 1100, 822), QColor(0xff, 0xd5, 0x4f)), 500);   // first name, tips
    EXPECT_EQ(test::read_qr(shot.copy(960, 0, 960, 972), dir + QStringLiteral("/vid1-qr.png")), LINK);

    // A real master on full-screen Vid 1's video surface, the video page as base page: the
    // video fills the screen above a song-height strip (8 % of 1080).
    mpvplayer::MpvProcess* master = engine.create_master(qint64(vid1.video->wid()));
    ASSERT_TRUE(test::wait_until([&] { return master->alive(); }, 100000));
    ASSERT_TRUE(engine.play_file(song));
    vid1.set_base_page(ui::PAGE_VIDEO);
    const QColor green(0x30, 0xc0, 0x50);
    ASSERT_TRUE(wait_for_picture(dir + QStringLiteral("/vid1-video.png"), shot, [&](const QImage& img) {
        return strip_rows(img, QRect(0, 0, 1920, 1080)) == 86 &&
               count_near(img, QRect(300, 100, 1300, 800), green, 24) > 900000;
    })) << seen(shot, QRect(0, 0, 1920, 1080));

    // Back to a window while shown and playing: place itself reports the new surfaces, and the
    // master moved onto them (as the host does) picks the song up again in the 960 x 540 window.
    vid1.place(-1);
    EXPECT_EQ(moved.size(), 2);
    EXPECT_TRUE(vid1.stack->currentWidget()->isVisible());
    master->reattach(qint64(vid1.video->wid()));
    vid1.setGeometry(0, 0, 960, 540);
    const QRect inside(0, 0, 960, 540);
    ASSERT_TRUE(wait_for_picture(dir + QStringLiteral("/vid1-window.png"), shot, [&](const QImage& img) {
        return strip_rows(img, inside) == 43 &&
               count_near(img, QRect(inside.x() + 300, inside.y() + 100, 300, 250), green, 24) > 70000;
    })) << seen(shot, inside);

    // Vid 2 as a 960 x 540 window beside it: a 54 px strip under its UP NEXT page.
    OutputWindow vid2(1, *engine.cdg(), QStringLiteral("mpv"), QStringLiteral("no"));
    vid2.set_marquee(strip_text, true, strip_colors, 2.0);
    vid2.setGeometry(960, 540, 960, 540);
    vid2.place(-1);
    vid2.set_live(true);
    ASSERT_EQ(test::wait_for_windows(display, QStringLiteral("^Velmora Host - Vid 2$"), 20000).size(), 1);
    ASSERT_TRUE(wait_for_picture(dir + QStringLiteral("/vid2-window.png"), shot, [&](const QImage& img) {
        return strip_rows(img, vid2.geometry()) == 54;
    })) << seen(shot, vid2.geometry());
    EXPECT_EQ(vid2.size(), QSize(960, 540));

    engine.shutdown();
    vid1.fx->stop();
    vid2.fx->stop();
    vid1.allow_close = vid2.allow_close = true;
    log::shutdown_logging();
}

TEST(OutputWindowOnScreen, OnAPrivateXServer) {
    if (!qEnvironmentVariableIsEmpty(ON_SCREEN)) GTEST_SKIP();
    for (const char* tool : {"import", "zbarimg", "xdotool", "mpv"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    test::Xvfb xvfb(QStringLiteral("1920x1080x24"));
    if (!xvfb.ok()) GTEST_SKIP() << "Xvfb did not start";
    // The master draws into the screen's video surface for real.
    test::expect_passes_on_display(xvfb.display(), ON_SCREEN, QStringLiteral("OutputWindowInXServer.ScreensShownOnTheMonitor"), 280000, {QStringLiteral("VELMORA_MPV_EXTRA=--vo=x11 --ao=null")});
}
// The players that draw into a window are given only outputs that can: with mpv's default
// choice, a GPU output that can't start on this server's software GL falls back to one that
// opens a loose top-level window of its own.
TEST(OutputWindowInXServer, PlayersStayInsideTheirWindowsWithTheDefaultOutputs) {
    if (qEnvironmentVariableIsEmpty(ON_SCREEN)) GTEST_SKIP() << "runs inside OutputWindowOnScreen.DefaultOutputsOnAPrivateXServer";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    log::setup_logging(config::LOG_DIR());
    test::use_runtime_dir_in_profile();
    const QString display = qEnvironmentVariable("DISPLAY");
    const QString dir = test::make_temp_dir(QStringLiteral("embed"));
    const QString song = dir + QStringLiteral("/green.mp4");
    ASSERT_TRUE(test::run_ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                  QStringLiteral("color=c=0x30c050:size=320x180:rate=5:duration=20"),
                                  QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), song}));

    playback::PlaybackEngine engine(QStringLiteral("mpv"), QStringLiteral("no"));
    engine.seam().player_timings.connect_deadline_s = 90.0;  // as above
    OutputWindow vid1(0, *engine.cdg(), QStringLiteral("mpv"), QStringLiteral("no"));
    vid1.setGeometry(0, 0, 640, 360);
    vid1.place(-1);
    vid1.set_live(true);
    ASSERT_EQ(test::wait_for_windows(display, QStringLiteral("^Velmora Host - Vid 1$"), 20000).size(), 1);
    vid1.fx->set_timings(engine.player_timings());
    vid1.start_fx_player();
    mpvplayer::MpvProcess* master = engine.create_master(qint64(vid1.video->wid()));
    ASSERT_TRUE(test::wait_until([&] { return master->alive() && vid1.fx->alive(); }, 100000));

    // Each player has opened its output once it can name it.
    for (mpvplayer::MpvProcess* p : {master, vid1.fx}) {
        Json vo;
        ASSERT_TRUE(test::wait_until(
            [&] {
                bool answered = false;
                p->command(Json::array({"get_property", "current-vo"}), [&](const Json&, const Json& data) {
                    answered = true;
                    vo = data;
                });
                EXPECT_TRUE(test::wait_until([&] { QCoreApplication::processEvents(); return answered; }, 10000))
                    << "no answer about current-vo";
                return vo.is_string();
            },
            30000));
        EXPECT_TRUE(vo == "gpu" || vo == "x11") << vo.dump();
    }
    EXPECT_EQ(test::shown_top_level_windows(display, QStringLiteral("mpv")), QStringList());

    // A CD+G song (magenta screen, its sound from the master) and then a video song: each
    // picture lands inside Vid 1, and still no player window of its own shows.
    const QString cdg = dir + QStringLiteral("/magenta.cdg");
    test::CdgStream stream;
    stream.palette(false, {0x000, 0xf0f, 0, 0, 0, 0, 0, 0}).memory_preset(1).border_preset(1).idle(20 * 300);
    test::write_file(cdg, stream.bytes());
    ASSERT_FALSE(test::make_audio(dir + QStringLiteral("/magenta.mp3"), 20).isEmpty());
    struct Song {
        QString file;
        int base_page;
        QColor color;
        QString png;
    };
    const Song songs[] = {
        {cdg, ui::PAGE_CDG, QColor(0xff, 0x00, 0xff), QStringLiteral("/vid1-cdg.png")},
        {song, ui::PAGE_VIDEO, QColor(0x30, 0xc0, 0x50), QStringLiteral("/vid1.png")},
    };
    for (const Song& s : songs) {
        SCOPED_TRACE(s.png.toStdString());
        ASSERT_TRUE(engine.play_file(s.file));
        vid1.set_base_page(s.base_page);
        QImage shot;
        ASSERT_TRUE(wait_for_picture(dir + s.png, shot, [&](const QImage& img) {
            return count_near(img, QRect(100, 60, 440, 200), s.color, 24) > 80000;
        }));
        EXPECT_EQ(count_near(shot, QRect(700, 0, 580, 800), s.color, 24), 0);
        EXPECT_EQ(test::shown_top_level_windows(display, QStringLiteral("mpv")), QStringList());
    }

    engine.shutdown();
    vid1.fx->stop();
    vid1.allow_close = true;
    log::shutdown_logging();
}

TEST(OutputWindowOnScreen, DefaultOutputsOnAPrivateXServer) {
    if (!qEnvironmentVariableIsEmpty(ON_SCREEN)) GTEST_SKIP();
    for (const char* tool : {"import", "xdotool", "mpv"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    test::Xvfb xvfb;
    if (!xvfb.ok()) GTEST_SKIP() << "Xvfb did not start";
    // No video output chosen from outside: the program's own choice is what runs.
    test::expect_passes_on_display(xvfb.display(), ON_SCREEN,
                                   QStringLiteral("OutputWindowInXServer.PlayersStayInsideTheirWindowsWithTheDefaultOutputs"),
                                   180000, {QStringLiteral("VELMORA_MPV_EXTRA=--ao=null")});
}
}  // namespace VELMORA_UNITY_ID
