// Players against the real mpv (no picture, no sound: VELMORA_MPV_EXTRA) and ffmpeg tones.

#include "velmora/config/paths.h"
#include "velmora/base/log.h"
#include "velmora/mpvplayer/mpv_process.h"
#include "tests/support/fake_mpv.h"
#include "tests/support/media.h"
#include "tests/support/profile.h"

#include <QElapsedTimer>
#include <QPointer>
#include <gtest/gtest.h>

#include <csignal>
#include <cmath>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using mpvplayer::MpvProcess;
using json::Json;

namespace {

// mpv starts, loads and answers within a fraction of a second on an idle machine; these waits
// only bound a loaded one (waits return as soon as their condition holds).
constexpr int LONG_WAIT_MS = 20000;

// The program's timings with room for a slow start and a slow quit, so that a loaded machine
// does not turn a late channel into a connect time-out or a late quit into a kill.
mpvplayer::Timings patient() {
    mpvplayer::Timings t;
    t.connect_deadline_s = 30.0;
    t.stop_wait_ms = 10000;
    return t;
}

class MpvE2ETest : public ::testing::Test {
protected:
    void SetUp() override {
        log::setup_logging(config::LOG_DIR());
        test::use_runtime_dir_in_profile();
        tone = test::make_tone(test::make_temp_dir(QStringLiteral("media")) + QStringLiteral("/tone.mp3"), 3.0);
        ASSERT_FALSE(tone.isEmpty());
    }
    void TearDown() override { log::shutdown_logging(); }

    static void kill_process(MpvProcess& player) {
        ASSERT_NE(player.process(), nullptr);
        ::kill(pid_t(player.process()->processId()), SIGKILL);
    }

    // Asks mpv for a property and waits for the reply.
    static std::pair<Json, Json> get(MpvProcess& player, const char* prop) {
        std::optional<std::pair<Json, Json>> reply;
        player.command(Json::array({"get_property", prop}), [&](const Json& e, const Json& d) { reply.emplace(e, d); });
        EXPECT_TRUE(test::wait_until([&] { return reply.has_value(); }, LONG_WAIT_MS)) << "no reply about " << prop;
        return reply.value_or(std::pair<Json, Json>{"no reply", nullptr});
    }

    QString tone;
};

}  // namespace

TEST_F(MpvE2ETest, LoadsObservesEndsFilesAndQuits) {
    MpvProcess player(QStringLiteral("e2e"), QStringLiteral("mpv"), {}, {QStringLiteral("time-pos"), QStringLiteral("pause")});
    player.watch_log = true;
    player.set_timings(patient());
    test::PlayerRecord rec;
    test::record(player, rec);
    player.start();
    ASSERT_TRUE(test::wait_until([&] { return rec.count("ready") == 1; }, LONG_WAIT_MS)) << rec.events.join('\n').toStdString();
    EXPECT_TRUE(player.alive());

    // Loaded paused at the start offset.
    std::optional<std::pair<Json, Json>> loaded;
    player.load(tone, std::nullopt, 1.0, true, [&](const Json& e, const Json& d) { loaded.emplace(e, d); });
    ASSERT_TRUE(test::wait_until([&] { return rec.count("file_loaded") == 1; }, LONG_WAIT_MS));
    ASSERT_TRUE(test::wait_until([&] { return rec.last("time-pos").is_number() && rec.last("pause") == true; }, LONG_WAIT_MS));
    EXPECT_NEAR(rec.last("time-pos").get<double>(), 1.0, 0.1);
    EXPECT_NEAR(player.latest(QStringLiteral("time-pos")).get<double>(), 1.0, 0.1);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->first, "success");
    auto [error, duration] = get(player, "duration");
    EXPECT_EQ(error, "success");
    EXPECT_NEAR(duration.get<double>(), 3.0, 0.1);

    // Playing on to the end.
    player.set(QStringLiteral("pause"), false);
    ASSERT_TRUE(test::wait_until([&] { return rec.count("end_file") == 1; }, LONG_WAIT_MS));
    EXPECT_EQ(rec.count("end_file: eof | "), 1);
    EXPECT_EQ(rec.last("pause"), false);
    double furthest = 0;
    for (const auto& [name, value] : rec.properties)
        if (name == QLatin1String("time-pos") && value.is_number()) furthest = std::max(furthest, value.get<double>());
    EXPECT_GT(furthest, 2.5);

    // Stopped by the host, and a file that cannot be opened.
    player.load(tone);
    ASSERT_TRUE(test::wait_until([&] { return rec.count("file_loaded") == 2; }, LONG_WAIT_MS));
    player.stop_playback();
    ASSERT_TRUE(test::wait_until([&] { return rec.count("end_file") == 2; }, LONG_WAIT_MS));
    EXPECT_EQ(rec.count("end_file: stop | "), 1);
    EXPECT_TRUE(player.alive());
    player.load(test::profile_dir() + QStringLiteral("/missing.mp3"));
    ASSERT_TRUE(test::wait_until([&] { return rec.count("end_file") == 3; }, LONG_WAIT_MS));
    EXPECT_EQ(rec.count("end_file: error | loading failed"), 1);
    // mpv's own complaint reaches the log through the filter.
    ASSERT_TRUE(test::wait_until([] { return test::read_log().contains("INFO [MainThread] velmora.mpvplayer: mpv [e2e] error file: Cannot open file"); }, LONG_WAIT_MS));

    // quit ends the process: it exits by itself, not by stop's kill.
    player.stop();
    EXPECT_EQ(player.process()->state(), QProcess::NotRunning);
    EXPECT_EQ(player.process()->exitStatus(), QProcess::NormalExit);
    EXPECT_FALSE(player.alive());
    EXPECT_EQ(rec.count("crashed"), 0);
}

