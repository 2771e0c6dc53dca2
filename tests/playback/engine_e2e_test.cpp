// The engine's players on the real mpv (no picture, no sound: VELMORA_MPV_EXTRA), each behind
// the recording relay, which logs every line in order with its time.

#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/playback/engine.h"
#include "tests/support/fake_mpv.h"
#include "tests/support/media.h"
#include "tests/support/mpv_relay.h"
#include "tests/support/profile.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <memory>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::playback;
using json::Json;
using mpvplayer::MpvProcess;

namespace {

// Waits only bound a loaded machine; they return as soon as their condition holds.
constexpr int LONG_WAIT_MS = 30000;

class EngineE2ETest : public ::testing::Test {
protected:
    void SetUp() override {
        log::setup_logging(config::LOG_DIR());
        test::use_runtime_dir_in_profile();
        tone = test::make_tone(test::make_temp_dir(QStringLiteral("media")) + QStringLiteral("/tone.wav"), 2.0);
        ASSERT_FALSE(tone.isEmpty());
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
    }

    static bool wait_alive(MpvProcess* p) {
        return test::wait_until([p] { return p->alive(); }, LONG_WAIT_MS);
    }

    // The property names the player set, in order, from the relay log.
    static QStringList set_names(const test::RelayLog& log, const QString& player) {
        QStringList out;
        for (const Json& c : log.commands(player, QStringLiteral("set_property")))
            out << QString::fromStdString(c[1].get<std::string>());
        return out;
    }

    QString tone;
    std::unique_ptr<PlaybackEngine> engine;
};

}  // namespace

TEST_F(EngineE2ETest, PlayersCrashReportsSoundEffectsAndShutdownOrder) {
    test::RelayRun run;
    make_engine();
    QSignalSpy errors(engine.get(), &PlaybackEngine::error);
    MpvProcess* master = engine->create_master(std::nullopt);
    MpvProcess* preview = engine->add_mirror(QStringLiteral("preview"), std::nullopt);
    MpvProcess* vid2 = engine->add_mirror(QStringLiteral("vid2"), std::nullopt);
    engine->create_sfx(90);
    for (MpvProcess* p : {master, preview, vid2, engine->sfx()}) ASSERT_TRUE(wait_alive(p)) << p->name().toStdString();
    test::RelayLog log(run.log_path());
    EXPECT_EQ(log.argv(QStringLiteral("vid1")), master->command_line());

    // A sound effect: its volume, then the file by its whole path; a missing file stays here.
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(QFileInfo(tone).path());
    engine->play_sound(QStringLiteral("tone.wav"), 150);
    QDir::setCurrent(cwd);
    engine->play_sound(tone + QStringLiteral(".missing"), 50);
    engine->set_audio_devices(QString(), QString());
    ASSERT_TRUE(test::wait_until([&] {
        log.reload();
        return !log.commands(QStringLiteral("sfx"), QStringLiteral("loadfile")).empty() &&
               set_names(log, QStringLiteral("vid1")).contains(QStringLiteral("audio-device")) &&
               set_names(log, QStringLiteral("sfx")).contains(QStringLiteral("audio-device"));
    }, LONG_WAIT_MS));
    std::vector<Json> sfx_cmds = log.commands(QStringLiteral("sfx"));
    ASSERT_GE(sfx_cmds.size(), 6u);
    sfx_cmds.erase(sfx_cmds.begin(), sfx_cmds.end() - 6);
    EXPECT_EQ(Json(sfx_cmds), Json::array({
                                  Json::array({"set_property", "volume", 100}),
                                  Json::array({"set_property", "audio-files", Json::array()}),
                                  Json::array({"set_property", "start", "none"}),
                                  Json::array({"set_property", "pause", false}),
                                  Json::array({"loadfile", tone.toStdString(), "replace"}),
                                  Json::array({"set_property", "audio-device", "auto"}),
                              }));
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.takeFirst().at(0).toString(), QStringLiteral("Sound file not found: ") + tone + QStringLiteral(".missing"));

    // A killed mirror restarts quietly: its text goes to the log only.
    ASSERT_GT(log.mpv_pid(QStringLiteral("vid2")), 0);
    ::kill(pid_t(log.mpv_pid(QStringLiteral("vid2"))), SIGKILL);
    ASSERT_TRUE(test::wait_until([] {
        return test::read_log().contains(
            QStringLiteral("WARNING [MainThread] velmora.playback: Player 'vid2' restarted after an error"));
    }, LONG_WAIT_MS));
    ASSERT_TRUE(wait_alive(vid2));
    EXPECT_EQ(errors.count(), 0);

    // A killed master tells the host.
    ::kill(pid_t(log.mpv_pid(QStringLiteral("vid1"))), SIGKILL);
    ASSERT_TRUE(test::wait_until([&] { return errors.count() == 1; }, LONG_WAIT_MS));
    EXPECT_EQ(errors.takeFirst().at(0).toString(), QStringLiteral("Player 'vid1' restarted after an error"));
    ASSERT_TRUE(wait_alive(master));

    // Shutdown: the master quits first, then the effects, then the mirrors in the order added.
    engine->shutdown();
    EXPECT_FALSE(engine->seam().sync_timer->isActive());
    log.reload();
    std::vector<std::pair<double, QString>> quits;
    for (const test::RelayRecord& r : log.records())
        if (r.dir == QLatin1String("to_mpv") && r.line.contains("\"quit\"")) quits.emplace_back(r.t, r.player);
    std::sort(quits.begin(), quits.end());
    QStringList order;
    for (const auto& q : quits) order << q.second;
    EXPECT_EQ(order, (QStringList{"vid1", "sfx", "preview", "vid2"}));
    for (MpvProcess* p : {master, preview, vid2, engine->sfx()}) EXPECT_EQ(p->process()->state(), QProcess::NotRunning);
    EXPECT_EQ(errors.count(), 0);
}

