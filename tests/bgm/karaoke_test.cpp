// The karaoke engine as the background music reads it: a real PlaybackEngine (no players
// started) drives the music's step through its change signal.

#include "velmora/bgm/engine.h"
#include "velmora/playback/engine.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using bgm::BackgroundMusic;
using playback::PlaybackEngine;

TEST(BgmKaraoke, ThePlaybackEngineDrivesTheMusicsStep) {
    PlaybackEngine k(QStringLiteral("mpv"));
    double clock = 100.0;
    k.set_clock([&] { return clock; });
    auto m = std::make_unique<BackgroundMusic>(&k, QStringLiteral("mpv"), json::Json{{"bgm_delay", 2.0}});
    m->set_clock([&] { return clock; });
    m->seam().tracks = {QStringLiteral("/m/a.mp3")};
    m->seam().held = false;
    m->seam().level = 60.0;
    m->seam()._last_tick = clock;
    QSignalSpy steps(m.get(), &BackgroundMusic::changed);

    // What the music reads.
    k.seam().audio_device.clear();
    k.seam().audio_buffer = 1.25;
    EXPECT_EQ(m->sound_device(), "auto");
    EXPECT_DOUBLE_EQ(m->audio_buffer(), 1.25);
    EXPECT_FALSE(m->karaoke_active());

    // A song comes on (set by hand: no player runs) and its fade-out starts: the start of the
    // fade announces itself, and that announcement is one step of the music at once.
    k.seam().loaded = true;
    clock += 0.04;
    k.fade_stop(1.0);
    EXPECT_TRUE(k.fade_running());
    EXPECT_TRUE(m->karaoke_fading());
    EXPECT_EQ(steps.count(), 1);
    EXPECT_DOUBLE_EQ(m->seam()._resume_at, clock + 2.0);  // the song counts as on
    EXPECT_LT(m->level(), 60.0);

    // Inside a hand-off window the fading song no longer holds the music down.
    m->seam()._handoff_until = clock + 2.5;
    EXPECT_FALSE(m->karaoke_active());

    // Paused with bgm_during_pause on: the song does not count either; the pause is a step.
    m->seam()._handoff_until = 0.0;
    k.seam().fade_timer->stop();
    m->seam().opt["bgm_during_pause"] = true;
    k.seam().loaded = true;
    k.seam().paused = false;
    k.set_paused(true);
    EXPECT_EQ(steps.count(), 2);
    EXPECT_FALSE(m->karaoke_active());

    // The fade's end (the song stopped) is a step too.
    k.seam().paused = false;
    k.fade_stop(1.0);
    ASSERT_EQ(steps.count(), 3);
    while (k.loaded()) k.fade_step();
    EXPECT_FALSE(k.fade_running());
    EXPECT_GE(steps.count(), 4);
    EXPECT_FALSE(m->karaoke_active());

    // The music gone first: the karaoke engine's announcements reach nobody.
    m.reset();
    k.seam().loaded = true;
    k.fade_stop(1.0);
    k.seam().fade_timer->stop();
}
}  // namespace VELMORA_UNITY_ID
