// The engine against stand-ins: a player process that never answers (for the option lists and
// the remembered properties), and the mpv end of the master's channel served by the test (for
// replies real mpv never gives, and for the stall watch's seek on an injected clock).

#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/playback/engine.h"
#include "tests/support/fake_mpv.h"
#include "tests/support/profile.h"

#include <QDir>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::playback;
using json::Json;
using mpvplayer::MpvProcess;

namespace {

// The commands among a channel's lines whose first word is name, in order, with their ids.
std::vector<Json> sent(const test::FakeChannel& ch, const std::string& name) {
    std::vector<Json> out;
    for (const QByteArray& line : ch.lines()) {
        Json j = json::loads(line);
        if (j["command"][0] == name) out.push_back(j);
    }
    return out;
}

// The values a property was set to over the channel, in order.
std::vector<Json> set_values(const test::FakeChannel& ch, const std::string& prop) {
    std::vector<Json> out;
    for (const Json& j : sent(ch, "set_property"))
        if (j["command"][1] == prop) out.push_back(j["command"][2]);
    return out;
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        log::setup_logging(config::LOG_DIR());
        test::use_runtime_dir_in_profile();
        silent = test::write_silent_mpv(test::make_temp_dir(QStringLiteral("mpv")));
        ASSERT_FALSE(silent.isEmpty());
        engine = std::make_unique<PlaybackEngine>(silent);
        // Stand-ins never quit by themselves: stop them without the program's long wait.
        engine->seam().player_timings.stop_wait_ms = 20;
        engine->set_clock([this] { return clock; });
    }
    void TearDown() override {
        engine->shutdown();
        engine.reset();
        log::shutdown_logging();
    }

    // Serves the master's channel; the master connects and sends its start lines. Returns once
    // the test holds all of them: the master writes them before it counts as alive, but they
    // reach the test's end only as the event loop reads them, so a line the master writes next
    // is waited for (lines come in order).
    std::unique_ptr<test::FakeChannel> serve_master() {
        auto ch = std::make_unique<test::FakeChannel>();
        EXPECT_TRUE(ch->listen(engine->master()->ipc_name()));
        EXPECT_TRUE(ch->wait_connected());
        EXPECT_TRUE(test::wait_until([&] { return engine->master()->alive(); }));
        engine->master()->command(Json::array({"ping"}));
        EXPECT_TRUE(test::wait_until([&] { return sent(*ch, "ping").size() == 1; }));
        return ch;
    }

    // Answers the request of a line with a reply holding the given fields.
    static void reply(test::FakeChannel& ch, const Json& request, Json fields) {
        fields["request_id"] = request["request_id"];
        ch.send(QByteArray::fromStdString(json::dumps(fields) + "\n"));
    }

    // Returns once the master has read everything the test sent before, and the test has every
    // line the master wrote before: a request answered after that, then one more line.
    void round_trip(test::FakeChannel& ch) {
        const size_t before = sent(ch, "ping").size();
        bool answered = false;
        engine->master()->command(Json::array({"ping"}), [&](const Json&, const Json&) { answered = true; });
        ASSERT_TRUE(test::wait_until([&] { return sent(ch, "ping").size() == before + 1; }));
        reply(ch, sent(ch, "ping").back(), {{"error", "success"}});
        ASSERT_TRUE(test::wait_until([&] { return answered; }));
        engine->master()->command(Json::array({"ping"}));
        ASSERT_TRUE(test::wait_until([&] { return sent(ch, "ping").size() == before + 2; }));
    }

    QString silent;
    double clock = 100.0;
    std::unique_ptr<PlaybackEngine> engine;
};

}  // namespace

TEST_F(EngineTest, NewEngineHoldsNoPlayersAndItsDefaults) {
    EXPECT_EQ(engine->master(), nullptr);
    EXPECT_EQ(engine->sfx(), nullptr);
    EXPECT_FALSE(engine->media().has_value());
    EXPECT_TRUE(engine->mirrors().empty());
    EXPECT_TRUE(engine->mirror_time().isEmpty());
    EXPECT_EQ(engine->mode(), "none");
    EXPECT_EQ(engine->hwdec(), "auto-safe");
    EXPECT_EQ(engine->tempo(), 100);
    EXPECT_EQ(engine->volume(), 100);
    EXPECT_EQ(engine->audio_device(), "auto");
    EXPECT_EQ(engine->sfx_device(), "auto");
    EXPECT_EQ(engine->audio_buffer(), 0.5);
    EXPECT_EQ(engine->loudness(), "off");
    EXPECT_EQ(engine->eq(), EQ_FLAT);
    engine->seam().eq["low"] = 4;
    EXPECT_EQ(EQ_FLAT["low"], 0);
    EXPECT_FALSE(engine->fade_running());
    EXPECT_TRUE(engine->seam().sync_timer->isActive());
    EXPECT_TRUE(engine->seam().hang_timer->isActive());
    ASSERT_NE(engine->cdg(), nullptr);
    EXPECT_EQ(engine->cdg()->parent(), nullptr);
}

