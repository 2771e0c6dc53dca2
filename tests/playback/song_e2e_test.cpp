// Songs on the real mpv (no picture, no sound: VELMORA_MPV_EXTRA), every player behind the
// recording relay: a video with two mirrors from its start to its fade-out, the ends the real
// player reports, and a master that hangs or dies in the middle of a song.

#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/playback/engine.h"
#include "tests/support/fake_mpv.h"
#include "tests/support/media.h"
#include "tests/support/mpv_relay.h"
#include "tests/support/profile.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::playback;
using json::Json;
using mpvplayer::MpvProcess;

namespace {

constexpr int LONG_WAIT_MS = 30000;

class SongE2ETest : public ::testing::Test {
protected:
    void SetUp() override {
        log::setup_logging(config::LOG_DIR());
        test::use_runtime_dir_in_profile();
        media = test::make_temp_dir(QStringLiteral("media"));
    }
    void TearDown() override {
        if (engine) engine->shutdown();
        engine.reset();
        log::shutdown_logging();
    }

    void make_engine() {
        engine = std::make_unique<PlaybackEngine>(test::relay_program());
        engine->seam().player_timings.connect_deadline_s = 30.0;
        engine->seam().player_timings.stop_wait_ms = 10000;
        // The engine's clock runs with the real one; a test moves it on to skip waiting.
        engine->set_clock([this] { return mpvplayer::monotonic_seconds() + skipped; });
    }
    static bool wait_alive(MpvProcess* p) { return test::wait_until([p] { return p->alive(); }, LONG_WAIT_MS); }
    bool wait_playing(double past) {
        return test::wait_until([&] { return engine->loaded() && engine->time_pos() > past; }, LONG_WAIT_MS);
    }
    // The player's commands from the index `from` on.
    // The commands a player was sent after the first `from`, without the player's own ready
    // sequence (on a loaded machine it may still be arriving when `from` was counted).
    static std::vector<Json> since(test::RelayLog& log, const QString& player, size_t from, const QString& name = {}) {
        log.reload();
        std::vector<Json> all = log.commands(player, name);
        std::vector<Json> out;
        for (auto it = all.begin() + std::min(from, all.size()); it != all.end(); ++it) {
            const Json& c = *it;
            if (c.is_array() && !c.empty() && (c[0] == "observe_property" || c[0] == "request_log_messages")) continue;
            out.push_back(c);
        }
        return out;
    }
    static size_t count(test::RelayLog& log, const QString& player, const QString& name = {}) {
        log.reload();
        return log.commands(player, name).size();
    }
    static Json set(const char* prop, const Json& value) { return Json::array({"set_property", prop, value}); }

    QString media;
    double skipped = 0.0;
    std::unique_ptr<PlaybackEngine> engine;
};

}  // namespace

