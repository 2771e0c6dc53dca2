// The music-video follower with two real headless players as audience screens, each behind the
// recording relay. The engine's deck is set by hand (a real test video on it) and the passes
// run by hand on a stepped clock, so every command a pass sends can be checked in order.

#include "velmora/base/log.h"
#include "velmora/bgm/screens.h"
#include "velmora/config/paths.h"
#include "tests/support/fake_mpv.h"
#include "tests/support/media.h"
#include "tests/support/mpv_relay.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using bgm::BackgroundMusic;
using bgm::BgmScreens;
using json::Json;
using mpvplayer::MpvProcess;

namespace {

constexpr int LONG_WAIT_MS = 30000;

struct FakeKaraoke : bgm::KaraokeView {
    bool is_loaded = false;
    bool karaoke_loaded() const override { return is_loaded; }
};

struct Host : bgm::BgmvHost {
    explicit Host(MpvProcess* player) : p(player) {}
    MpvProcess* bgmv() const override { return p; }
    MpvProcess* p;
};

Json get(MpvProcess& p, const char* prop) {
    std::optional<Json> reply;
    p.command(Json::array({"get_property", prop}), [&](const Json&, const Json& v) { reply = v; });
    EXPECT_TRUE(test::wait_until([&] { return reply.has_value(); }, LONG_WAIT_MS)) << "no reply about " << prop;
    return reply.value_or(Json("no reply"));
}

}  // namespace