TEST_F(EngineTest, OptionListsOfTheThreeKindsOfPlayer) {
    const QStringList fixed = mpvplayer::FIXED_OPTIONS();
    // The player's own options follow the fixed options, the channel and the window options,
    // and come before VELMORA_MPV_EXTRA's words.
    auto own = [&](MpvProcess* p, int window_words) {
        const QStringList extra = mpvplayer::extra_words(qEnvironmentVariable("VELMORA_MPV_EXTRA"));
        const QStringList all = p->command_line();
        return all.mid(fixed.size() + 1 + window_words, all.size() - fixed.size() - 1 - window_words - extra.size());
    };
    const QString rb = QStringLiteral("--af=@rb:rubberband=pitch=quality:formant=preserved:pitch-scale=1.000000");
    const QStringList master_base{QStringLiteral("--hwdec=auto-safe"), rb, QStringLiteral("--audio-pitch-correction=yes"),
                                  QStringLiteral("--video-sync=audio"), QStringLiteral("--audio-device=auto"),
                                  QStringLiteral("--audio-exclusive=no"), QStringLiteral("--audio-fallback-to-null=yes")};
    struct Case {
        double buffer;
        QStringList extra;
        QString buffer_text;
    };
    const std::vector<Case> cases = {
        {0.5, {}, QStringLiteral("0.50")},
        {0.25, {QStringLiteral("--a=1"), QStringLiteral("--b=2")}, QStringLiteral("0.25")},
        {1.0, {}, QStringLiteral("1.00")},
    };
    QPointer<QProcess> earlier;
    for (const Case& c : cases) {
        engine->seam().audio_buffer = c.buffer;
        MpvProcess* m = engine->create_master(42, c.extra);
        EXPECT_EQ(engine->master(), m);
        EXPECT_EQ(m->name(), "vid1");
        EXPECT_TRUE(m->watch_log);
        EXPECT_EQ(m->command_line().mid(fixed.size() + 1, 3),
                  (QStringList{"--wid=42", "--force-window=yes", mpvplayer::EMBED_VO()}));
        EXPECT_EQ(own(m, 3), master_base + QStringList{"--audio-buffer=" + c.buffer_text} + c.extra);
        // A second master replaces the first, whose process is let go without a wait and
        // ends, not orphaned.
        if (earlier) {
            EXPECT_TRUE(test::wait_until([&] { return earlier.isNull(); }));
        }
        earlier = m->process();
    }

    engine->seam().hwdec = QStringLiteral("no");
    MpvProcess* preview = engine->add_mirror(QStringLiteral("preview"), 7);
    EXPECT_EQ(preview->name(), "preview");
    EXPECT_FALSE(preview->watch_log);
    EXPECT_EQ(own(preview, 3), (QStringList{"--hwdec=no", "--aid=no", "--mute=yes"}));
    MpvProcess* vid2 = engine->add_mirror(QStringLiteral("vid2"), 8, {QStringLiteral("--x=y")});
    EXPECT_EQ(own(vid2, 3), (QStringList{"--hwdec=no", "--aid=no", "--mute=yes", "--x=y"}));

    engine->seam().sfx_device = QStringLiteral("alsa/front");
    engine->create_sfx(90);
    EXPECT_EQ(engine->sfx()->name(), "sfx");
    EXPECT_FALSE(engine->sfx()->wid().has_value());
    EXPECT_EQ(own(engine->sfx(), 0),
              (QStringList{"--vid=no", "--force-window=no", "--volume=90", "--audio-device=alsa/front", "--audio-exclusive=no"}));
    QPointer<QProcess> first_sfx = engine->sfx()->process();
    engine->create_sfx(10);
    EXPECT_TRUE(test::wait_until([&] { return first_sfx.isNull(); }));
}

