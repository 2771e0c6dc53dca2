#pragma once
// The engine with the mpv end of every player's channel served by the test (the players run the
// silent stand-in), on an injected clock, with the mirror lock, hang check and fade ticks left to
// the test (a fade runs, but its timer never ticks by itself): every line the engine sends is seen in order, and a marker closes each look, so
// "nothing sent" can be told apart from "not sent yet".

#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/playback/engine.h"
#include "tests/support/fake_mpv.h"
#include "tests/support/profile.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace velmora::test {

// One player's channel, served by the test; `mark` is the first line not yet looked at.
struct Served {
    mpvplayer::MpvProcess* player = nullptr;
    std::unique_ptr<FakeChannel> ch;
    int mark = 0;
};

class ServedEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        log::setup_logging(config::LOG_DIR());
        use_runtime_dir_in_profile();
        silent = write_silent_mpv(make_temp_dir(QStringLiteral("mpv")));
        ASSERT_FALSE(silent.isEmpty());
        engine = std::make_unique<playback::PlaybackEngine>(silent);
        engine->seam().player_timings.stop_wait_ms = 20;
        engine->set_clock([this] { return clock; });
        // The tests drive the mirror lock, the hang check and the fade steps themselves.
        engine->seam().sync_timer->stop();
        engine->seam().hang_timer->stop();
        engine->seam().fade_timer->setInterval(3600 * 1000);
        dir = make_temp_dir(QStringLiteral("songs"));
    }
    void TearDown() override {
        engine->shutdown();
        engine.reset();
        log::shutdown_logging();
    }

    // The master and the mirrors "preview" and "vid2", each on a channel the test serves.
    void serve_players(bool with_mirrors = true) {
        serve(QStringLiteral("vid1"), engine->create_master(std::nullopt));
        if (with_mirrors)
            for (const QString& name : {QStringLiteral("preview"), QStringLiteral("vid2")})
                serve(name, engine->add_mirror(name, std::nullopt));
        for (auto& [name, s] : players) sent(name);  // the connection's own lines
    }
    void serve(const QString& name, mpvplayer::MpvProcess* p) {
        Served& s = players[name];
        s.player = p;
        s.ch = std::make_unique<FakeChannel>();
        ASSERT_TRUE(s.ch->listen(p->ipc_name()));
        ASSERT_TRUE(s.ch->wait_connected());
        ASSERT_TRUE(wait_until([p] { return p->alive(); }));
    }

    // The commands a player was sent since the last look, in order. A marker command sent now
    // closes the list, so an empty list means nothing was sent.
    std::vector<json::Json> sent(const QString& name) {
        Served& s = players.at(name);
        const json::Json marker = json::Json::array({"marker", ++markers});
        s.player->command(marker);
        std::vector<json::Json> out;
        EXPECT_TRUE(wait_until([&] {
            for (int i = s.mark; i < s.ch->lines().size(); ++i) {
                const json::Json cmd = json::loads(s.ch->lines()[i])["command"];
                if (cmd == marker) {
                    s.mark = i + 1;
                    return true;
                }
                out.push_back(cmd);
            }
            out.clear();
            return false;
        }));
        return out;
    }

    QString file(const QString& name, const QByteArray& data = "not empty") {
        return write_file(dir + QLatin1Char('/') + name, data);
    }

public:
    static json::Json set(const char* prop, const json::Json& value) { return json::Json::array({"set_property", prop, value}); }
    static std::vector<json::Json> load(const QString& path, const json::Json& audio, const char* start, bool pause = false) {
        return {set("audio-files", audio), set("start", start), set("pause", pause),
                json::Json::array({"loadfile", path.toStdString(), "replace"})};
    }

protected:
    QString silent, dir;
    double clock = 100.0;
    int markers = 0;
    std::unique_ptr<playback::PlaybackEngine> engine;
    std::map<QString, Served> players;
};

inline std::vector<json::Json> operator+(std::vector<json::Json> a, const std::vector<json::Json>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace velmora::test
