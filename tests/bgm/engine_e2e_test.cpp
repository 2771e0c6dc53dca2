// The background-music engine on two real headless players with ffmpeg tones: first on a stepped
// 40 ms clock with the step run by hand, then on the engine's own timer.

#include "velmora/bgm/engine.h"
#include "velmora/library/scan.h"
#include "tests/support/bgm_players.h"
#include "tests/support/fake_mpv.h"
#include "tests/support/media.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <csignal>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using bgm::BackgroundMusic;
using json::Json;

namespace {

QString tone_a, tone_b, tone_short;

class BgmE2E : public test::BgmPlayersTest {
protected:
    static void SetUpTestSuite() {
        test::use_runtime_dir_in_profile();
        QString dir = test::make_temp_dir(QStringLiteral("bgm-tones"));
        tone_a = test::make_tone(dir + "/a.mp3", 30.0, 0.0, 440);
        tone_b = test::make_tone(dir + "/b.mp3", 30.0, 0.0, 660);
        tone_short = test::make_tone(dir + "/short.mp3", 1.0, 0.0, 550);
    }
    void SetUp() override {
        ASSERT_FALSE(tone_a.isEmpty() || tone_b.isEmpty() || tone_short.isEmpty());
        BgmPlayersTest::SetUp();
    }
};

}  // namespace

TEST_F(BgmE2E, FadesUnderASingerPausesInPlaceAndResumesByTheFifteenSecondRule) {
    make(Json{{"bgm_delay", 2.0}}, true);
    m->seam().tracks = {tone_a, tone_b};
    step();
    EXPECT_TRUE(m->held());  // starts held
    m->seam().held = false;       // the host presses Play
    step();
    bgm::Deck& d = m->seam().decks[0];
    EXPECT_EQ(d.path, tone_a);
    ASSERT_TRUE(wait_loaded(d));

    // Fade-in: 0.8 a step, exactly 60 after 3 s, never above.
    const double start_level = m->level();
    step(74);
    EXPECT_NEAR(m->level(), start_level + 74 * 0.8, 1e-9);
    step(3);
    EXPECT_EQ(m->level(), 60.0);
    EXPECT_EQ(get(d, "volume"), 60.0);

    // A singer comes on mid-fade at about 30: the level turns at once and falls 2.4 a step.
    m->seam().level = 30.0;
    k.is_loaded = true;
    step();
    EXPECT_NEAR(m->level(), 27.6, 1e-9);
    step(11);
    EXPECT_FALSE(d.paused);
    step();  // reaches 0: paused in place on this very step
    EXPECT_EQ(m->level(), 0.0);
    EXPECT_TRUE(d.paused);
    EXPECT_EQ(get(d, "pause"), true);
    EXPECT_EQ(get(d, "volume"), 0.0);

    // The music comes back to the paused song: under 15 s left brings the next song.
    struct Case { double dur, pos; bool next; };
    for (const Case& c : {Case{30.0, 15.1, true}, Case{30.0, 15.0, false}, Case{0.0, 29.0, false}}) {
        d.path = tone_a;
        d.paused = true;
        d.loading = false;
        d.dur = c.dur;
        d.pos = c.pos;
        m->seam()._last = tone_a;
        m->seam().level = 0.0;
        k.is_loaded = false;
        m->seam()._resume_at = 0.0;
        step();
        EXPECT_EQ(d.path, c.next ? tone_b : tone_a) << c.pos;
        EXPECT_FALSE(d.paused);
        if (!c.next) {
            EXPECT_EQ(get(d, "pause"), false);
        }
        ASSERT_TRUE(wait_loaded(d));
        k.is_loaded = true;
        step(2);
        m->seam().level = 0.0;
        step();
        EXPECT_TRUE(d.paused);
    }

    // Stop: fades out, and on the silent step goes back to where the sound starts.
    m->seam().info.store(d.path, std::make_shared<const bgm::AnalysisRecord>(bgm::AnalysisRecord{{}, {}, 1.5, 28.0, 30.0}));
    d.pos = 2.0;  // far from the end: no crossfade
    k.is_loaded = false;
    m->seam()._resume_at = 0.0;
    step(80);
    ASSERT_EQ(m->level(), 60.0);
    m->stop();
    step(24);
    EXPECT_TRUE(m->seam()._stop_pending);
    step(2);
    EXPECT_FALSE(m->seam()._stop_pending);
    EXPECT_EQ(d.pos, 1.5);
    EXPECT_TRUE(test::wait_until([&] {  // mpv seeks in the background
        Json t = get(d, "time-pos");
        return t.is_number() && std::abs(t.get<double>() - 1.5) < 0.1;
    }, LONG_WAIT_MS));
    EXPECT_EQ(get(d, "pause"), true);
}

