// The host's commands, start points and the two read-only views, on a stepped clock without
// players: what each command does to the engine's state, its messages and log lines.

#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/bgm/engine.h"
#include "tests/support/profile.h"

#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using bgm::BackgroundMusic;
using json::Json;

namespace {

struct FakeKaraoke : bgm::KaraokeView {
    bool is_loaded = false;
    bool is_paused = false;
    bool fading = false;
    bool karaoke_loaded() const override { return is_loaded; }
    bool karaoke_paused() const override { return is_paused; }
    bool fade_running() const override { return fading; }
};

QString song(const char* n) { return QStringLiteral("/m/%1").arg(QLatin1String(n)); }

// The engine's log lines (text only) while it lives.
struct BgmLines {
    BgmLines() {
        id = log::add_sink([this](const log::Record& r) {
            if (r.logger == QLatin1String("velmora.bgm")) lines << r.text;
        });
    }
    ~BgmLines() { log::remove_sink(id); }
    int id;
    QStringList lines;
};

// An engine on a stepped clock: three songs, not held, no player.
struct Rig {
    explicit Rig(const Json& options = nullptr, BackgroundMusic::StopKaraoke stop = nullptr) {
        m = std::make_unique<BackgroundMusic>(&k, QStringLiteral("mpv"), options, nullptr, std::move(stop));
        m->set_clock([this] { return clock; });
        m->seam()._last_tick = clock;
        m->seam().tracks = {song("a.mp3"), song("b.mp3"), song("c.mp4")};
    }
    FakeKaraoke k;
    double clock = 100.0;
    std::unique_ptr<BackgroundMusic> m;
};

}  // namespace

TEST(BgmCommands, PlayDuringASingerHandsOverOnlyWhenTheHostAgrees) {
    struct Case { const char* answer; double fade_out; double asked; double window; };
    for (const Case& c : {Case{"yes", 1.0, 1.0, 2.5}, Case{"yes", 0.1, 0.2, 1.7}, Case{"no", 1.0, 1.0, 0.0},
                          Case{"throw", 1.0, 1.0, 0.0}}) {
        SCOPED_TRACE(std::string(c.answer) + " " + std::to_string(c.fade_out));
        BgmLines lines;
        std::vector<double> asked;
        Rig* self = nullptr;
        Rig r(Json{{"bgm_fade_out", c.fade_out}}, [&](double s) {
            asked.push_back(s);
            self->clock += 3.0;  // the host takes a while over the question
            if (std::string(c.answer) == "throw") throw ValueError(QStringLiteral("no window"));
            return std::string(c.answer) == "yes";
        });
        self = &r;
        r.k.is_loaded = true;
        r.m->seam()._was_active = true;  // the song has been on for a while
        r.m->seam().held = true;
        r.m->seam()._resume_at = 150.0;
        r.m->toggle_hold();
        EXPECT_EQ(asked, std::vector<double>{c.asked});
        const bool yes = std::string(c.answer) == "yes";
        EXPECT_EQ(r.m->held(), !yes);
        // Counted from the answer, not from the press.
        EXPECT_DOUBLE_EQ(r.m->seam()._handoff_until, yes ? 103.0 + c.window : 0.0);
        if (yes) {
            EXPECT_EQ(r.m->seam()._resume_at, 0.0);  // the wait after a singer is skipped
        }
        r.k.fading = yes;
        EXPECT_EQ(r.m->audible_target(), yes ? 60.0 : 0.0);
        const bool logged = lines.lines.join('\n').contains(QStringLiteral("bgm: couldn't stop the karaoke song\n"));
        EXPECT_EQ(logged, std::string(c.answer) == "throw");
    }

    // Pressed while the music fades out for a singer: a hold. Pressed again once silent: Play,
    // which asks to hand over from the song that is still loaded.
    int asks = 0;
    Rig r(nullptr, [&](double) { ++asks; return true; });
    r.k.is_loaded = true;
    r.m->seam()._was_active = true;
    r.m->seam().level = 30.0;
    r.m->toggle_hold();
    EXPECT_TRUE(r.m->held());
    EXPECT_EQ(asks, 0);
    r.m->seam().level = 0.0;
    r.m->toggle_hold();
    EXPECT_FALSE(r.m->held());
    EXPECT_EQ(asks, 1);

    // Volume 0: the music is never audible, so the button always plays.
    Rig z(Json{{"bgm_volume", 0}});
    z.m->seam().held = true;
    z.m->toggle_hold();
    EXPECT_FALSE(z.m->held());
    z.m->toggle_hold();
    EXPECT_FALSE(z.m->held());
}