TEST(BgmScreensE2E, FollowsTheMusicVideoLoadPauseDriftSingerAndRecycle) {
    log::setup_logging(config::LOG_DIR());
    test::use_runtime_dir_in_profile();
    const QString video = test::make_video(test::make_temp_dir(QStringLiteral("bgmv")) + "/clip.mp4", 20.0);
    ASSERT_FALSE(video.isEmpty());
    test::RelayRun run;
    test::RelayLog relay(run.log_path());

    const QStringList args{"--aid=no", "--mute=yes", "--audio-exclusive=no", "--keep-open=no"};
    MpvProcess p1(QStringLiteral("bgmv1"), test::relay_program(), args, {QStringLiteral("time-pos")});
    MpvProcess p2(QStringLiteral("bgmv2"), test::relay_program(), args, {QStringLiteral("time-pos")});
    for (MpvProcess* p : {&p1, &p2}) {
        mpvplayer::Timings t;
        t.connect_deadline_s = 30.0;
        p->set_timings(t);
        p->start(std::nullopt);
    }
    ASSERT_TRUE(test::wait_until([&] { return p1.alive() && p2.alive(); }, LONG_WAIT_MS));

    FakeKaraoke k;
    BackgroundMusic m(&k, QStringLiteral("mpv"));
    m.seam().tracks = {video};
    bgm::Deck& d = m.seam().decks[0];
    d.path = video;
    d.pos = 1.0;
    d.paused = false;
    m.seam().level = 30.0;  // half of the volume: the picture at half brightness

    Host h1(&p1), h2(&p2), empty(nullptr);
    double clock = 500.0;
    BgmScreens s(&m, [&] { return QList<bgm::BgmvHost*>{&h1, nullptr, &empty, &h2}; });
    s._t->stop();
    s.set_clock([&] { return clock; });
    QSignalSpy on_changed(&s, &BgmScreens::on_changed);

    // What each player was sent since the last look (replies waited for first).
    std::map<QString, size_t> seen;
    auto sent = [&](MpvProcess& p) {
        get(p, "pause");  // passes the relay after everything sent before it
        relay.reload();
        std::vector<Json> out;
        const auto all = relay.commands(p.name());
        for (size_t i = seen[p.name()]; i < all.size(); ++i)
            if (all[i][0] != "get_property" && all[i][0] != "observe_property") out.push_back(all[i]);
        seen[p.name()] = all.size();
        return out;
    };
    auto set = [](const char* prop, Json v) { return Json::array({"set_property", prop, v}); };
    sent(p1);
    sent(p2);

    // First pass: black, the load at pos + 0.1 as the deck stands, then the music's level.
    s.update();
    EXPECT_TRUE(s.on);
    EXPECT_EQ(on_changed.count(), 1);
    EXPECT_EQ(s._screens.size(), 2);
    for (MpvProcess* p : {&p1, &p2}) {
        EXPECT_EQ(Json(sent(*p)), Json::array({set("brightness", -100), set("audio-files", Json::array()),
                                               set("start", "1.100"), set("pause", false),
                                               Json::array({"loadfile", video.toStdString(), "replace"}),
                                               set("brightness", -50)}))
            << p->name().toStdString();
        ASSERT_TRUE(test::wait_until([&] { return get(*p, "path") == video.toStdString(); }, LONG_WAIT_MS));
        EXPECT_EQ(get(*p, "brightness"), -50);  // mpv takes it without a picture output too
    }
    // The same state again: nothing.
    s.update();
    EXPECT_TRUE(sent(p1).empty());

    // Pause follows the deck, once each way.
    d.paused = true;
    s.update();
    s.update();
    EXPECT_EQ(Json(sent(p1)), Json::array({set("pause", true)}));
    EXPECT_EQ(get(p2, "pause"), true);
    d.paused = false;
    s.update();
    EXPECT_EQ(Json(sent(p1)), Json::array({set("pause", false)}));

    // Drift: none within 1.5 s of the load, none at 0.35 s, a seek 0.05 s ahead beyond it.
    auto pass_at = [&](double since_load, double tpos, double pos) {
        for (auto& r : s._screens) r.tpos = tpos;
        clock = s._screens[&p1].loaded_at + since_load;
        d.pos = pos;
        s.update();
        return sent(p1);
    };
    EXPECT_TRUE(pass_at(1.5, 10.0, 12.0).empty());
    EXPECT_TRUE(pass_at(1.6, 10.0, 10.35).empty());
    EXPECT_EQ(Json(pass_at(1.6, 10.0, 10.5)), Json::array({Json::array({"seek", 10.55, "absolute"})}));
    EXPECT_TRUE(pass_at(1.0, 10.0, 12.0).empty());  // the seek counts as a load for the wait

    // The level back up: one brightness step.
    m.seam().level = 60.0;
    s.update();
    EXPECT_EQ(Json(sent(p1)), Json::array({set("brightness", 0)}));
    EXPECT_EQ(get(p2, "brightness"), 0);

    // Nine more loads on the record: no recycle while a video shows.
    for (auto& r : s._screens) r.loads = 10;
    s.update();

    // A singer's song starts: one stop each, `on` off once, then the due recycle.
    QStringList lines;
    const int sink = log::add_sink([&](const log::Record& r) {
        if (r.logger == QLatin1String("velmora.bgm_screens")) lines << r.text;
    });
    QSignalSpy ready1(&p1, &MpvProcess::ready);
    k.is_loaded = true;
    s.update();
    s.update();
    log::remove_sink(sink);
    EXPECT_FALSE(s.on);
    EXPECT_EQ(on_changed.count(), 2);
    EXPECT_EQ(lines, QStringList({"bgm: refreshing a screen's video player", "bgm: refreshing a screen's video player"}));
    for (auto& r : s._screens) {
        EXPECT_EQ(r.loads, 0);
        EXPECT_FALSE(r.path);
    }
    for (MpvProcess* p : {&p1, &p2}) {
        EXPECT_TRUE(test::wait_until([&] {
            relay.reload();
            return !relay.commands(p->name(), QStringLiteral("stop")).empty();
        }, LONG_WAIT_MS));
        EXPECT_EQ(relay.commands(p->name(), QStringLiteral("stop")).size(), 1u);
    }

    // The fresh process reports ready: the next pass with a state loads the file again.
    ASSERT_TRUE(test::wait_until([&] { return ready1.count() > 0 && p1.alive(); }, LONG_WAIT_MS));
    k.is_loaded = false;
    d.pos = 3.0;
    s.update();
    EXPECT_TRUE(s.on);
    EXPECT_EQ(on_changed.count(), 3);
    EXPECT_EQ(s._screens[&p1].loads, 1);
    ASSERT_TRUE(test::wait_until([&] { return get(p1, "path") == video.toStdString(); }, LONG_WAIT_MS));
    EXPECT_TRUE(test::wait_until([&] {
        const Json t = get(p1, "time-pos");
        return t.is_number() && t.get<double>() >= 3.0;
    }, LONG_WAIT_MS));

    s.shutdown();
    p1.stop();
    p2.stop();
    log::shutdown_logging();
}
}  // namespace VELMORA_UNITY_ID