TEST_F(SongE2ETest, AVideoWithTwoMirrorsFromItsStartToItsFadeOut) {
    const QString video = test::make_video(media + QStringLiteral("/clip.mp4"), 12.0, 160, 120);
    ASSERT_FALSE(video.isEmpty());
    test::RelayRun run;
    make_engine();
    MpvProcess* master = engine->create_master(std::nullopt);
    MpvProcess* preview = engine->add_mirror(QStringLiteral("preview"), std::nullopt);
    MpvProcess* vid2 = engine->add_mirror(QStringLiteral("vid2"), std::nullopt);
    for (MpvProcess* p : {master, preview, vid2}) ASSERT_TRUE(wait_alive(p));
    test::RelayLog log(run.log_path());
    const size_t m0 = count(log, QStringLiteral("vid1")), p0 = count(log, QStringLiteral("preview"));

    // Settings first, then the load; each mirror its speed, then the same file, silent.
    ASSERT_TRUE(engine->play_file(video, 2, 90, 2.5));
    ASSERT_TRUE(wait_playing(3.0));
    const std::vector<Json> loading = {set("audio-files", Json::array()), set("start", "2.500"), set("pause", false),
                                       Json::array({"loadfile", video.toStdString(), "replace"})};
    std::vector<Json> want = {set("af", engine->master_chain().toStdString()), set("speed", 0.9), set("volume", 100),
                              set("mute", false), set("audio-delay", 0.0)};
    want.insert(want.end(), loading.begin(), loading.end());
    std::vector<Json> got = since(log, QStringLiteral("vid1"), m0);
    got.resize(std::min(got.size(), want.size()));
    EXPECT_EQ(Json(got), Json(want));
    want = {set("speed", 0.9)};
    want.insert(want.end(), loading.begin(), loading.end());
    got = since(log, QStringLiteral("preview"), p0);
    got.resize(std::min(got.size(), want.size()));
    EXPECT_EQ(Json(got), Json(want));

    // A mirror sent elsewhere is brought back by one seek to the master's position and a bit.
    const size_t seeks0 = count(log, QStringLiteral("preview"), QStringLiteral("seek"));
    preview->command(Json::array({"seek", 0.0, "absolute"}));
    ASSERT_TRUE(test::wait_until([&] {
        for (const Json& c : since(log, QStringLiteral("preview"), seeks0, QStringLiteral("seek")))
            if (c[2] == "absolute+exact") return true;
        return false;
    }, LONG_WAIT_MS));
    const std::vector<Json> lock = since(log, QStringLiteral("preview"), seeks0 + 1, QStringLiteral("seek"));
    ASSERT_FALSE(lock.empty());
    EXPECT_GT(lock[0][1].get<double>(), 3.0);

    // A mirror that dies comes back with the video at the master's position.
    const size_t loads0 = count(log, QStringLiteral("vid2"), QStringLiteral("loadfile"));
    ASSERT_GT(log.mpv_pid(QStringLiteral("vid2")), 0);
    ::kill(pid_t(log.mpv_pid(QStringLiteral("vid2"))), SIGKILL);
    ASSERT_TRUE(test::wait_until([&] { return count(log, QStringLiteral("vid2"), QStringLiteral("loadfile")) > loads0; }, LONG_WAIT_MS));
    log.reload();
    std::vector<Json> starts;
    for (const Json& c : log.commands(QStringLiteral("vid2"), QStringLiteral("set_property")))
        if (c[1] == "start") starts.push_back(c[2]);
    ASSERT_FALSE(starts.empty());
    EXPECT_GT(QString::fromStdString(starts.back().get<std::string>()).toDouble(), 3.0);

    // The fade: every volume step and brightness step in order, the stop, the picture back, the
    // host's volume back.
    QSignalSpy ended(engine.get(), &PlaybackEngine::song_ended);
    const size_t f0 = count(log, QStringLiteral("vid1"));
    engine->fade_stop(1.0);
    ASSERT_TRUE(test::wait_until([&] { return ended.count() == 1; }, LONG_WAIT_MS));
    ASSERT_TRUE(test::wait_until([&] {
        const std::vector<Json> c = since(log, QStringLiteral("vid1"), f0);
        return !c.empty() && c.back() == set("volume", 100);
    }, LONG_WAIT_MS));
    want.clear();
    for (int tick = 1; tick <= 19; ++tick) {
        want.push_back(set("volume", 100.0 - 5.0 * tick));
        want.push_back(set("brightness", -5 * tick));
    }
    want.insert(want.end(), {Json::array({"stop"}), set("brightness", 0), set("volume", 100)});
    got.clear();
    for (const Json& c : since(log, QStringLiteral("vid1"), f0))
        if (c[0] == "stop" || c[1] == "volume" || c[1] == "brightness") got.push_back(c);
    EXPECT_EQ(Json(got), Json(want));
    EXPECT_EQ(ended[0][0].toString(), QStringLiteral("stopped"));
    EXPECT_GT(ended[0][1].toDouble(), 3.0);
    // The mirror's relay logs on its own: its last step may land after the master's.
    int dims = 0;
    ASSERT_TRUE(test::wait_until([&] {
        log.reload();
        dims = 0;
        bool back = false;
        for (const Json& c : log.commands(QStringLiteral("preview"), QStringLiteral("set_property"))) {
            if (c[1] != "brightness") continue;
            ++dims;
            back = c[2] == 0;
        }
        return back;
    }, LONG_WAIT_MS));
    EXPECT_EQ(dims, 20);  // -5 .. -95, then 0
}