TEST_F(BgmE2E, CrossfadeWaitsForASlowOpeningSongThenFollowsEqualPowerCurves) {
    make(Json{{"bgm_xfade", 5.0}, {"bgm_volume", 60}}, true);
    m->seam().tracks = {tone_a, tone_b};
    m->seam().held = false;
    m->seam()._resume_at = 0.0;
    step();
    bgm::Deck& a = m->seam().decks[0];
    bgm::Deck& b = m->seam().decks[1];
    ASSERT_TRUE(wait_loaded(a));
    step(80);
    ASSERT_EQ(m->level(), 60.0);

    // An analysed end of 200.0: the crossfade starts on the first step at 195.0 or later.
    m->seam().info.store(tone_a, std::make_shared<const bgm::AnalysisRecord>(bgm::AnalysisRecord{{}, {}, 0.0, 200.0, 205.0}));
    a.pos = 194.9;
    step();
    EXPECT_FALSE(m->seam()._xf.has_value());
    a.pos = 197.0;
    step();
    ASSERT_TRUE(m->seam()._xf.has_value());
    EXPECT_DOUBLE_EQ(m->seam()._xf->second, 3.0);
    EXPECT_EQ(m->active(), 1);
    EXPECT_EQ(b.path, tone_b);

    // The incoming song is still opening (no events are handled between these steps): the
    // crossfade's clock does not run.
    step(75);
    EXPECT_EQ(m->seam()._xf_f, 0.0);
    EXPECT_EQ(a.gain, 1.0);
    EXPECT_EQ(b.gain, 0.0);
    ASSERT_TRUE(wait_loaded(b));

    // The full length follows: at its midpoint both decks stand at 42.4.
    step(37);  // the clock runs from the last step that saw the song opening
    EXPECT_NEAR(m->seam()._xf_f, 37 * 0.04 / 3.0, 1e-9);
    m->seam()._xf = std::make_pair(clock - 1.5, 3.0);  // exactly at the midpoint
    m->tick();
    EXPECT_NEAR(a.gain, 0.70710678, 1e-6);
    EXPECT_NEAR(b.gain, 0.70710678, 1e-6);
    EXPECT_EQ(a.sent, 42.4);
    EXPECT_EQ(b.sent, 42.4);
    EXPECT_NEAR(get(a, "volume").get<double>(), 42.4, 1e-4);

    step(38);
    EXPECT_FALSE(m->seam()._xf.has_value());
    EXPECT_TRUE(a.path.isEmpty());
    EXPECT_EQ(b.gain, 1.0);
    EXPECT_EQ(b.sent, 60.0);

    // A crossfade to a file that has gone: the decks swap all the same, and the song that
    // takes its place comes in along the curve, not at full volume.
    QString gone = test::make_temp_dir(QStringLiteral("bgm-gone")) + "/gone.mp3";
    m->seam().tracks = {tone_b, gone, tone_a};
    m->seam()._last = tone_b;
    m->crossfade_to(gone, 3.0);
    EXPECT_EQ(m->active(), 0);
    EXPECT_TRUE(m->bad().contains(gone));
    ASSERT_TRUE(m->seam()._xf.has_value());
    step();
    EXPECT_EQ(a.path, tone_a);
    EXPECT_LT(a.gain, 0.1);
    EXPECT_GT(b.gain, 0.9);
}

TEST_F(BgmE2E, OpenTimeOutAndPlayerRefreshOnlyWhileSilent) {
    make(Json{}, true);
    m->seam().tracks = {tone_a, tone_b};
    bgm::Deck& d = m->seam().decks[0];

    // A file that does not open in time is skipped: 10 s, 45 s while a library scan runs.
    struct Case { int scans; double waited; bool skipped; };
    for (const Case& c : {Case{0, 9.9, false}, Case{0, 10.1, true}, Case{1, 44.9, false}, Case{1, 45.1, true}}) {
        library::scans_running = c.scans;
        m->seam().bad.clear();
        m->seam().held = false;
        m->seam()._resume_at = 0.0;
        m->seam().level = 30.0;
        d.path = tone_a;
        d.loading = true;
        d.load_started = clock + 0.04 - c.waited;
        m->seam()._last = tone_b;
        m->tick();  // dt 0: the clock stands still for this step
        EXPECT_EQ(m->bad().contains(tone_a), c.skipped) << c.scans << " " << c.waited;
        EXPECT_EQ(d.loading, !c.skipped);
    }
    library::scans_running = 0;
    EXPECT_TRUE(test::read_log().contains("bgm: track took too long to open, skipping"));

    // Worn players are swapped only while the music is silent.
    m->seam().bad.clear();
    d.loading = false;
    d.path.clear();
    d.loads = bgm::REFRESH_AFTER;
    m->seam().level = 30.0;
    step();
    EXPECT_GE(d.loads, bgm::REFRESH_AFTER);
    ASSERT_TRUE(wait_loaded(d));
    m->seam().held = true;
    m->seam().level = 0.0;
    d.loads = bgm::REFRESH_AFTER;
    step();
    EXPECT_EQ(d.loads, 0);
    EXPECT_TRUE(test::read_log().contains("bgm: refreshing player 1 after a lot of songs"));
    // The fresh process takes the song back, paused, since the music is silent.
    ASSERT_TRUE(test::wait_until([&] { return d.loads == 1 && !d.loading; }, LONG_WAIT_MS));
    EXPECT_EQ(d.path, tone_a);
    EXPECT_EQ(get(d, "pause"), true);
}

