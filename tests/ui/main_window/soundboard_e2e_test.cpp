// Firing pads with the real player behind the recording relay (no picture, no sound): a sound
// on the effects player until its end, a looping clip on every audience screen with a sound
// over it, the loop stopped by its own pad, the quarter second a clip waits after a stop, and
// a pad's new volume reaching only the screens still showing its clip; offscreen and again
// with real audience windows on a private X server.

#include "tests/support/probes.h"
#include "tests/support/fake_mpv.h"
#include "tests/support/host_window.h"
#include "tests/support/media.h"
#include "tests/support/mpv_relay.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"
#include "velmora/config/settings.h"
#include "velmora/mpvplayer/mpv_process.h"
#include "velmora/playback/engine.h"
#include "velmora/ui/audience/output_window.h"
#include "velmora/ui/main_window/frame/audience_screens.h"
#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/engines/soundboard.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>

#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using json::Json;
using ui::MainWindow;
using ui::PadRef;

namespace {

constexpr int LONG_WAIT_MS = 60000;

QString tool(const char* name) { return QStandardPaths::findExecutable(QString::fromLatin1(name)); }

bool players_up(MainWindow& w) {
    playback::PlaybackEngine& e = *test::probe(w).playback();
    if (!e.master() || !e.master()->alive() || !e.sfx() || !e.sfx()->alive()) return false;
    for (ui::OutputWindow* o : test::probe(w).audience_screens().outputs())
        if (o && !o->fx->alive()) return false;
    return true;
}

// The values the player was sent for one property, in order.
std::vector<Json> sets(const test::RelayLog& log, const QString& player, const char* prop) {
    std::vector<Json> out;
    for (const Json& c : log.commands(player, QStringLiteral("set_property")))
        if (c.size() >= 3 && c[1] == prop) out.push_back(c[2]);
    return out;
}

// Waits until the last value the player was sent for the property is `want`.
bool last_set_is(test::RelayLog& log, const QString& player, const char* prop, const Json& want) {
    return test::wait_until(
        [&] {
            log.reload();
            const std::vector<Json> v = sets(log, player, prop);
            return !v.empty() && v.back() == want;
        },
        10000);
}

// Waits until the last file the player was told to load is `path`.
bool last_load_is(test::RelayLog& log, const QString& player, const QString& path) {
    return test::wait_until(
        [&] {
            log.reload();
            const std::vector<Json> v = log.commands(player, QStringLiteral("loadfile"));
            return !v.empty() && v.back().size() >= 2 && v.back()[1] == path.toStdString();
        },
        10000);
}

const char* const ON_SCREEN = "VELMORA_TEST_ON_SCREEN";

void fire_pads_and_clips() {
    test::use_runtime_dir_in_profile();
    const QString dir = test::make_temp_dir(QStringLiteral("pads-media"));
    const QString ding = test::make_tone(dir + QStringLiteral("/ding.wav"), 0.6);
    const QString bed = test::make_tone(dir + QStringLiteral("/bed.wav"), 0.6, 0.0, 660);
    const QString soon = test::make_video(dir + QStringLiteral("/soon.mp4"), 1.0, 160, 120);
    const QString wave = test::make_video(dir + QStringLiteral("/wave.mp4"), 4.0, 160, 120);
    ASSERT_FALSE(ding.isEmpty() || bed.isEmpty() || soon.isEmpty() || wave.isEmpty());
    const Json settings = {
        {"outputs", Json::parse(R"([{"enabled": true, "screen": -1}, {"enabled": true, "screen": -1},
                                    {"enabled": false}])")},
        {"muted", true},
        {"crash_reports", false},
        {"soundboard_volume", 90},
        {"soundboard", Json::array({Json{{"path", ding.toStdString()}, {"label", "Ding"}, {"volume", 75},
                                         {"loop", true}}})},
        {"memes", Json::array({Json{{"path", soon.toStdString()}, {"label", "Soon"}, {"volume", 0}, {"loop", true},
                                    {"sound", bed.toStdString()}},
                               Json{{"path", wave.toStdString()}, {"label", "Wave"}, {"volume", 50}}})},
    };
    test::RelayRun run;
    test::HostWindow host(QByteArray::fromStdString(settings.dump()), test::relay_program(), tool("ffmpeg"),
                          /*start_players=*/true);
    MainWindow& w = host.window();
    ui::Soundboard& pads = w.soundboard();
    test::probe(w).playback()->seam().player_timings.connect_deadline_s = 30.0;
    const ui::ScreenSlots& outputs = test::probe(w).audience_screens().outputs();
    ASSERT_TRUE(test::wait_until([&] { return outputs[1] != nullptr && players_up(w); }, LONG_WAIT_MS));
    ui::OutputWindow* vid1 = outputs[0];
    ui::OutputWindow* vid2 = outputs[1];
    test::RelayLog log(run.log_path());

    // A sound pad: played once on the effects player at 68 (75 of a master 90), running until
    // the player reports its end; its loop flag means nothing.
    QPushButton* pad = pads.pad_buttons()[0];
    const QSize min = pad->minimumSize();
    const QSize max = pad->maximumSize();
    pads.play_pad(0);
    EXPECT_EQ(pads.live_sfx(), (PadRef{QStringLiteral("soundboard"), 0}));
    EXPECT_FALSE(pads.looping().has_value());
    EXPECT_TRUE(pads.effects_running());
    EXPECT_FALSE(pads.pad_buttons()[0]->styleSheet().isEmpty());
    ASSERT_TRUE(test::wait_until([&] { return !pads.effects_running(); }, LONG_WAIT_MS));
    // The flash ends on its own timer, which a loaded machine may run after the player's end.
    EXPECT_TRUE(test::wait_until([&] { return pad->styleSheet().isEmpty(); }, LONG_WAIT_MS));
    EXPECT_EQ(pad->minimumSize(), min);
    EXPECT_EQ(pad->maximumSize(), max);
    log.reload();
    EXPECT_TRUE(last_set_is(log, QStringLiteral("sfx"), "volume", 68));
    EXPECT_TRUE(last_load_is(log, QStringLiteral("sfx"), ding));

    // The looping clip with its own sound muted: every screen loops it silently, the added
    // sound plays at the master volume.
    pads.play_meme(0);
    const PadRef soon_pad{QStringLiteral("memes"), 0};
    EXPECT_EQ(pads.looping(), soon_pad);
    EXPECT_EQ(pads.live_fx(), soon_pad);
    EXPECT_FALSE(pads.live_sfx().has_value());
    EXPECT_EQ(w.statusBar()->currentMessage(),
              QStringLiteral("Shift+F1 is looping - press Esc or Shift+F1 again to stop it"));
    EXPECT_TRUE(vid1->fx_playing && vid2->fx_playing);
    EXPECT_TRUE(vid1->isVisible() && vid2->isVisible());
    log.reload();
    for (const QString& fx : {QStringLiteral("fx1"), QStringLiteral("fx2")}) {
        EXPECT_TRUE(last_set_is(log, fx, "loop-file", "inf")) << fx.toStdString();
        EXPECT_TRUE(last_set_is(log, fx, "volume", 0)) << fx.toStdString();
        EXPECT_TRUE(last_load_is(log, fx, soon)) << fx.toStdString();
    }
    EXPECT_TRUE(last_set_is(log, QStringLiteral("sfx"), "volume", 90));
    EXPECT_TRUE(last_load_is(log, QStringLiteral("sfx"), bed));

    // A sound over the loop leaves the loop going, well past the clip's own length.
    // The clip (1 s) starting over twice on Vid 1 after the sound came is the proof.
    log.reload();
    const auto restarts = [&] {
        size_t n = 0;
        for (const test::RelayRecord& r : log.of(QStringLiteral("fx1"), QStringLiteral("to_player")))
            n += r.line.contains("\"playback-restart\"") ? 1 : 0;
        return n;
    };
    const size_t before = restarts();
    pads.play_pad(0);
    EXPECT_EQ(pads.looping(), soon_pad);
    EXPECT_TRUE(test::wait_until(
        [&] {
            log.reload();
            return restarts() >= before + 2;
        },
        LONG_WAIT_MS));
    EXPECT_TRUE(vid1->fx_playing && vid2->fx_playing);

    // The looping pad again: everything stops, and the button does not light up.
    ASSERT_TRUE(test::wait_until([&] { return pads.meme_buttons()[0]->styleSheet().isEmpty(); }));
    pads.play_meme(0);
    EXPECT_EQ(w.statusBar()->currentMessage(), QStringLiteral("Stopped the Shift+F1 loop"));
    EXPECT_TRUE(pads.meme_buttons()[0]->styleSheet().isEmpty());
    EXPECT_FALSE(vid1->fx_playing || vid2->fx_playing);
    EXPECT_FALSE(pads.looping().has_value() || pads.live_fx().has_value() || pads.live_sfx().has_value());
    EXPECT_FALSE(pads.effects_running());

    // Right after the stop a clip waits for the rest of the quarter second; later, not at all.
    test::probe(pads).set_fx_stopped_at(w.context().mono_now() - 0.1);
    QElapsedTimer t;
    t.start();
    pads.play_meme(1);
    EXPECT_FALSE(vid1->fx_playing);
    ASSERT_TRUE(test::wait_until([&] { return vid1->fx_playing; }));
    EXPECT_GE(t.elapsed(), 120);
    log.reload();
    EXPECT_TRUE(last_set_is(log, QStringLiteral("fx1"), "loop-file", "no"));
    EXPECT_TRUE(last_set_is(log, QStringLiteral("fx2"), "volume", 45));

    // The pad's volume changes while Vid 2 no longer shows the clip: only Vid 1 takes it.
    vid2->stop_fx();
    log.reload();
    const size_t fx2_before = sets(log, QStringLiteral("fx2"), "volume").size();
    pads.set_pad(QStringLiteral("memes"), 1, Json{{"volume", 100}});
    ASSERT_TRUE(vid1->fx_playing);
    EXPECT_TRUE(last_set_is(log, QStringLiteral("fx1"), "volume", 90));
    EXPECT_EQ(sets(log, QStringLiteral("fx2"), "volume").size(), fx2_before);

    pads.stop_all_effects();
    test::probe(pads).set_fx_stopped_at(w.context().mono_now() - 0.3);
    pads.play_meme(1);
    EXPECT_TRUE(vid1->fx_playing);
    pads.stop_all_effects();
}

}  // namespace