TEST_F(EngineTest, MirrorsAreKeptByNameInOrderAndRemovedOnce) {
    MpvProcess* a = engine->add_mirror(QStringLiteral("preview"), std::nullopt);
    MpvProcess* b = engine->add_mirror(QStringLiteral("vid2"), std::nullopt);
    MpvProcess* c = engine->add_mirror(QStringLiteral("vid3"), std::nullopt);
    engine->seam().mirror_time.insert(QStringLiteral("preview"), 3.0);
    engine->remove_mirror(QStringLiteral("nobody"));
    EXPECT_EQ(engine->mirrors().size(), 3u);

    QPointer<QProcess> a_process = a->process();
    engine->remove_mirror(QStringLiteral("preview"));
    EXPECT_EQ(a->process(), nullptr);  // let go of, not waited for
    EXPECT_FALSE(engine->mirror_time().contains(QStringLiteral("preview")));
    engine->remove_mirror(QStringLiteral("preview"));
    EXPECT_EQ(engine->mirror(QStringLiteral("preview")), nullptr);

    // A name present again replaces its player: the old one ends, the new one comes last.
    QPointer<QProcess> b_process = b->process();
    MpvProcess* b2 = engine->add_mirror(QStringLiteral("vid2"), std::nullopt);
    EXPECT_EQ(b->process(), nullptr);
    EXPECT_TRUE(test::wait_until([&] { return a_process.isNull() && b_process.isNull(); }));
    ASSERT_EQ(engine->mirrors().size(), 2u);
    EXPECT_EQ(engine->mirrors()[0], std::make_pair(QStringLiteral("vid3"), c));
    EXPECT_EQ(engine->mirrors()[1], std::make_pair(QStringLiteral("vid2"), b2));

    // Each mirror's reports arrive under its own name.
    test::FakeChannel ch;
    ASSERT_TRUE(ch.listen(c->ipc_name()));
    ASSERT_TRUE(ch.wait_connected());
    ch.send(R"({"event": "property-change", "id": 1, "name": "time-pos", "data": 12.5})" "\n");
    ASSERT_TRUE(test::wait_until([&] { return engine->mirror_time().contains(QStringLiteral("vid3")); }));
    EXPECT_EQ(engine->mirror_time().value(QStringLiteral("vid3")), 12.5);
    EXPECT_EQ(engine->mirror_time().size(), 1);
}

TEST_F(EngineTest, LiveSettingsReachTheRightPlaceWithOrWithoutMaster) {
    engine->add_mirror(QStringLiteral("preview"), std::nullopt);
    engine->seam().time_pos = 30.0;
    QSignalSpy changed(engine.get(), &PlaybackEngine::state_changed);

    // Before the master exists: the mirrors and the CD+G clock follow the tempo.
    engine->set_tempo(95);
    EXPECT_EQ(engine->mirror(QStringLiteral("preview"))->sticky()["speed"], 0.95);
    clock += 2.0;
    EXPECT_DOUBLE_EQ(engine->cdg()->now(), 30.0);  // nothing loaded: the clock stands
    engine->set_volume(42.9);
    engine->set_muted(true);
    engine->set_muted(true);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(engine->volume(), 42);
    EXPECT_TRUE(engine->muted());

    MpvProcess* m = engine->create_master(std::nullopt);
    const Json& sticky = m->sticky();
    engine->seam().loaded = true;
    struct Tempo {
        double in;
        int tempo;
        double speed;
    };
    for (const Tempo& t : {Tempo{87.9, 87, 0.87}, Tempo{100, 100, 1.0}, Tempo{95, 95, 0.95}}) {
        engine->set_tempo(t.in);
        EXPECT_EQ(engine->tempo(), t.tempo);
        EXPECT_EQ(sticky["speed"], t.speed);
        EXPECT_EQ(engine->mirror(QStringLiteral("preview"))->sticky()["speed"], t.speed);
    }
    const double at = engine->cdg()->now();
    clock += 2.0;
    EXPECT_NEAR(engine->cdg()->now() - at, 1.9, 1e-9);  // playing at 0.95
    engine->seam().paused = true;
    engine->set_tempo(95);
    clock += 2.0;
    EXPECT_DOUBLE_EQ(engine->cdg()->now(), 30.0);

    for (const auto& [in, want] : std::vector<std::pair<double, int>>{{150, 100}, {-5, 0}, {42.9, 42}}) {
        engine->set_volume(in);
        EXPECT_EQ(engine->volume(), want);
        EXPECT_EQ(sticky["volume"], want);
    }
    // During a fade the value waits for the fade's end.
    engine->seam().fade_timer->start(60000);
    engine->set_volume(80);
    EXPECT_EQ(engine->volume(), 80);
    EXPECT_EQ(sticky["volume"], 42);
    engine->seam().fade_timer->stop();

    engine->set_muted(false);
    EXPECT_EQ(sticky["mute"], false);

    struct Sync {
        const char* mode;
        double ms;
        double offset;
        double delay;
    };
    const std::vector<Sync> syncs = {
        {"cdg", 250, 0.25, 0.0},   {"video", 250, 0.0, 0.25}, {"audio", -120, 0.0, -0.12},
        {"none", 33.7, 0.0, 0.033}, {"cdg", -120, -0.12, 0.0},
    };
    for (const Sync& s : syncs) {
        engine->seam().mode = QString::fromLatin1(s.mode);
        engine->set_audio_delay(s.ms);
        EXPECT_EQ(engine->audio_delay_ms(), int(std::trunc(s.ms)));
        EXPECT_DOUBLE_EQ(engine->cdg()->offset, s.offset) << s.mode << " " << s.ms;
        EXPECT_DOUBLE_EQ(sticky["audio-delay"].get<double>(), s.delay) << s.mode << " " << s.ms;
    }
    EXPECT_THROW(engine->set_tempo(std::nan("")), ValueError);
    EXPECT_EQ(engine->tempo(), 95);
}

