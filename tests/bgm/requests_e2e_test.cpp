// Track analysis requests on the real engine with headless players: the real ffmpeg analysis
// skipping a silent intro, and the intro-skip rule read back from the player as time-pos.

#include "velmora/base/log.h"
#include "velmora/bgm/engine.h"
#include "velmora/config/paths.h"
#include "tests/support/fake_mpv.h"
#include "tests/support/media.h"
#include "tests/support/mpv_relay.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <cmath>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using bgm::BackgroundMusic;
using json::Json;

namespace {

constexpr int LONG_WAIT_MS = 30000;

class BgmRequestsE2E : public ::testing::Test {
protected:
    void SetUp() override {
        test::use_runtime_dir_in_profile();
        log::setup_logging(config::LOG_DIR());
        bgm::CLOSING.store(false);
        const QString dir = test::make_temp_dir(QStringLiteral("bgm-intro"));
        song = test::make_tone(dir + "/intro.mp3", 4.0, 2.0, 440);
        ASSERT_FALSE(song.isEmpty());
        // The players run behind the recording relay: the commands they sent can be read back.
        run = std::make_unique<test::RelayRun>();
        m = std::make_unique<BackgroundMusic>(nullptr, test::relay_program(), Json(nullptr), nullptr, nullptr,
                                              QStandardPaths::findExecutable(QStringLiteral("ffmpeg")));
        m->set_clock([this] { return clock; });
        m->start();
        m->seam()._timer->stop();  // every step is the test's
        ASSERT_TRUE(test::wait_until([&] { return m->decks()[0].player->alive() && m->decks()[1].player->alive(); },
                                     LONG_WAIT_MS));
    }
    void TearDown() override {
        if (m) m->shutdown();
        m.reset();
        run.reset();
        bgm::CLOSING.store(false);
        log::shutdown_logging();
    }
    static Json get(bgm::Deck& d, const char* prop) {
        std::optional<Json> reply;
        d.player->command(Json::array({"get_property", prop}), [&](const Json&, const Json& v) { reply = v; });
        EXPECT_TRUE(test::wait_until([&] { return reply.has_value(); }, LONG_WAIT_MS)) << "no reply about " << prop;
        return reply.value_or(Json("no reply"));
    }
    static double time_pos(bgm::Deck& d) {
        const Json v = get(d, "time-pos");
        return v.is_number() ? v.get<double>() : -1.0;
    }

    QString song;
    double clock = 100.0;
    std::unique_ptr<test::RelayRun> run;
    std::unique_ptr<BackgroundMusic> m;
};

}  // namespace

TEST_F(BgmRequestsE2E, RealAnalysisSkipsTheSilentIntro) {
    bgm::Deck& d = m->seam().deck;
    QSignalSpy analyzed(m.get(), &BackgroundMusic::analyzed);
    m->load(d, song);  // asks for the analysis; the song opens at 0 (nothing known yet)
    // Held at 0:00 (sent after the load, so the file opens paused): only the engine's seek can
    // move it, and the song cannot end before a slow analysis is back.
    d.player->set(QStringLiteral("pause"), true);
    ASSERT_TRUE(test::wait_until([&] { return analyzed.count() == 1; }, LONG_WAIT_MS));
    const bgm::Analysis rec = m->info().get(song);
    ASSERT_NE(rec, nullptr);
    EXPECT_NEAR(rec->lead, 1.95, 0.06);
    EXPECT_NEAR(m->dur_of(song), 6.0, 0.1);
    EXPECT_TRUE(m->seam()._analyzing.isEmpty());
    // The player was sent to the lead (held there, its time-pos may read up to the null audio
    // output's 0.2 s buffer behind it).
    EXPECT_TRUE(test::wait_until([&] { return time_pos(d) >= rec->lead - 0.25; }, LONG_WAIT_MS));
}

TEST_F(BgmRequestsE2E, IntroSkipRule) {
    bgm::Deck& d = m->seam().deck;
    m->seam().ffmpeg.clear();  // the test hands the records over itself
    m->load(d, song);
    ASSERT_TRUE(test::wait_until([&] { return !d.loading; }, LONG_WAIT_MS));
    d.player->set(QStringLiteral("pause"), true);
    QSignalSpy analyzed(m.get(), &BackgroundMusic::analyzed);
    struct Case {
        double lead, pos;
        bool cued;
        bool other_path;
        double want;  // where the player stands after the hand-over
    } cases[] = {
        {0.3, 0.0, false, false, 5.0},   // a lead of exactly 0.3 is not skipped
        {0.31, 0.0, false, false, 0.31},
        {2.0, 1.8, false, false, 5.0},   // 1.8 is not below 1.7
        {2.0, 1.6, false, false, 2.0},
        {3.0, 0.0, true, false, 5.0},    // a picked start point stays
        {3.0, 0.0, false, true, 5.0},    // another song's record moves nothing
    };
    test::RelayLog relay(run->log_path());
    // The seeks the engine sent (the test's own go to 5.0).
    const auto engine_seeks = [&] {
        relay.reload();
        int count = 0;
        for (const Json& cmd : relay.commands(d.player->name(), QStringLiteral("seek")))
            count += cmd.size() > 1 && cmd[1] != Json(5.0) ? 1 : 0;
        return count;
    };
    // A paused player's time-pos may stand up to the null audio output's buffer (0.2 s) behind
    // where it was sent, depending on whether the output had filled it when the seek ended.
    const auto stands_at = [&](double want) {
        const double at = time_pos(d);
        return at > want - 0.25 && at < want + 0.05;
    };
    int n = 0;
    int seeks = 0;
    for (const Case& c : cases) {
        d.player->command(Json::array({"seek", 5.0, "absolute"}));
        ASSERT_TRUE(test::wait_until([&] { return stands_at(5.0); }, LONG_WAIT_MS));
        d.pos = c.pos;
        d.cued = c.cued;
        const QString path = c.other_path ? QStringLiteral("/elsewhere/next.mp3") : song;
        m->on_analysis(path, std::make_shared<const bgm::AnalysisRecord>(bgm::AnalysisRecord{{}, {}, c.lead, 5.5, 6.0}));
        ASSERT_EQ(analyzed.count(), ++n);
        EXPECT_EQ(analyzed.last().at(0).toString(), path);
        // The question about time-pos passes the relay after anything sent before it.
        (void)time_pos(d);
        if (c.want != 5.0) ++seeks;
        EXPECT_EQ(engine_seeks(), seeks) << "lead " << c.lead << " pos " << c.pos;
        EXPECT_TRUE(test::wait_until([&] { return stands_at(c.want); }, 5000))
            << "lead " << c.lead << " pos " << c.pos << ": at " << time_pos(d);
    }
}
}  // namespace VELMORA_UNITY_ID