TEST(PadsE2E, FiringSoundsAndClips) {
    if (tool("mpv").isEmpty() || tool("ffmpeg").isEmpty()) GTEST_SKIP() << "mpv or ffmpeg is not installed";
    if (!qEnvironmentVariableIsEmpty(ON_SCREEN)) GTEST_SKIP();
    fire_pads_and_clips();
}

// The same with real audience windows on a private X server.
TEST(PadsInXServer, FiringOnRealWindows) {
    if (qEnvironmentVariableIsEmpty(ON_SCREEN)) GTEST_SKIP() << "runs inside PadsOnScreen.OnAPrivateXServer";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    fire_pads_and_clips();
}

TEST(PadsOnScreen, OnAPrivateXServer) {
    if (!qEnvironmentVariableIsEmpty(ON_SCREEN)) GTEST_SKIP();
    if (tool("mpv").isEmpty() || tool("ffmpeg").isEmpty()) GTEST_SKIP() << "mpv or ffmpeg is not installed";
    test::Xvfb xvfb(QStringLiteral("1920x1080x24"));
    if (!xvfb.ok()) GTEST_SKIP() << "Xvfb did not start";
    test::expect_passes_on_display(xvfb.display(), ON_SCREEN, QStringLiteral("PadsInXServer.FiringOnRealWindows"), 180000);
}
}  // namespace VELMORA_UNITY_ID