TEST_F(MpvE2ETest, KilledPlayerRestartsWithItsProperties) {
    MpvProcess player(QStringLiteral("k"), QStringLiteral("mpv"));
    player.set_timings(patient());
    test::PlayerRecord rec;
    test::record(player, rec);
    player.set(QStringLiteral("volume"), 35);
    player.start();
    ASSERT_TRUE(test::wait_until([&] { return rec.count("ready") == 1; }, LONG_WAIT_MS));
    const QString first = player.ipc_name();
    kill_process(player);
    ASSERT_TRUE(test::wait_until([&] { return rec.count("ready") == 2; }, LONG_WAIT_MS)) << rec.events.join('\n').toStdString();
    EXPECT_EQ(rec.events, (QStringList{"ready", "crashed: Player 'k' restarted after an error", "ready"}));
    EXPECT_NE(player.ipc_name(), first);
    EXPECT_EQ(get(player, "volume").second, 35.0);
    EXPECT_TRUE(test::read_log().contains("ERROR [MainThread] velmora.mpvplayer: mpv [k] exited unexpectedly (code 9) - restarting"));
    player.stop();
}

TEST_F(MpvE2ETest, SixExitsWithinAMinutePauseTheRestart) {
    MpvProcess player(QStringLiteral("six"), QStringLiteral("mpv"));
    mpvplayer::Timings t = patient();
    t.restart.paused_ms = 2000;  // the pause itself is 10 s in the program
    player.set_timings(t);
    // The six exits fall within one minute however slowly mpv starts here (the window itself
    // is checked on its own in the unit tests).
    player.set_clock([] { return 1000.0; });
    test::PlayerRecord rec;
    test::record(player, rec);
    player.start();
    for (int i = 1; i <= 6; ++i) {
        ASSERT_TRUE(test::wait_until([&] { return rec.count("ready") == i; }, LONG_WAIT_MS)) << i;
        kill_process(player);
        ASSERT_TRUE(test::wait_until([&] { return rec.count("crashed") == i; }, LONG_WAIT_MS)) << i;
    }
    QElapsedTimer since;
    since.start();
    EXPECT_EQ(rec.count("crashed: Player 'six' restarted after an error"), 5);
    EXPECT_EQ(rec.events.last(), QStringLiteral("crashed: Player 'six' keeps crashing; paused auto-restart for 10s"));
    EXPECT_EQ(rec.count("ready"), 6);
    // The next start waits out the pause: the time it took is the proof.
    ASSERT_TRUE(test::wait_until([&] { return rec.count("ready") == 7; }, LONG_WAIT_MS));
    EXPECT_GE(since.elapsed(), 1900);
    player.stop();
}

TEST_F(MpvE2ETest, RecycleSwapsInAFreshProcessWithTheSameSettings) {
    MpvProcess player(QStringLiteral("rc"), QStringLiteral("mpv"), {}, {QStringLiteral("pause")});
    mpvplayer::Timings t = patient();
    t.recycle_grace_ms = 1000;
    player.set_timings(t);
    test::PlayerRecord rec;
    test::record(player, rec);
    player.start();
    ASSERT_TRUE(test::wait_until([&] { return rec.count("ready") == 1; }, LONG_WAIT_MS));
    player.set(QStringLiteral("volume"), 20);
    QPointer<QProcess> old = player.process();
    const qint64 old_pid = old->processId();

    player.recycle();
    ASSERT_TRUE(test::wait_until([&] { return rec.count("ready") == 2; }, LONG_WAIT_MS));
    EXPECT_NE(player.process()->processId(), old_pid);
    EXPECT_EQ(get(player, "volume").second, 20.0);
    // The old process quit on its own; it goes without a word.
    ASSERT_TRUE(test::wait_until([&] { return old.isNull(); }, LONG_WAIT_MS));
    EXPECT_EQ(rec.count("crashed"), 0);
    EXPECT_FALSE(test::read_log().contains("exited unexpectedly"));
    EXPECT_TRUE(player.alive());
    player.stop();
}