TEST(BgmCommands, VolumeAutoOptionsAndSeekWithoutAPlayer) {
    struct Vol { double in; int stored; };
    for (const Vol& v : {Vol{150, 100}, Vol{-5, 0}, Vol{59.9, 59}, Vol{40, 40}}) {
        Rig r;
        r.m->set_volume(v.in);
        EXPECT_EQ(r.m->opt()["bgm_volume"], v.stored) << v.in;
    }
    // At its full level the music jumps to the new volume; mid-fade the fade heads for it.
    Rig r;
    r.m->seam().level = 59.5;
    r.m->set_volume(40);
    EXPECT_EQ(r.m->level(), 40.0);
    r.m->seam().level = 20.0;
    r.m->set_volume(80);
    EXPECT_EQ(r.m->level(), 20.0);  // no time passed: the step moved nothing
    r.clock += 0.04;
    r.m->tick();
    EXPECT_NEAR(r.m->level(), 20.0 + 80 * 0.04 / 3.0, 1e-9);
    // Held: not audible, no jump.
    r.m->seam().held = true;
    r.m->seam().level = 80.0;
    r.m->set_volume(30);
    EXPECT_EQ(r.m->level(), 80.0);

    // Auto on ends a hold; off leaves it.
    r.m->set_auto(false);
    EXPECT_EQ(r.m->opt()["bgm_auto"], false);
    EXPECT_TRUE(r.m->held());
    r.m->set_auto(true);
    EXPECT_FALSE(r.m->held());

    // Options are stored as given; shuffle empties the bag.
    r.m->seam()._bag = {song("a.mp3"), song("b.mp3")};
    r.m->set_option(QStringLiteral("bgm_xfade"), "7");
    EXPECT_EQ(r.m->opt()["bgm_xfade"], "7");
    EXPECT_EQ(r.m->seam()._bag.size(), 2);
    r.m->set_option(QStringLiteral("bgm_shuffle"), true);
    EXPECT_TRUE(r.m->seam()._bag.isEmpty());
    r.m->set_option(QStringLiteral("bgm_level"), false);  // no players: only stored
    EXPECT_EQ(r.m->opt()["bgm_level"], false);

    // Seek on a deck without a player: nothing, not even a redraw.
    r.m->seam().decks[0].path = song("a.mp3");
    QSignalSpy changed(r.m.get(), &BackgroundMusic::changed);
    r.m->seek(12.0);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(r.m->decks()[0].pos, 0.0);
}