TEST_F(SongE2ETest, TheEndsTheRealPlayerReports) {
    const QString tone = test::make_tone(media + QStringLiteral("/tone.ogg"), 1.0);
    ASSERT_FALSE(tone.isEmpty());
    const QString damaged = test::write_file(media + QStringLiteral("/damaged.mp4"), QByteArray(4096, 'x'));
    test::RelayRun run;
    make_engine();
    ASSERT_TRUE(wait_alive(engine->create_master(std::nullopt)));
    QSignalSpy ended(engine.get(), &PlaybackEngine::song_ended);
    QSignalSpy errors(engine.get(), &PlaybackEngine::error);

    // Played out: the whole length, once.
    ASSERT_TRUE(engine->play_file(tone));
    EXPECT_EQ(engine->mode(), "audio");
    ASSERT_TRUE(test::wait_until([&] { return ended.count() == 1; }, LONG_WAIT_MS));
    EXPECT_EQ(ended[0][0].toString(), QStringLiteral("eof"));
    EXPECT_NEAR(ended[0][1].toDouble(), 1.0, 0.1);
    // Without a sound device (this machine's null output) the host is told while it plays.
    ASSERT_FALSE(errors.isEmpty());
    for (const QList<QVariant>& e : errors) EXPECT_TRUE(e[0].toString().startsWith(QStringLiteral("NO AUDIO DEVICE! ")));
    errors.clear();

    // A file the player can't open: the error, then the end, at the start position.
    ASSERT_TRUE(engine->play_file(damaged, 0, 100, 12.5));
    ASSERT_TRUE(test::wait_until([&] { return ended.count() == 2; }, LONG_WAIT_MS));
    EXPECT_EQ(ended[1][0].toString(), QStringLiteral("error"));
    EXPECT_EQ(ended[1][1].toDouble(), 12.5);
    ASSERT_EQ(errors.count(), 1);
    EXPECT_TRUE(errors[0][0].toString().startsWith(QStringLiteral("Playback error: "))) << errors[0][0].toString().toStdString();
    EXPECT_FALSE(engine->loaded());
    QCoreApplication::processEvents();
    EXPECT_EQ(ended.count(), 2);
}