TEST_F(EngineE2ETest, ChainAndLiveSettingsOnAPlayingMaster) {
    test::RelayRun run;
    make_engine();
    const QString mpv_log_path = test::make_temp_dir(QStringLiteral("mpvlog")) + QStringLiteral("/vid1.log");
    MpvProcess* master = engine->create_master(std::nullopt, {QStringLiteral("--log-file=") + mpv_log_path});
    ASSERT_TRUE(wait_alive(master));
    test::PlayerRecord rec;
    test::record(*master, rec);
    master->set(QStringLiteral("loop-file"), "inf");
    master->load(tone);
    ASSERT_TRUE(test::wait_until([&] { return rec.last("time-pos").is_number() && rec.last("time-pos").get<double>() > 0.1; }, LONG_WAIT_MS));
    engine->seam().loaded = true;
    test::RelayLog log(run.log_path());

    // Every step: what the master got since the previous step (its "af" settings and its filter
    // commands), once the replies to those commands came back and were handled.
    auto step = [&](const std::function<void()>& change) {
        log.reload();
        const size_t af_before = log.commands(QStringLiteral("vid1"), QStringLiteral("set_property")).size();
        const size_t cmd_before = log.commands(QStringLiteral("vid1"), QStringLiteral("af-command")).size();
        change();
        // A get_property as a fence: its reply comes after those of the commands before it. A
        // refused command makes the engine send a rebuild while handling that reply, which is
        // after the first fence went out: a second fence is ordered behind the rebuild too.
        for (int round = 0; round < 2; ++round) {
            bool fenced = false;
            master->command(Json::array({"get_property", "af"}), [&](const Json&, const Json&) { fenced = true; });
            EXPECT_TRUE(test::wait_until([&] { return fenced; }, LONG_WAIT_MS));
        }
        QCoreApplication::processEvents();
        log.reload();
        std::vector<Json> afs, cmds;
        auto all = log.commands(QStringLiteral("vid1"), QStringLiteral("set_property"));
        for (size_t i = af_before; i < all.size(); ++i)
            if (all[i][1] == "af") afs.push_back(all[i][2]);
        auto all_cmds = log.commands(QStringLiteral("vid1"), QStringLiteral("af-command"));
        cmds.assign(all_cmds.begin() + cmd_before, all_cmds.end());
        return std::make_pair(afs, cmds);
    };
    const QString rb = QStringLiteral("@rb:rubberband=pitch=quality:formant=preserved:pitch-scale=1.000000");

    // Every change of the EQ is one setting of the chain, however many values it moves, and no
    // filter command (mpv 0.35 refuses the targeted one); mpv's log shows it took each.
    auto [afs, cmds] = step([&] { engine->set_eq({{"low", 3}}); });
    ASSERT_EQ(afs.size(), 1u);
    EXPECT_TRUE(QString::fromStdString(afs[0]).startsWith(rb + QStringLiteral(",@eq:lavfi=[bass@low=g=3:")));
    EXPECT_TRUE(cmds.empty());
    // A preset moving three values.
    std::tie(afs, cmds) = step([&] { engine->set_eq({{"low", 4}, {"mid", -2}, {"mid_f", 1200}, {"high", 2}}); });
    ASSERT_EQ(afs.size(), 1u);
    EXPECT_EQ(afs[0], af_chain(0, engine->eq(), QStringLiteral("off")).text.toStdString());
    EXPECT_TRUE(cmds.empty());
    // After a live key change the chain keeps the pitch stage mpv was given, so the shifter runs on.
    std::tie(afs, cmds) = step([&] {
        engine->set_key(1);
        engine->set_eq({{"low", 5}, {"mid", -2}, {"mid_f", 1200}, {"high", 2}});
    });
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0][1], "rb");
    ASSERT_EQ(afs.size(), 1u);
    EXPECT_TRUE(QString::fromStdString(afs[0]).startsWith(rb + QStringLiteral(",@eq:lavfi=[bass@low=g=5:")));
    // mpv's own account (its log, -v): no error, the shifter made once at the start and never
    // again, the EQ stage made anew for each change.
    const auto mpv_log = [&] {
        QFile f(mpv_log_path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    const QString last_graph = QStringLiteral("'bass@low=g=5:");
    ASSERT_TRUE(test::wait_until([&] { return mpv_log().contains(last_graph); }, LONG_WAIT_MS)) << mpv_log().toStdString();
    const QString text = mpv_log();
    EXPECT_FALSE(text.contains(QStringLiteral("][e]["))) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("Setting option 'pitch-scale'")), 1);
    EXPECT_EQ(text.count(QStringLiteral("Setting option 'graph' = 'bass@low=")), 3);

    // Back to flat, then a loudness mode: one setting each (the pitch stage still as mpv runs it).
    std::tie(afs, cmds) = step([&] { engine->set_eq(EQ_FLAT); });
    EXPECT_EQ(afs, std::vector<Json>{rb.toStdString()});
    EXPECT_TRUE(cmds.empty());
    std::tie(afs, cmds) = step([&] { engine->set_loudness(QStringLiteral("level")); });
    EXPECT_EQ(afs, std::vector<Json>{(rb + QStringLiteral(",@loud:lavfi=[apad=whole_dur=0.5,dynaudnorm=f=500:g=31:p=0.9:m=8]")).toStdString()});

    // The song opened again a moment before its end, as a resume after a restart does: mpv builds
    // the leveller anew and it gets less than one frame before the end. mpv plays on round to the
    // start of the tone, and nothing restarts.
    {
        QObject watch;
        int phase = 0;  // 1: the file is open again, 2: a position at its end, 3: one back at its start
        QObject::connect(master, &MpvProcess::file_loaded, &watch, [&] { phase = std::max(phase, 1); });
        QObject::connect(master, &MpvProcess::property_changed, &watch, [&](const QString& name, const Json& v) {
            if (name != QLatin1String("time-pos") || !v.is_number() || phase == 0) return;
            const double t = v.get<double>();
            if (phase == 1 && t >= 1.85) phase = 2;
            if (phase == 2 && t < 1.0) phase = 3;
        });
        master->load(tone, std::nullopt, 1.9);
        ASSERT_TRUE(test::wait_until([&] { return phase == 3; }, LONG_WAIT_MS)) << "phase " << phase;
    }
    log.reload();
    EXPECT_TRUE(log.of(QStringLiteral("vid1"), QStringLiteral("exit")).empty());
    EXPECT_EQ(rec.count(QStringLiteral("crashed")), 0);

    // Key nudges go live and mpv carries them out: no rebuild.
    std::tie(afs, cmds) = step([&] {
        engine->set_key(1);
        engine->set_key(-2);
    });
    EXPECT_EQ(Json(cmds), Json::array({Json::array({"af-command", "rb", "set-pitch", "1.059463"}),
                                       Json::array({"af-command", "rb", "set-pitch", "0.890899"})}));
    EXPECT_TRUE(afs.empty());
    int pitch_replies = 0;
    for (const Json& request : log.requests(QStringLiteral("vid1"), QStringLiteral("af-command"))) {
        if (request["command"][1] != "rb") continue;
        EXPECT_EQ(log.reply(QStringLiteral("vid1"), request["request_id"])["error"], "success");
        ++pitch_replies;
    }
    EXPECT_EQ(pitch_replies, 3);  // these two and the one beside the EQ change

    // The master's settings after a load, in order; the mirrors get none of them.
    log.reload();
    const qsizetype before = set_names(log, QStringLiteral("vid1")).size();
    engine->seam().tempo = 90;
    engine->seam().mode = QStringLiteral("video");
    engine->seam().audio_delay_ms = 250;
    engine->apply_master_settings();
    ASSERT_TRUE(test::wait_until([&] {
        log.reload();
        return set_names(log, QStringLiteral("vid1")).size() >= before + 5;
    }, LONG_WAIT_MS));
    const std::vector<Json> sets = log.commands(QStringLiteral("vid1"), QStringLiteral("set_property"));
    Json last5(std::vector<Json>(sets.end() - 5, sets.end()));
    EXPECT_EQ(last5, Json::array({
                         Json::array({"set_property", "af", (QStringLiteral("@rb:rubberband=pitch=quality:formant=preserved:pitch-scale=0.890899,"
                                                                            "@loud:lavfi=[apad=whole_dur=0.5,dynaudnorm=f=500:g=31:p=0.9:m=8]")).toStdString()}),
                         Json::array({"set_property", "speed", 0.9}),
                         Json::array({"set_property", "volume", 100}),
                         Json::array({"set_property", "mute", false}),
                         Json::array({"set_property", "audio-delay", 0.25}),
                     }));

    // The sync offset by mode: a CD+G song carries it on the renderer, the rest on mpv.
    for (const auto& [mode, delay, offset] : std::vector<std::tuple<const char*, double, double>>{
             {"cdg", 0.0, 0.2}, {"audio", 0.2, 0.0}, {"cdg", 0.0, 0.2}}) {
        engine->seam().mode = QString::fromLatin1(mode);
        engine->set_audio_delay(200);
        EXPECT_DOUBLE_EQ(engine->cdg()->offset, offset) << mode;
        ASSERT_TRUE(test::wait_until([&] {
            log.reload();
            const auto s = log.commands(QStringLiteral("vid1"), QStringLiteral("set_property"));
            return s.back()[1] == "audio-delay" && s.back()[2] == delay;
        }, LONG_WAIT_MS)) << mode;
    }
    // mpv took what it was given.
    std::optional<Json> delay;
    master->command(Json::array({"get_property", "audio-delay"}), [&](const Json&, const Json& d) { delay = d; });
    ASSERT_TRUE(test::wait_until([&] { return delay.has_value(); }, LONG_WAIT_MS));
    EXPECT_DOUBLE_EQ(delay->get<double>(), 0.0);
}

}  // namespace VELMORA_UNITY_ID