TEST(BgmCommands, PlayNowAndTakeSongDuringASingerAndBetween) {
    // Play now: not in the playlist does nothing; with a singer on it goes up next.
    Rig r;
    QSignalSpy messages(r.m.get(), &BackgroundMusic::message);
    QSignalSpy changed(r.m.get(), &BackgroundMusic::changed);
    r.m->play_now(song("x.mp3"));
    EXPECT_EQ(changed.count(), 0);
    r.k.is_loaded = true;
    r.m->seam().held = true;
    r.m->seam().bad.insert(song("b.mp3"));
    r.m->seam().cue.insert(song("b.mp3"), 30.0);  // this song's start point stays
    r.m->seam()._cue_prev = BackgroundMusic::CuePrev{};
    r.m->play_now(song("b.mp3"));
    EXPECT_EQ(r.m->seam()._queued, song("b.mp3"));
    EXPECT_TRUE(r.m->seam()._swap_on_resume);
    EXPECT_FALSE(r.m->held());
    EXPECT_FALSE(r.m->bad().contains(song("b.mp3")));
    EXPECT_EQ(r.m->cue().value(song("b.mp3")), 30.0);
    EXPECT_FALSE(r.m->seam()._cue_prev);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages[0][0].toString(), "Plays when the singer finishes: b");
    r.m->play_now(song("a.mp3"));  // another song: the start point of b goes
    EXPECT_TRUE(r.m->cue().isEmpty());

    // Take a song: only existing music files.
    const QString dir = test::make_temp_dir(QStringLiteral("take"));
    auto touch = [&](const char* n) {
        QFile f(dir + '/' + QLatin1String(n));
        f.open(QIODevice::WriteOnly);
        return f.fileName();
    };
    const QString cover = touch("cover.jpg"), fresh = touch("fresh.mp3"), other = touch("other.flac");
    Rig t;
    t.m->seam().decks[0].path = song("b.mp3");
    QSignalSpy said(t.m.get(), &BackgroundMusic::message);
    QSignalSpy redraw(t.m.get(), &BackgroundMusic::changed);
    t.m->take_song(cover, false);
    t.m->take_song(dir + QStringLiteral("/gone.mp3"), false);
    EXPECT_EQ(t.m->tracks().size(), 3);
    EXPECT_EQ(redraw.count(), 0);

    // Between singers: in after the current song, lined up, no message, no step.
    t.m->take_song(fresh, false);
    EXPECT_EQ(t.m->tracks().indexOf(fresh), 2);
    EXPECT_EQ(t.m->seam()._queued, fresh);
    EXPECT_FALSE(t.m->seam()._swap_on_resume);
    EXPECT_EQ(said.count(), 0);
    // Already in the list: not moved.
    t.m->seam().decks[0].path = song("a.mp3");
    t.m->take_song(fresh, false);
    EXPECT_EQ(t.m->tracks().indexOf(fresh), 2);

    // During a singer with a start point set (for another song): it replaces the plan, the
    // start point goes, and the host is told.
    t.k.is_loaded = true;
    t.m->seam().cue.insert(song("c.mp4"), 12.0);
    t.m->take_song(other, false);
    EXPECT_EQ(t.m->seam()._queued, other);
    EXPECT_TRUE(t.m->seam()._swap_on_resume);
    EXPECT_TRUE(t.m->cue().isEmpty());
    ASSERT_EQ(said.count(), 1);
    EXPECT_EQ(said[0][0].toString(), "Plays when the singer finishes: other");
    // During a singer when the paused song is to resume: that plan stands, silently.
    t.m->seam()._swap_on_resume = false;
    t.m->take_song(fresh, false);
    EXPECT_EQ(t.m->seam()._queued, fresh);
    EXPECT_FALSE(t.m->seam()._swap_on_resume);
    EXPECT_EQ(said.count(), 1);
}

