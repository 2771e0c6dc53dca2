// The fade before an interruption on the real mpv (no picture, no sound: VELMORA_MPV_EXTRA), with
// no window: which songs it fades, the order of the song's end and the hand-over, a later choice
// taking over, and a song that never goes quiet cut off at the deadline.

#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/playback/engine.h"
#include "velmora/playback/interruption.h"
#include "tests/support/media.h"
#include "tests/support/mpv_relay.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"

#include <QCoreApplication>
#include <QStringList>
#include <gtest/gtest.h>

#include <memory>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::playback;

namespace {

constexpr int LONG_WAIT_MS = 30000;

class InterruptionE2ETest : public ::testing::Test {
protected:
    void SetUp() override {
        log::setup_logging(config::LOG_DIR());
        test::use_runtime_dir_in_profile();
        tone = test::make_tone(test::make_temp_dir(QStringLiteral("media")) + QStringLiteral("/long.wav"), 60.0);
        ASSERT_FALSE(tone.isEmpty());
        engine = std::make_unique<PlaybackEngine>(test::relay_program());
        engine->seam().player_timings.connect_deadline_s = 30.0;
        engine->seam().player_timings.stop_wait_ms = 10000;
        mpvplayer::MpvProcess* master = engine->create_master(std::nullopt);
        ASSERT_TRUE(test::wait_until([master] { return master->alive(); }, LONG_WAIT_MS));
        fade = std::make_unique<Interruption>(*engine);
        // What happened, in order: "ended <reason>" and "ready <row>".
        QObject::connect(engine.get(), &PlaybackEngine::song_ended, &context,
                         [this](const QString& reason, double) { events << QStringLiteral("ended ") + reason; });
        QObject::connect(fade.get(), &Interruption::ready, &context,
                         [this](qint64 qid) {
                             events << QStringLiteral("ready %1").arg(qid);
                             ++handed;
                         });
    }
    void TearDown() override {
        fade.reset();
        if (engine) engine->shutdown();
        engine.reset();
        log::shutdown_logging();
    }

    void play() {
        ASSERT_TRUE(engine->play_file(tone));
        ASSERT_TRUE(test::wait_until([&] { return engine->time_pos() > 0.2; }, LONG_WAIT_MS));
        events.clear();
    }
    bool wait_ready() {
        return test::wait_until([&] { return events.filter(QStringLiteral("ready")).size() > 0; }, LONG_WAIT_MS);
    }

    QString tone;
    std::unique_ptr<PlaybackEngine> engine;
    std::unique_ptr<Interruption> fade;
    QObject context;
    QStringList events;
    int handed = 0;  // every hand-over since the start
};

}  // namespace

TEST_F(InterruptionE2ETest, FadesOnlyASongThatIsHeard) {
    struct Case {
        const char* name;
        bool loaded, paused, muted;
        double seconds;
    };
    const Case cases[] = {
        {"nothing loaded", false, false, false, 2.0}, {"paused", true, true, false, 2.0},
        {"muted", true, false, true, 2.0},            {"no seconds", true, false, false, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.loaded) play();
        if (c.paused) {
            engine->set_paused(true);
            ASSERT_TRUE(engine->paused());
        }
        engine->set_muted(c.muted);
        EXPECT_FALSE(fade->begin(5, c.seconds));
        EXPECT_EQ(fade->pending(), std::nullopt);
        EXPECT_EQ(engine->loaded(), c.loaded);
        EXPECT_FALSE(engine->fade_running());
        engine->set_muted(false);
        engine->stop();
    }
    // Nothing was handed over by any of them, the stops' ends delivered included.
    QCoreApplication::processEvents();
    EXPECT_EQ(handed, 0);
}

TEST_F(InterruptionE2ETest, TheSongsEndComesBeforeTheHandOver) {
    // The fade runs on the sound only; the song's end reaches its listeners before the row.
    play();
    engine->set_fade_picture(true);
    ASSERT_TRUE(fade->begin(7, 0.5));
    EXPECT_EQ(fade->pending(), 7);
    EXPECT_FALSE(engine->fade_picture());
    EXPECT_TRUE(engine->fade_running());
    ASSERT_TRUE(wait_ready());
    EXPECT_EQ(events, QStringList({QStringLiteral("ended stopped"), QStringLiteral("ready 7")}));
    EXPECT_EQ(fade->pending(), std::nullopt);

    // A later choice during the fade takes over: only it is handed over.
    play();
    ASSERT_TRUE(fade->begin(8, 1.0));
    ASSERT_TRUE(fade->begin(9, 1.0));
    EXPECT_EQ(fade->pending(), 9);
    ASSERT_TRUE(wait_ready());
    EXPECT_EQ(events, QStringList({QStringLiteral("ended stopped"), QStringLiteral("ready 9")}));

    // A song that ends on its own during the fade hands over the same way.
    play();
    ASSERT_TRUE(fade->begin(10, 2.0));
    engine->finish(QStringLiteral("eof"), 60.0);
    ASSERT_TRUE(wait_ready());
    EXPECT_EQ(events, QStringList({QStringLiteral("ended eof"), QStringLiteral("ready 10")}));
}

TEST_F(InterruptionE2ETest, ASongThatNeverGoesQuietIsCutOffAtTheDeadline) {
    play();
    ASSERT_TRUE(fade->begin(11, 0.2));
    engine->seam().fade_timer->stop();  // the song stays loaded as if it never got quiet
    EXPECT_TRUE(engine->loaded());
    ASSERT_TRUE(wait_ready());
    EXPECT_FALSE(engine->loaded());
    EXPECT_EQ(events, QStringList({QStringLiteral("ended stopped"), QStringLiteral("ready 11")}));
}

}  // namespace VELMORA_UNITY_ID