TEST_F(MpvE2ETest, PacedStartsBeginInLaterTurnsInOrderAndSkipPlayersStoppedMeanwhile) {
    MpvProcess first(QStringLiteral("paced1"), QStringLiteral("mpv"));
    MpvProcess second(QStringLiteral("paced2"), QStringLiteral("mpv"));
    MpvProcess dropped(QStringLiteral("paced3"), QStringLiteral("mpv"));
    test::PlayerRecord rec1, rec2, rec3;
    for (MpvProcess* p : {&first, &second, &dropped}) p->set_timings(patient());
    test::record(first, rec1);
    test::record(second, rec2);
    test::record(dropped, rec3);
    {
        const MpvProcess::PacedStarts paced;
        first.start();
        second.start();
        dropped.start();
        first.set(QStringLiteral("volume"), 30);  // told before its process exists
    }
    // Nothing was started in the caller's turn.
    EXPECT_EQ(first.process(), nullptr);
    EXPECT_EQ(second.process(), nullptr);
    dropped.stop();

    ASSERT_TRUE(test::wait_until([&] { return rec1.count("ready") == 1 && rec2.count("ready") == 1; }, LONG_WAIT_MS));
    EXPECT_EQ(get(first, "volume").second, 30.0);
    const QString log = test::read_log();
    EXPECT_LT(log.indexOf(QStringLiteral("Starting mpv [paced1]")), log.indexOf(QStringLiteral("Starting mpv [paced2]")));
    EXPECT_FALSE(log.contains(QStringLiteral("Starting mpv [paced3]")));
    EXPECT_EQ(dropped.process(), nullptr);

    // Without a pace held a start is at once.
    dropped.start();
    EXPECT_NE(dropped.process(), nullptr);
    ASSERT_TRUE(test::wait_until([&] { return rec3.count("ready") == 1; }, LONG_WAIT_MS));
    for (MpvProcess* p : {&first, &second, &dropped}) p->stop();
}
TEST_F(MpvE2ETest, PacedStartsWaitForTheChannelOfTheOneBeforeOrItsFailure) {
    // A starting mpv keeps a processor busy until its channel is up: the next paced start
    // waits for that, and a start that fails holds nothing back.
    MpvProcess first(QStringLiteral("chain1"), QStringLiteral("mpv"));
    MpvProcess broken(QStringLiteral("chain2"), QStringLiteral("/nonexistent/velmora-no-mpv"));
    MpvProcess last(QStringLiteral("chain3"), QStringLiteral("mpv"));
    test::PlayerRecord rec1, rec2, rec3;
    for (MpvProcess* p : {&first, &broken, &last}) p->set_timings(patient());
    test::record(first, rec1);
    test::record(broken, rec2);
    test::record(last, rec3);
    // What had been started when the one before came up or failed.
    std::optional<bool> broken_started_before, last_started_before;
    QObject::connect(&first, &MpvProcess::ready, &first, [&] { broken_started_before = broken.process() != nullptr; });
    QObject::connect(&broken, &MpvProcess::crashed, &broken, [&] { last_started_before = last.process() != nullptr; });
    {
        const MpvProcess::PacedStarts paced;
        first.start();
        broken.start();
        last.start();
    }
    ASSERT_TRUE(test::wait_until([&] { return rec1.count("ready") == 1; }, LONG_WAIT_MS));
    EXPECT_EQ(broken_started_before, false);

    // The failed start lets the last one go in the turn after its failure, not after the
    // longest wait.
    ASSERT_TRUE(test::wait_until([&] { return rec2.count("crashed") >= 1; }, LONG_WAIT_MS));
    EXPECT_EQ(last_started_before, false);
    ASSERT_TRUE(test::wait_for_zero_timers());
    EXPECT_NE(last.process(), nullptr);
    ASSERT_TRUE(test::wait_until([&] { return rec3.count("ready") == 1; }, LONG_WAIT_MS));
    for (MpvProcess* p : {&first, &broken, &last}) p->stop();
}
}  // namespace VELMORA_UNITY_ID