TEST_F(EngineTest, ChainChangesAndRepliesRealMpvNeverGives) {
    engine->create_master(std::nullopt);
    auto ch = serve_master();

    // Nothing loaded: values stored, nothing sent; a value that is no number changes nothing.
    const qsizetype start = ch->lines().size();
    engine->set_eq({{"low", 3}});
    engine->set_loudness(QStringLiteral("tame"));
    engine->set_key(2.7);
    EXPECT_EQ(engine->key(), 2);
    engine->set_key(-2.7);
    EXPECT_EQ(engine->key(), -2);
    EXPECT_EQ(engine->loudness(), "tame");
    EXPECT_THROW(engine->set_eq({{"low", "loud"}}), ValueError);
    EXPECT_EQ(engine->eq()["low"], 3);
    engine->set_loudness(QStringLiteral("loud"));
    EXPECT_EQ(engine->loudness(), "off");
    engine->set_key(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(ch->lines().size(), start);

    // Loaded: each change of the EQ that alters the sound is one setting of the chain, however
    // many values it moves (a preset), and no filter command; an unchanged EQ, or a frequency
    // under flat gains, sends nothing.
    engine->seam().loaded = true;
    const std::string rb0 = pitch_stage(0).toStdString();
    struct Change {
        Json eq;
        size_t sets;  // settings of "af" it sends (0 or 1)
    };
    const std::vector<Change> changes = {
        {EQ_FLAT, 1},
        {{{"mid_f", 500}}, 0},
        {{{"low", 4}}, 1},
        {{{"low", 4}}, 0},
        {{{"low", 4}, {"mid", -3}, {"mid_f", 2000}, {"high", 1}}, 1},
        {{{"low", 5}, {"mid", -2}, {"mid_f", 800}, {"high", 2}}, 1},
        {EQ_FLAT, 1},
        {{{"mid_f", 700}}, 0},
        {{{"low", 3}}, 1},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(json::dumps(c.eq));
        const size_t af_before = set_values(*ch, "af").size();
        const size_t cmds_before = sent(*ch, "af-command").size();
        engine->set_eq(c.eq);
        round_trip(*ch);  // every line the change sends has come
        EXPECT_EQ(sent(*ch, "af-command").size(), cmds_before);
        ASSERT_EQ(set_values(*ch, "af").size(), af_before + c.sets);
        if (c.sets) {
            EXPECT_EQ(set_values(*ch, "af").back(), af_chain(0, c.eq, QStringLiteral("off")).text.toStdString());
        }
    }

    // The key goes live; an EQ change after it keeps the pitch stage as the player was given it,
    // so mpv leaves the shifter (moved to the new key) running and makes only the EQ stage anew.
    engine->master_chain();  // the player holds the chain at key 0
    engine->set_key(1);
    ASSERT_TRUE(test::wait_until([&] { return !sent(*ch, "af-command").empty(); }));
    Json key_cmd = sent(*ch, "af-command").back();
    EXPECT_EQ(key_cmd["command"], Json::array({"af-command", "rb", "set-pitch", "1.059463"}));
    reply(*ch, key_cmd, {{"error", "success"}});
    round_trip(*ch);
    size_t af_before = set_values(*ch, "af").size();
    engine->set_eq({{"low", 6}});
    engine->set_loudness(QStringLiteral("level"));
    round_trip(*ch);
    ASSERT_EQ(set_values(*ch, "af").size(), af_before + 2);
    const std::string kept = set_values(*ch, "af")[af_before].get<std::string>();
    EXPECT_EQ(kept.substr(0, rb0.size() + 1), rb0 + ",") << kept;
    EXPECT_NE(kept.find("bass@low=g=6:"), std::string::npos) << kept;
    EXPECT_EQ(set_values(*ch, "af").back().get<std::string>().substr(0, rb0.size() + 1), rb0 + ",");

    // What comes back for a key command decides whether the chain is set again, whole, at the
    // new key.
    struct Reply {
        Json fields;
        size_t rebuilds;
    };
    const std::vector<Reply> replies = {
        {{{"error", "success"}}, 0},
        {Json::object(), 0},
        {{{"error", nullptr}}, 0},
        {{{"error", ""}}, 0},
        {{{"error", "property unavailable"}}, 1},
    };
    int k = 2;
    for (const Reply& r : replies) {
        SCOPED_TRACE(json::dumps(r.fields));
        af_before = set_values(*ch, "af").size();
        const size_t cmds_before = sent(*ch, "af-command").size();
        engine->set_key(k);
        ASSERT_TRUE(test::wait_until([&] { return sent(*ch, "af-command").size() == cmds_before + 1; }));
        key_cmd = sent(*ch, "af-command").back();
        EXPECT_EQ(key_cmd["command"][1], "rb");
        reply(*ch, key_cmd, r.fields);
        if (r.rebuilds) {
            ASSERT_TRUE(test::wait_until([&] { return set_values(*ch, "af").size() > af_before; }));
            EXPECT_EQ(set_values(*ch, "af").back(), af_chain(k, engine->eq(), QStringLiteral("level")).text.toStdString());
        } else {
            round_trip(*ch);  // a rebuild would have come before
        }
        EXPECT_EQ(set_values(*ch, "af").size(), af_before + r.rebuilds);
        ++k;
    }
}

TEST_F(EngineTest, StallWatchOnTheEnginesClock) {
    engine->create_master(std::nullopt);
    auto ch = serve_master();
    engine->seam().loaded = true;
    engine->seam().mode = QStringLiteral("cdg");
    engine->seam().audio_delay_ms = 200;
    auto report = [&](double t, double at) {
        clock = at;
        engine->watch_stall(t);
        engine->seam().time_pos = t;
    };
    auto seeks = [&] {
        QCoreApplication::processEvents();
        return sent(*ch, "seek");
    };

    // The worked example: a 2.0 s gap with 0.2 s of progress; the re-sync comes with the first
    // report a second later, to the position that report gives.
    report(100.0, 500.0);
    report(100.2, 502.0);
    EXPECT_EQ(engine->seam().resync_at, 503.0);
    report(100.9, 502.7);
    EXPECT_TRUE(seeks().empty());
    engine->cdg()->offset = 0.0;
    report(101.25, 503.05);
    ASSERT_TRUE(test::wait_until([&] { return seeks().size() == 1; }));
    EXPECT_EQ(seeks()[0]["command"], Json::array({"seek", 101.25, "absolute+exact"}));
    EXPECT_EQ(engine->cdg()->offset, 0.2);  // the sync offset applied again
    EXPECT_EQ(engine->seam().resync_at, 0.0);
    QString log = test::read_log();
    EXPECT_EQ(log.count(QStringLiteral("WARNING [MainThread] velmora.playback: Song stalled for 2.0 s at 100.2 s - will re-sync the lyrics")), 1);
    EXPECT_EQ(log.count(QStringLiteral("INFO [MainThread] velmora.playback: Re-synced lyrics after the stall")), 1);

    // No stall: enough progress, a gap of exactly 1.5 s, or half speed with 0.6 s in 2.0 s.
    struct Quiet {
        int tempo;
        double progress;
        double gap;
    };
    for (const Quiet& q : {Quiet{100, 1.2, 2.0}, Quiet{100, 0.0, 1.5}, Quiet{50, 0.6, 2.0}}) {
        engine->seam().tempo = q.tempo;
        engine->seam().tp_seen.reset();  // as a song start does
        report(200.0, 600.0);
        report(200.0 + q.progress, 600.0 + q.gap);
        EXPECT_EQ(engine->seam().resync_at, 0.0) << q.tempo << " " << q.progress << " " << q.gap;
    }
    engine->seam().tempo = 100;

    // Due at a position of 1.0 s or less: dropped without a seek.
    engine->seam().tp_seen.reset();
    report(0.2, 700.0);
    report(0.3, 702.0);
    ASSERT_EQ(engine->seam().resync_at, 703.0);
    report(1.0, 703.0);
    EXPECT_EQ(engine->seam().resync_at, 0.0);
    EXPECT_EQ(seeks().size(), 1u);

    // Pending across a pause: the first report after the resume only records the position,
    // the second one re-syncs.
    engine->seam().tp_seen.reset();
    report(50.0, 800.0);
    report(50.1, 802.0);
    ASSERT_EQ(engine->seam().resync_at, 803.0);
    engine->seam().paused = true;
    engine->seam().tp_seen.reset();
    report(50.1, 804.0);
    engine->seam().paused = false;
    engine->seam().tp_seen.reset();
    report(50.1, 805.0);
    EXPECT_EQ(engine->seam().resync_at, 803.0);
    report(50.3, 805.2);
    ASSERT_TRUE(test::wait_until([&] { return seeks().size() == 2; }));
    EXPECT_EQ(seeks()[1]["command"], Json::array({"seek", 50.3, "absolute+exact"}));
    EXPECT_EQ(test::read_log().count(QStringLiteral("Re-synced lyrics after the stall")), 2);
}

TEST_F(EngineTest, SoundEffectsAndDevices) {
    QSignalSpy errors(engine.get(), &PlaybackEngine::error);
    const QString dir = test::make_temp_dir(QStringLiteral("sounds"));
    const QString horn = test::write_file(dir + QStringLiteral("/horn.wav"), "RIFF");
    engine->play_sound(horn, 50);  // no player: nothing at all
    engine->stop_sound();
    engine->set_audio_devices(QString(), QStringLiteral("alsa"));
    EXPECT_EQ(engine->audio_device(), "auto");
    EXPECT_EQ(engine->sfx_device(), "alsa");
    EXPECT_EQ(errors.count(), 0);

    engine->create_master(std::nullopt);
    engine->create_sfx(90);
    test::FakeChannel ch;
    ASSERT_TRUE(ch.listen(engine->sfx()->ipc_name()));
    ASSERT_TRUE(ch.wait_connected());
    ASSERT_TRUE(test::wait_until([&] { return engine->sfx()->alive(); }));

    for (const QString& bad : {dir + QStringLiteral("/missing.wav"), dir}) {
        engine->play_sound(bad, 50);
        ASSERT_EQ(errors.count(), 1);
        EXPECT_EQ(errors.takeFirst().at(0).toString(), QStringLiteral("Sound file not found: ") + bad);
    }
    // A relative path reaches mpv whole; volumes are cut and held to 0..100.
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(dir);
    engine->play_sound(QStringLiteral("horn.wav"), 150);
    engine->play_sound(horn, -5.5);
    QDir::setCurrent(cwd);
    engine->stop_sound();
    engine->set_audio_devices(QString(), QString());
    ASSERT_TRUE(test::wait_until([&] { return !sent(ch, "stop").empty() && !set_values(ch, "audio-device").empty(); }));
    EXPECT_EQ(set_values(ch, "volume"), (std::vector<Json>{100, 0}));
    const std::vector<Json> loads = sent(ch, "loadfile");
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[0]["command"], Json::array({"loadfile", horn.toStdString(), "replace"}));
    EXPECT_EQ(set_values(ch, "audio-device"), std::vector<Json>{"auto"});
    EXPECT_EQ(engine->master()->sticky()["audio-device"], "auto");
    EXPECT_EQ(engine->sfx_device(), "auto");
    EXPECT_EQ(errors.count(), 0);
}
}  // namespace VELMORA_UNITY_ID