TEST(BgmCues, ClampingLogLinesDragsAndClearing) {
    struct Case { double dur; double t; double stored; };
    for (const Case& c : {Case{200, 199, 198}, Case{1.5, 1.0, 0}, Case{0, 500.25, 500.25}, Case{200, -3, 0},
                          Case{200, 125.7, 125.7}}) {
        Rig r;
        if (c.dur > 0) r.m->seam().info.store(song("a.mp3"), std::make_shared<const bgm::AnalysisRecord>(bgm::AnalysisRecord{{}, {}, 0.0, 0.0, c.dur}));
        r.m->set_cue(song("a.mp3"), c.t);
        EXPECT_EQ(r.m->cue_for(song("a.mp3")), std::optional<double>(c.stored)) << c.t;
    }
    struct Msg { double t; const char* text; };
    for (const Msg& c : {Msg{125.7, "Comes in at 2:05 when the singer finishes: b"},
                         Msg{59.99, "Comes in at 0:59 when the singer finishes: b"},
                         Msg{600.0, "Comes in at 10:00 when the singer finishes: b"}})
        EXPECT_EQ(bgm::cue_message(c.t, QStringLiteral("b")), QLatin1String(c.text));

    // No singer: the pick sets the start point only, one log line for a repeated pick.
    BgmLines lines;
    Rig r;
    QSignalSpy messages(r.m.get(), &BackgroundMusic::message);
    r.m->seam().held = true;
    r.m->set_cue(song("b.mp3"), 125.7);
    r.m->set_cue(song("b.mp3"), 125.7);
    EXPECT_EQ(lines.lines, QStringList{"bgm: start point 125.7s picked for b.mp3 (singer on: False)"});
    EXPECT_TRUE(r.m->seam()._queued.isEmpty());
    EXPECT_TRUE(r.m->held());
    EXPECT_EQ(messages.count(), 0);
    EXPECT_FALSE(r.m->cue_for(QString()));
    EXPECT_FALSE(r.m->cue_for(song("a.mp3")));
    r.m->clear_cue();
    lines.lines.clear();
    messages.clear();

    // During a singer: a drag changes the plan at every call, silently; the release says so;
    // clearing puts back what was planned before the first pick.
    r.k.is_loaded = true;
    r.m->seam()._queued = song("a.mp3");
    r.m->seam()._swap_on_resume = false;
    r.m->set_cue(song("b.mp3"), 10.0, true);
    EXPECT_EQ(r.m->seam()._queued, song("b.mp3"));
    EXPECT_TRUE(r.m->seam()._swap_on_resume);
    EXPECT_FALSE(r.m->held());
    r.m->set_cue(song("c.mp4"), 20.0, true);
    EXPECT_EQ(r.m->seam()._queued, song("c.mp4"));
    EXPECT_EQ(r.m->cue().size(), 1);
    EXPECT_TRUE(lines.lines.isEmpty());
    EXPECT_EQ(messages.count(), 0);
    r.m->set_cue(song("c.mp4"), 65.0);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages[0][0].toString(), "Comes in at 1:05 when the singer finishes: c");
    EXPECT_EQ(lines.lines, QStringList{"bgm: start point 65.0s picked for c.mp4 (singer on: True)"});
    r.m->clear_cue();
    EXPECT_EQ(r.m->seam()._queued, song("a.mp3"));
    EXPECT_FALSE(r.m->seam()._swap_on_resume);
    EXPECT_TRUE(r.m->held());
    EXPECT_FALSE(r.m->seam()._cue_prev);
    EXPECT_EQ(messages.last()[0].toString(),
              "Start point cleared: the music picks up where it left off after the singer");
    EXPECT_EQ(lines.lines.last(), "bgm: start point cleared");

    // Nothing to clear: nothing at all.
    QSignalSpy changed(r.m.get(), &BackgroundMusic::changed);
    const int n = int(lines.lines.size());
    r.m->clear_cue();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(lines.lines.size(), n);

    // A song that failed, or one not in the playlist, is not lined up during a singer.
    r.m->seam().bad.insert(song("a.mp3"));
    r.m->seam()._queued.clear();
    r.m->set_cue(song("a.mp3"), 5.0);
    r.m->set_cue(song("zz.mp3"), 5.0);
    EXPECT_TRUE(r.m->seam()._queued.isEmpty());
    EXPECT_EQ(r.m->cue_for(song("zz.mp3")), std::optional<double>(5.0));
    r.k.is_loaded = false;
    r.m->clear_cue();
    EXPECT_EQ(messages.last()[0].toString(), "Start point cleared");
}

TEST(BgmState, TheStatusLineRowByRow) {
    struct Case {
        const char* why;
        std::function<void(Rig&)> set;
        const char* text;
    };
    auto playing = [](Rig& r) {
        r.m->seam().decks[0].path = song("a.mp3");
        r.m->seam().decks[0].pos = 30.0;
        r.m->seam().level = 60.0;
    };
    auto held_at = [&](double pos, double lead) {
        return [=](Rig& r) {
            playing(r);
            r.m->seam().held = true;
            r.m->seam().decks[0].pos = pos;
            if (lead > 0) r.m->seam().info.store(song("a.mp3"), std::make_shared<const bgm::AnalysisRecord>(bgm::AnalysisRecord{{}, {}, lead, 0.0, 0.0}));
        };
    };
    const std::vector<Case> cases = {
        {"scan while playing", [&](Rig& r) { playing(r); r.m->seam().scanning = true; }, "Reading your music folder..."},
        {"empty list, a song on", [&](Rig& r) { playing(r); r.m->seam().tracks.clear(); },
         "Add some songs to the playlist to start"},
        {"held, no song", [](Rig& r) { r.m->seam().held = true; }, "Press Play to start the background music"},
        {"stop under way", [&](Rig& r) { held_at(20.0, 0)(r); r.m->seam()._stop_pending = true; }, "Stopped"},
        {"held at 0.04", held_at(0.04, 0), "Stopped"},
        {"held at 0.06", held_at(0.06, 0), "Paused"},
        {"held at the lead 2.0", held_at(2.0, 2.0), "Stopped"},
        {"held at 2.1 after a lead of 2.0", held_at(2.1, 2.0), "Paused"},
        {"held with a singer on", [&](Rig& r) { held_at(20.0, 0)(r); r.k.is_loaded = true; }, "Paused"},
        {"singer on, silent", [&](Rig& r) { playing(r); r.k.is_loaded = true; r.m->seam().level = 0.0; },
         "Singer on: background music waits"},
        {"singer on, fading", [&](Rig& r) { playing(r); r.k.is_loaded = true; }, "Fading out for the singer"},
        {"the wait, during a crossfade",
         [&](Rig& r) { playing(r); r.m->seam()._resume_at = 100.5; r.m->seam()._xf = std::make_pair(99.0, 5.0); },
         "Song ended: music comes back in a moment"},
        {"crossfade", [&](Rig& r) { playing(r); r.m->seam()._xf = std::make_pair(99.0, 5.0); }, "Crossfading to the next song"},
        {"level 59.4", [&](Rig& r) { playing(r); r.m->seam().level = 59.4; }, "Fading in"},
        {"level 59.5", [&](Rig& r) { playing(r); r.m->seam().level = 59.5; }, "Playing between singers"},
        {"level above the volume", [&](Rig& r) { playing(r); r.m->seam().level = 80.0; }, "Playing between singers"},
    };
    for (const Case& c : cases) {
        Rig r;
        c.set(r);
        EXPECT_EQ(r.m->state_text(), QLatin1String(c.text)) << c.why;
    }
}