TEST_F(BgmE2E, RealTimerAutoplayOffErrorsInARowAndAKilledPlayer) {
    make(Json{{"bgm_autoplay", false}, {"bgm_fade_in", 0.2}, {"bgm_fade_out", 0.2}, {"bgm_delay", 0.0}}, false);
    QSignalSpy messages(m.get(), &BackgroundMusic::message);

    // A short song with autoplay off: the music holds at its end, with a message.
    m->seam().tracks = {tone_short};
    m->seam().held = false;
    ASSERT_TRUE(test::wait_until([&] { return messages.count() >= 1; }, LONG_WAIT_MS)) << "no message at the song's end";
    EXPECT_EQ(messages.at(0).at(0).toString(), "Song finished (autoplay is off). Press Play for the next one.");
    EXPECT_EQ(messages.count(), 1);
    EXPECT_TRUE(m->held());
    EXPECT_TRUE(m->bad().isEmpty());

    // A missing file and seven files mpv cannot play, then good ones: the music stops once.
    QString dir = test::make_temp_dir(QStringLiteral("bgm-broken"));
    QStringList list{dir + "/missing.mp3"};
    for (int i = 0; i < 7; ++i) list << test::write_file(dir + QStringLiteral("/broken%1.mp3").arg(i), "not music");
    m->seam().tracks = list << tone_a << tone_b;
    messages.clear();
    m->seam()._last.clear();
    m->seam().held = false;
    ASSERT_TRUE(test::wait_until([&] { return messages.count() >= 1; }, LONG_WAIT_MS)) << "no message after the failures";
    EXPECT_EQ(messages.at(0).at(0).toString(), "Background music stopped: several files in a row wouldn't play.");
    EXPECT_EQ(m->bad().size(), 8);
    EXPECT_TRUE(m->held());
    EXPECT_EQ(messages.count(), 1);

    // A player killed while a singer is on comes back with its song 0.5 s back, paused.
    m->seam().opt["bgm_autoplay"] = true;
    m->seam().held = false;
    bgm::Deck& d = m->seam().deck;
    ASSERT_TRUE(test::wait_until([&] { return !d.loading && !d.path.isEmpty() && d.pos > 2.0; }, LONG_WAIT_MS)) << "the good song did not play";
    k.is_loaded = true;
    ASSERT_TRUE(test::wait_until([&] { return d.paused && m->level() == 0.0; }, LONG_WAIT_MS)) << "no pause for the singer";
    const double was = d.pos;
    const QString song = d.path;
    const int loads = d.loads;
    ::kill(pid_t(d.player->process()->processId()), SIGKILL);
    // The fresh player takes the song again: one load more, and open. (The load count proves the
    // reload; the opening alone is a passing state that a wait may look past.)
    ASSERT_TRUE(test::wait_until([&] { return d.loads > loads && !d.loading; }, LONG_WAIT_MS))
        << "the killed player's song was not taken up again (loads " << d.loads << ", loading " << d.loading << ")";
    EXPECT_EQ(d.path, song);
    EXPECT_TRUE(d.paused);
    EXPECT_EQ(get(d, "pause"), true);
    EXPECT_NEAR(get(d, "time-pos").get<double>(), was - 0.5, 0.15);
}

TEST_F(BgmE2E, TwoTonesCrossfadeOnTheRealTimer) {
    QString dir = test::make_temp_dir(QStringLiteral("bgm-pair"));
    QString one = test::make_tone(dir + "/one.ogg", 3.0, 0.0, 330);
    QString two = test::make_tone(dir + "/two.ogg", 3.0, 0.0, 880);
    make(Json{{"bgm_xfade", 1.0}, {"bgm_fade_in", 0.2}, {"bgm_delay", 0.0}}, false);
    m->seam().tracks = {one, two};
    m->seam().held = false;
    ASSERT_TRUE(test::wait_until([&] { return m->seam()._xf.has_value(); }, LONG_WAIT_MS));
    EXPECT_EQ(m->current(), two);
    EXPECT_EQ(m->decks()[0].path, one);
    ASSERT_TRUE(test::wait_until([&] { return !m->seam()._xf.has_value(); }, LONG_WAIT_MS));
    EXPECT_TRUE(m->decks()[0].path.isEmpty());
    EXPECT_EQ(m->deck().gain, 1.0);
    EXPECT_EQ(m->deck().path, two);
    EXPECT_TRUE(m->bad().isEmpty());
}
}  // namespace VELMORA_UNITY_ID