// The hang check runs on a clock the test moves on, step by step: a loaded machine delays each
// step, but no step depends on how long the one before took.
TEST_F(SongE2ETest, AHungOrKilledMasterComesBackAndTheSongPicksUp) {
    const QString tone = test::make_tone(media + QStringLiteral("/long.ogg"), 40.0);
    ASSERT_FALSE(tone.isEmpty());
    test::RelayRun run;
    make_engine();
    engine->seam().hang_timer->stop();  // ticked by the test, on a clock it moves on
    MpvProcess* master = engine->create_master(std::nullopt);
    ASSERT_TRUE(wait_alive(master));
    test::RelayLog log(run.log_path());
    QSignalSpy errors(engine.get(), &PlaybackEngine::error);
    QSignalSpy statuses(engine.get(), &PlaybackEngine::status);
    ASSERT_TRUE(engine->play_file(tone));
    ASSERT_TRUE(wait_playing(1.5));
    errors.clear();
    double at_status = 0.0;
    QObject::connect(engine.get(), &PlaybackEngine::status, engine.get(), [&] { at_status = engine->time_pos(); });

    // Each way down must end in the song loaded again a second back, playing.
    auto expect_resumed = [&](int n) {
        ASSERT_TRUE(test::wait_until([&] { return statuses.count() == n; }, LONG_WAIT_MS));
        EXPECT_EQ(statuses.last()[0].toString(), QStringLiteral("Video engine recovered - resuming song"));
        QStringList crashes;
        for (const QList<QVariant>& e : errors)
            if (!e[0].toString().startsWith(QStringLiteral("NO AUDIO DEVICE"))) crashes << e[0].toString();
        EXPECT_EQ(crashes, QStringList{QStringLiteral("Player 'vid1' restarted after an error")});
        errors.clear();
        const double at = at_status;
        ASSERT_TRUE(test::wait_until([&] {
            log.reload();
            return log.commands(QStringLiteral("vid1"), QStringLiteral("loadfile")).size() == size_t(n + 1);
        }, LONG_WAIT_MS));
        std::vector<Json> sets = log.commands(QStringLiteral("vid1"), QStringLiteral("set_property"));
        std::vector<Json> tail;
        for (const Json& c : sets)
            if (c[1] == "start" || c[1] == "pause") tail.push_back(c);
        ASSERT_GE(tail.size(), 2u);
        EXPECT_EQ(tail[tail.size() - 2], set("start", QString::number(std::max(0.0, at - 1.0), 'f', 3).toStdString()));
        EXPECT_EQ(tail.back(), set("pause", false));
        EXPECT_TRUE(wait_playing(at));
    };

    // Frozen: questioned after 8 s without progress, killed when the answer stays away 4 s more.
    const test::LogMark mark;
    const pid_t frozen = pid_t(log.mpv_pid(QStringLiteral("vid1")));
    ASSERT_GT(frozen, 0);
    ::kill(frozen, SIGSTOP);
    // A report already on its way counts as progress: move on again until the query goes.
    ASSERT_TRUE(test::wait_until([&] {
        skipped += 8.5;
        engine->check_hung();
        return engine->seam().hang_ping_at != 0.0;
    }, LONG_WAIT_MS));
    ASSERT_TRUE(test::wait_until([&] {
        log.reload();
        return !log.commands(QStringLiteral("vid1"), QStringLiteral("get_property")).empty();
    }, LONG_WAIT_MS));
    EXPECT_EQ(log.commands(QStringLiteral("vid1"), QStringLiteral("get_property")).back(), Json::array({"get_property", "pid"}));
    // A report the player sent before it froze may still come in after the query and count as
    // progress; the clock moves on until the check gives up on the player.
    const QString gave_up = QStringLiteral("Player stopped responding - restarting it (the song picks up where it was)");
    ASSERT_TRUE(test::wait_until([&] {
        skipped += 4.5;
        engine->check_hung();
        return mark.text().contains(gave_up);
    }, LONG_WAIT_MS));
    expect_resumed(1);
    EXPECT_TRUE(mark.text().contains(QStringLiteral("No progress from the player for ")));

    // Killed outright: the same, without the wait.
    ASSERT_TRUE(test::wait_until([&] {
        log.reload();
        return log.mpv_pid(QStringLiteral("vid1")) != frozen && log.mpv_pid(QStringLiteral("vid1")) > 0;
    }, LONG_WAIT_MS));
    ::kill(pid_t(log.mpv_pid(QStringLiteral("vid1"))), SIGKILL);
    expect_resumed(2);

    // A stall mid-song: three seconds pass on the engine's clock between two reports of the
    // player while the song moves on a moment; the warning, then the lyrics re-synced.
    ASSERT_TRUE(wait_playing(engine->time_pos() + 1.0));
    const test::LogMark stall_mark;
    skipped += 3.0;
    ASSERT_TRUE(test::wait_until([&] { return stall_mark.text().contains(QStringLiteral("Re-synced lyrics after the stall")); },
                                 LONG_WAIT_MS));
    EXPECT_TRUE(stall_mark.text().contains(QStringLiteral("will re-sync the lyrics")));
}
}  // namespace VELMORA_UNITY_ID
