// The fade-out and the picture dimming, tick by tick on the engine's injected clock, with every
// line to the master and the mirrors checked in order.

#include "tests/playback/served_engine.h"
#include "tests/support/song_files.h"

#include <QSignalSpy>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::playback;
using json::Json;

namespace {

using FadeTest = test::ServedEngineTest;

Json vol(double v) { return FadeTest::set("volume", v); }
Json bright(int b) { return FadeTest::set("brightness", b); }

}  // namespace

TEST_F(FadeTest, VolumeStepsPictureAndTheEndOfAFade) {
    serve_players();
    const QString video = file(QStringLiteral("v.mp4"));
    QSignalSpy ended(engine.get(), &PlaybackEngine::song_ended);

    // Volume 100 over 1.0 s: 5.0 a tick, the picture dimming with it on every video player;
    // tick 20 stops the song, undoes the dimming and gives the next song the host's volume.
    ASSERT_TRUE(engine->play_file(video));
    engine->on_master_prop(QStringLiteral("time-pos"), 61.5);
    for (auto& [name, s] : players) sent(name);
    engine->fade_stop(1.0);
    EXPECT_EQ(engine->seam().fade_dec, 5.0);
    EXPECT_TRUE(engine->fade_running());
    std::vector<Json> master_want, mirror_want;
    for (int tick = 1; tick <= 19; ++tick) {
        engine->fade_step();
        master_want.push_back(vol(100.0 - 5.0 * tick));
        master_want.push_back(bright(-5 * tick));
        mirror_want.push_back(bright(-5 * tick));
    }
    EXPECT_TRUE(engine->loaded());
    EXPECT_EQ(ended.count(), 0);
    engine->fade_step();
    EXPECT_FALSE(engine->fade_running());
    ASSERT_EQ(ended.count(), 1);
    EXPECT_EQ(ended[0][0].toString(), QStringLiteral("stopped"));
    EXPECT_EQ(ended[0][1].toDouble(), 61.5);
    master_want.insert(master_want.end(), {Json::array({"stop"}), bright(0), FadeTest::set("volume", 100)});
    mirror_want.insert(mirror_want.end(), {Json::array({"stop"}), bright(0)});
    EXPECT_EQ(Json(sent(QStringLiteral("vid1"))), Json(master_want));
    EXPECT_EQ(Json(sent(QStringLiteral("preview"))), Json(mirror_want));
    EXPECT_EQ(Json(sent(QStringLiteral("vid2"))), Json(mirror_want));

    // Over 4.0 s: volumes to a tenth and brightness to a whole number, each half to even.
    ASSERT_TRUE(engine->play_file(video));
    for (auto& [name, s] : players) sent(name);
    engine->fade_stop(4.0);
    for (int i = 0; i < 4; ++i) engine->fade_step();
    EXPECT_EQ(Json(sent(QStringLiteral("vid1"))), Json::array({vol(98.8), bright(-1), vol(97.5), bright(-3), vol(96.2),
                                                                bright(-4), vol(95.0), bright(-5)}));

    // A new song cancels the fade: the picture comes back before the new song's settings.
    ASSERT_TRUE(engine->play_file(video));
    EXPECT_FALSE(engine->fade_running());
    EXPECT_FALSE(engine->seam().pic_level);
    const std::vector<Json> got = sent(QStringLiteral("vid1"));
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[0], bright(0));
    EXPECT_EQ(got[1][1], "af");
    engine->stop();

    // How many ticks each fade takes, at its volume and length.
    struct Ticks {
        int volume;
        double seconds, dec;
        int ticks;
    };
    for (const Ticks& t : {Ticks{100, 4.0, 1.25, 80}, Ticks{50, 2.5, 1.0, 50}, Ticks{2, 3.0, 0.05, 40},
                           Ticks{0, 1.0, 0.05, 1}, Ticks{100, 0.02, 100.0, 1}}) {
        SCOPED_TRACE(std::to_string(t.volume) + " over " + std::to_string(t.seconds));
        engine->set_volume(t.volume);
        ASSERT_TRUE(engine->play_file(video));
        ended.clear();
        engine->fade_stop(t.seconds);
        EXPECT_DOUBLE_EQ(engine->seam().fade_dec, t.dec);
        int ticks = 0;
        while (engine->loaded() && ticks < 1000) {
            engine->fade_step();
            ++ticks;
        }
        EXPECT_EQ(ticks, t.ticks);
        EXPECT_EQ(ended.count(), 1);
        EXPECT_EQ(engine->master()->sticky()["volume"], t.volume);
    }
}

