// The host's commands on two real headless players, on a stepped 40 ms clock with the step run
// by hand: playing a song now (silent, audible, during a singer), a song taken with a start
// point, the level filter switched live, and seeking.

#include "velmora/bgm/engine.h"
#include "tests/support/bgm_players.h"
#include "tests/support/fake_mpv.h"
#include "tests/support/media.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using bgm::BackgroundMusic;
using json::Json;

namespace {

QString tone_a, tone_b, tone_c;

class BgmCommandsE2E : public test::BgmPlayersTest {
protected:
    static void SetUpTestSuite() {
        test::use_runtime_dir_in_profile();
        QString dir = test::make_temp_dir(QStringLiteral("bgm-cmd-tones"));
        tone_a = test::make_tone(dir + "/a.mp3", 30.0, 0.0, 440);
        tone_b = test::make_tone(dir + "/b.mp3", 30.0, 0.0, 660);
        // Long enough that the song taken at 12.5 s is still on when a loaded machine reaches
        // the test's last step (the players run on real time).
        tone_c = test::make_tone(dir + "/c.ogg", 90.0, 0.0, 550);
    }
    void SetUp() override {
        ASSERT_FALSE(tone_a.isEmpty() || tone_b.isEmpty() || tone_c.isEmpty());
        BgmPlayersTest::SetUp();
        make(nullptr, true);
        m->seam().tracks = {tone_a, tone_b, tone_c};
    }
};

}  // namespace

TEST_F(BgmCommandsE2E, PlayNowSilentAudibleAndDuringASinger) {
    // Held and silent: the song loads on the active deck from its start and the hold ends.
    EXPECT_TRUE(m->held());
    m->play_now(tone_b);
    EXPECT_FALSE(m->held());
    bgm::Deck& d0 = m->seam().decks[0];
    EXPECT_EQ(d0.path, tone_b);
    ASSERT_TRUE(wait_loaded(d0));
    EXPECT_EQ(get(d0, "path"), tone_b.toStdString());
    step(80);
    EXPECT_EQ(m->level(), 60.0);

    // Audible: a 2-second crossfade to the song, on the other deck.
    m->play_now(tone_c);
    ASSERT_TRUE(m->seam()._xf);
    EXPECT_EQ(m->seam()._xf->second, 2.0);
    EXPECT_EQ(m->active(), 1);
    bgm::Deck& d1 = m->seam().decks[1];
    EXPECT_EQ(d1.path, tone_c);
    ASSERT_TRUE(wait_loaded(d1));
    step(25);  // 1 s in: the equal-power midpoint is at 1 s of 2
    EXPECT_NEAR(get(d1, "volume").get<double>(), 60.0 * std::sin(M_PI / 4), 0.06);
    step(26);
    EXPECT_FALSE(m->seam()._xf);
    EXPECT_TRUE(d0.path.isEmpty());
    EXPECT_EQ(get(d1, "volume"), 60.0);

    // A singer comes on: the song goes up next, the music stays down, then comes in with it.
    k.is_loaded = true;
    step(40);
    EXPECT_EQ(m->level(), 0.0);
    EXPECT_EQ(get(d1, "pause"), true);
    QSignalSpy messages(m.get(), &BackgroundMusic::message);
    m->play_now(tone_a);
    EXPECT_EQ(m->seam()._queued, tone_a);
    EXPECT_EQ(d1.path, tone_c);  // nothing loads while the singer is on
    EXPECT_EQ(messages[0][0].toString(), "Plays when the singer finishes: a");
    k.is_loaded = false;
    step(51);  // the 2 s wait after the singer
    EXPECT_EQ(d1.path, tone_a);
    ASSERT_TRUE(wait_loaded(d1));
    EXPECT_EQ(get(d1, "path"), tone_a.toStdString());
}

TEST_F(BgmCommandsE2E, TakeSongWithAStartPointLevelFilterAndSeek) {
    // A start point picked for a song, then that song taken now: it comes in at the point.
    m->set_cue(tone_c, 12.5);
    m->take_song(tone_c, true);
    bgm::Deck& d = m->seam().deck;
    EXPECT_EQ(d.path, tone_c);
    EXPECT_TRUE(d.cued);
    EXPECT_TRUE(m->cue().isEmpty());  // used once
    ASSERT_TRUE(wait_loaded(d));
    EXPECT_GE(get(d, "time-pos").get<double>(), 12.4);

    // Lined up between singers: it plays after the current song, from the start point.
    m->set_cue(tone_a, 7.0);
    m->take_song(tone_a, false);
    EXPECT_EQ(m->seam()._queued, tone_a);
    EXPECT_EQ(m->upcoming(), tone_a);
    EXPECT_EQ(m->cue_for(tone_a), std::optional<double>(7.0));

    // The level filter, on and off live; mpv holds what it was given.
    auto filter = [&](bgm::Deck& deck) { return get(deck, "af").dump(); };
    EXPECT_NE(filter(d).find("dynaudnorm"), std::string::npos);
    m->set_option(QStringLiteral("bgm_level"), false);
    EXPECT_EQ(filter(m->seam().decks[0]), "[]");
    EXPECT_EQ(filter(m->seam().decks[1]), "[]");
    m->set_option(QStringLiteral("bgm_level"), true);
    EXPECT_NE(filter(d).find("f=500:g=31:p=0.5:m=6"), std::string::npos);

    // Seeking below 0 goes to 0, at once in the deck and in the player.
    step(30);
    QSignalSpy changed(m.get(), &BackgroundMusic::changed);
    m->seek(-4.0);
    EXPECT_EQ(d.pos, 0.0);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(test::wait_until([&] {
        const Json t = get(d, "time-pos");
        return t.is_number() && t.get<double>() < 1.0;
    }, LONG_WAIT_MS));
}
}  // namespace VELMORA_UNITY_ID