TEST(BgmState, ScreenStateFollowsTheDeckShownAndItsBrightness) {
    Rig r;
    auto& d0 = r.m->seam().decks[0];
    auto& d1 = r.m->seam().decks[1];
    d0.path = song("a.mp4");
    d0.pos = 12.5;
    d0.paused = false;
    r.m->seam().level = 60.0;
    auto st = r.m->screen_state();
    ASSERT_TRUE(st);
    EXPECT_EQ(st->path, song("a.mp4"));
    EXPECT_EQ(st->pos, 12.5);
    EXPECT_FALSE(st->paused);
    EXPECT_EQ(st->bright, 1.0);
    EXPECT_EQ(st->deck, 0);
    d0.loading = true;
    EXPECT_TRUE(r.m->screen_state()->paused);
    d0.loading = false;
    r.m->seam().level = 0.0;
    EXPECT_FALSE(r.m->screen_state());
    r.m->seam().level = 30.0;
    r.k.is_loaded = true;  // a singer on: none, even while the video still fades
    EXPECT_FALSE(r.m->screen_state());
    r.k.is_loaded = false;
    r.m->seam().opt["bgm_volume"] = 0;  // the divisor is at least 1
    r.m->seam().level = 1.0;
    EXPECT_EQ(r.m->screen_state()->bright, 1.0);
    r.m->seam().opt["bgm_volume"] = 60;
    r.m->seam().level = 60.0;

    // Crossfades from deck 0 to deck 1: video to video, video to audio, audio to video.
    struct Case { const char* from; const char* to; double f; const char* shown; double bright; };
    for (const Case& c : {Case{"a.mp4", "b.mkv", 0.25, "a.mp4", 0.5}, Case{"a.mp4", "b.mkv", 0.5, "b.mkv", 0.0},
                          Case{"a.mp4", "b.mkv", 0.75, "b.mkv", 0.5}, Case{"a.mp4", "b.mp3", 0.25, "a.mp4", 0.5},
                          Case{"a.mp4", "b.mp3", 0.75, nullptr, 0}, Case{"a.mp3", "b.mkv", 0.25, nullptr, 0},
                          Case{"a.mp3", "b.mkv", 0.75, "b.mkv", 0.5}}) {
        d0.path = song(c.from);
        d1.path = song(c.to);
        r.m->seam().active = 1;
        r.m->seam()._xf = std::make_pair(99.0, 4.0);
        r.m->seam()._xf_f = c.f;
        auto s = r.m->screen_state();
        if (!c.shown) {
            EXPECT_FALSE(s) << c.from << " " << c.f;
            continue;
        }
        ASSERT_TRUE(s) << c.from << " " << c.f;
        EXPECT_EQ(s->path, song(c.shown));
        EXPECT_EQ(s->deck, s->path == d0.path ? 0 : 1);
        EXPECT_DOUBLE_EQ(s->bright, c.bright);
    }
}
}  // namespace VELMORA_UNITY_ID