TEST_F(FadeTest, RepeatsImmediateStopsAndAVolumeChangeDuringAFade) {
    serve_players(false);
    const QString video = file(QStringLiteral("v.mp4"));
    QSignalSpy ended(engine.get(), &PlaybackEngine::song_ended);

    // A second request 0.5 s in is a double press; one 1.2 s in cuts the song off, and the
    // next tick gives the volume back.
    ASSERT_TRUE(engine->play_file(video));
    engine->fade_stop(2.0);
    engine->fade_step();
    clock += 0.5;
    engine->fade_stop(2.0);
    EXPECT_TRUE(engine->loaded());
    clock += 0.7;
    engine->fade_stop(2.0);
    EXPECT_FALSE(engine->loaded());
    EXPECT_EQ(ended.count(), 1);
    EXPECT_TRUE(engine->fade_running());
    sent(QStringLiteral("vid1"));
    engine->fade_step();
    EXPECT_FALSE(engine->fade_running());
    EXPECT_EQ(Json(sent(QStringLiteral("vid1"))), Json::array({FadeTest::set("volume", 100)}));

    // No fade at all: nothing to fade, a zero or negative length, a paused song, a muted master.
    struct Immediate {
        const char* what;
        double seconds;
        bool pause, mute;
    };
    for (const Immediate& i : {Immediate{"zero", 0.0, false, false}, Immediate{"negative", -1.0, false, false},
                               Immediate{"paused", 1.0, true, false}, Immediate{"muted", 1.0, false, true}}) {
        SCOPED_TRACE(i.what);
        ASSERT_TRUE(engine->play_file(video));
        if (i.pause) engine->set_paused(true);
        engine->set_muted(i.mute);
        ended.clear();
        engine->fade_stop(i.seconds);
        EXPECT_FALSE(engine->loaded());
        EXPECT_EQ(ended.count(), 1);
        EXPECT_FALSE(engine->fade_running());
    }
    engine->set_muted(false);

    // The host's new volume waits for the fade's end; the fade goes on from its own level.
    ASSERT_TRUE(engine->play_file(video));
    engine->fade_stop(1.0);
    engine->fade_step();
    sent(QStringLiteral("vid1"));
    engine->set_volume(60);
    engine->fade_step();
    EXPECT_EQ(Json(sent(QStringLiteral("vid1"))), Json::array({vol(90.0), bright(-10)}));
    while (engine->loaded()) engine->fade_step();
    EXPECT_EQ(engine->master()->sticky()["volume"], 60);
}

TEST_F(FadeTest, EachKindOfSongDimsItsOwnWay) {
    serve_players();
    const QString video = file(QStringLiteral("v.mp4"));
    const QString cdg = file(QStringLiteral("k.cdg"), test::cdg_bytes());
    file(QStringLiteral("k.mp3"));
    const QString audio = file(QStringLiteral("a.ogg"));

    // Video: the brightness goes out only when its whole number changes, master first.
    ASSERT_TRUE(engine->play_file(video));
    for (auto& [name, s] : players) sent(name);
    struct Level {
        double level;
        std::optional<int> sent;  // none: nothing goes out
    };
    for (const Level& l : {Level{1.5, 0}, Level{1.0, std::nullopt}, Level{0.875, -12}, Level{0.975, -3},
                           Level{0.9749, std::nullopt}, Level{-2.0, -100}}) {
        SCOPED_TRACE(l.level);
        engine->set_picture(l.level);
        const Json want = l.sent ? Json::array({bright(*l.sent)}) : Json::array();
        for (auto& [name, s] : players) EXPECT_EQ(Json(sent(name)), want) << name.toStdString();
    }
    engine->set_picture(0.6);
    engine->reset_picture();
    for (auto& [name, s] : players) EXPECT_EQ(Json(sent(name)), Json::array({bright(-40), bright(0)}));
    EXPECT_FALSE(engine->seam().pic_level);
    engine->reset_picture();  // nothing dimmed: nothing sent
    for (auto& [name, s] : players) EXPECT_TRUE(sent(name).empty());

    // CD+G: the renderer darkens, no player hears of it; the stop brings it back.
    ASSERT_TRUE(engine->play_file(cdg));
    for (auto& [name, s] : players) sent(name);
    engine->fade_stop(1.0);
    for (int i = 0; i < 10; ++i) engine->fade_step();
    EXPECT_DOUBLE_EQ(engine->cdg()->fade(), 0.5);
    EXPECT_FALSE(engine->seam().pic_level);
    EXPECT_EQ(sent(QStringLiteral("vid1")).size(), 10u);  // the volumes only
    while (engine->loaded()) engine->fade_step();
    EXPECT_EQ(engine->cdg()->fade(), 1.0);

    // Audio only, and a video with fade_picture off: the volume alone fades.
    for (const QString& path : {audio, video}) {
        engine->set_fade_picture(path == audio);
        ASSERT_TRUE(engine->play_file(path));
        for (auto& [name, s] : players) sent(name);
        engine->fade_stop(1.0);
        for (int i = 0; i < 5; ++i) engine->fade_step();
        const std::vector<Json> got = sent(QStringLiteral("vid1"));
        EXPECT_EQ(got.size(), 5u);
        for (const Json& c : got) EXPECT_EQ(c[1], "volume");
        EXPECT_FALSE(engine->seam().pic_level);
        engine->stop();
    }
}
}  // namespace VELMORA_UNITY_ID
