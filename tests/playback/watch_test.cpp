// The mirror lock and the hang check, driven tick by tick on the engine's injected clock.

#include "tests/playback/served_engine.h"
#include "tests/support/song_files.h"

#include <QSignalSpy>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::playback;
using json::Json;

namespace {

using WatchTest = test::ServedEngineTest;
using test::operator+;

}  // namespace

// Each row plays a file, feeds in positions as if the players had reported them, and checks which
// commands sync_mirrors() then sends. vid2 is kept level with the master, so it shows that a
// mirror in place is left alone while preview is corrected.
TEST_F(WatchTest, MirrorsAreHeldToTheMastersPosition) {
    serve_players();
    const QString video = file(QStringLiteral("v.mp4"));
    const QString cdg = file(QStringLiteral("k.cdg"), test::cdg_bytes());
    file(QStringLiteral("k.mp3"));
    const QString audio = file(QStringLiteral("a.mp3"));

    struct Lock {
        const char* what;
        QString path;
        bool pause;
        double master, preview;
        std::optional<double> seek_to;  // for "preview"; none: nothing sent
    };
    // A seek aims 0.04 s past the master: 10.0 gives 10.04 and 0.51 gives 0.55, whether the mirror
    // was behind or ahead. In doubles 1.15 - 1.0 comes out a hair under 0.15, so that row stays
    // within the limit; other numbers with the same gap could land above it.
    const std::vector<Lock> rows = {
        {"drifted", video, false, 10.0, 9.8, 10.04},
        {"ahead", video, false, 10.0, 10.5, 10.04},
        {"within 0.15", video, false, 1.15, 1.0, std::nullopt},
        {"at 0.5 the lock rests", video, false, 0.5, 3.0, std::nullopt},
        {"at 0.51 it works", video, false, 0.51, 3.0, 0.55},
        {"paused", video, true, 10.0, 9.0, std::nullopt},
        {"CD+G", cdg, false, 10.0, 9.0, std::nullopt},
        {"audio only", audio, false, 10.0, 9.0, std::nullopt},
    };
    for (const Lock& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_TRUE(engine->play_file(r.path));
        if (r.pause) engine->set_paused(true);
        engine->on_master_prop(QStringLiteral("time-pos"), r.master);
        engine->player().on_mirror_prop(QStringLiteral("preview"), QStringLiteral("time-pos"), r.preview);
        engine->player().on_mirror_prop(QStringLiteral("vid2"), QStringLiteral("time-pos"), r.master);
        // Called only to use up the load and pause commands, so that the checks below see nothing
        // but what sync_mirrors() sends.
        for (auto& [name, s] : players) sent(name);
        engine->sync_mirrors();
        engine->sync_mirrors();  // once sent, a mirror counts as there until it reports again
        const Json want = r.seek_to ? Json::array({Json::array({"seek", *r.seek_to, "absolute+exact"})}) : Json::array();
        const std::vector<Json> got = sent(QStringLiteral("preview"));
        // The count covers both calls, so a seek repeated by the second would make it 2. It is an
        // ASSERT because got[0] is read next.
        ASSERT_EQ(got.size(), want.size());
        if (r.seek_to) {
            EXPECT_DOUBLE_EQ(got[0][1].get<double>(), *r.seek_to);
            EXPECT_EQ(got[0][2], "absolute+exact");
            // The master's 10.0 is recorded, not the 10.04 of the seek, which leaves the second
            // call no gap to correct.
            EXPECT_EQ(engine->mirror_time().value(QStringLiteral("preview")), r.master);
        }
        EXPECT_TRUE(sent(QStringLiteral("vid2")).empty());
        EXPECT_TRUE(sent(QStringLiteral("vid1")).empty());
        engine->stop();
    }

    // A mirror that starts anew gets the tempo and the video at the master's position, paused
    // as the song is; with no video song it gets nothing.
    ASSERT_TRUE(engine->play_file(video, 0, 90));
    engine->on_master_prop(QStringLiteral("time-pos"), 33.0);
    engine->set_paused(true);
    for (auto& [name, s] : players) sent(name);
    engine->on_mirror_ready(QStringLiteral("vid2"));
    engine->on_mirror_ready(QStringLiteral("nobody"));
    // Speed 0.9 comes from the 90 given to play_file, and "33.000" from the position reported
    // above. The order counts too: tempo first, then the load.
    EXPECT_EQ(Json(sent(QStringLiteral("vid2"))),
              Json(std::vector<Json>{set("speed", 0.9)} + load(video, Json::array(), "33.000", true)));
    EXPECT_TRUE(sent(QStringLiteral("preview")).empty());
    for (const QString& path : {cdg, audio}) {
        ASSERT_TRUE(engine->play_file(path));
        sent(QStringLiteral("vid2"));
        engine->on_mirror_ready(QStringLiteral("vid2"));
        EXPECT_TRUE(sent(QStringLiteral("vid2")).empty());
    }
    engine->stop();
    sent(QStringLiteral("vid2"));
    engine->on_mirror_ready(QStringLiteral("vid2"));
    EXPECT_TRUE(sent(QStringLiteral("vid2")).empty());
}

TEST_F(WatchTest, ASilentMasterIsQuestionedThenKilled) {
    serve_players(false);
    QSignalSpy errors(engine.get(), &PlaybackEngine::error);
    ASSERT_TRUE(engine->play_file(file(QStringLiteral("v.mp4"))));
    // Set before the position is reported, so that progress is dated 100 and the 8 s run out at
    // 108.
    clock = 100.0;
    engine->on_master_prop(QStringLiteral("time-pos"), 30.0);
    sent(QStringLiteral("vid1"));
    auto tick = [&](double at) {
        clock = at;
        engine->check_hung();
        return sent(QStringLiteral("vid1"));
    };
    // Counts only the pid queries, so other commands sent to the player don't disturb the result.
    auto queries = [&](double at) {
        int n = 0;
        for (const Json& c : tick(at)) n += c == Json::array({"get_property", "pid"});
        return n;
    };
    const QString WARN = QStringLiteral("WARNING [MainThread] velmora.playback: No progress from the player for %1 s - checking it's still alive");

    // Quiet until 8.0 s without progress; then one query, and an answer at 109 counts as progress.
    for (double at : {102.0, 104.0, 106.0}) EXPECT_EQ(queries(at), 0) << at;
    // Done without queries(), which would read past the line: the raw query is needed for its
    // request_id, and the answer must carry the same one.
    clock = 108.0;
    engine->check_hung();
    test::Served& m = players.at(QStringLiteral("vid1"));
    ASSERT_TRUE(m.ch->wait_lines(m.mark + 1));
    const Json query = json::loads(m.ch->lines()[m.mark]);
    EXPECT_EQ(query["command"], Json::array({"get_property", "pid"}));
    // Holds the clock time of the outstanding query; 0.0 means there is none.
    EXPECT_EQ(engine->seam().hang_ping_at, 108.0);
    EXPECT_EQ(test::read_log().count(WARN.arg(8)), 1);
    clock = 109.0;
    Json answer = {{"error", "success"}, {"data", 4242}, {"request_id", query["request_id"]}};
    m.ch->send(QByteArray::fromStdString(json::dumps(answer) + "\n"));
    ASSERT_TRUE(test::wait_until([&] { return engine->seam().hang_ping_at == 0.0; }));
    EXPECT_EQ(engine->seam().last_tp_wall, 109.0);
    // Uses up the query that the tick at 108 left unread, or the next count would include it.
    sent(QStringLiteral("vid1"));

    // Paused, ended or nothing loaded: an outstanding query is forgotten, nothing is sent.
    for (double at : {110.0, 112.0, 114.0, 116.0}) EXPECT_EQ(queries(at), 0) << at;
    // Counted from the answer at 109: 116 is 7 s and still quiet, 118 is 9 s.
    EXPECT_EQ(queries(118.0), 1);
    engine->set_paused(true);
    EXPECT_EQ(queries(120.0), 0);
    EXPECT_EQ(engine->seam().hang_ping_at, 0.0);
    engine->set_paused(false);
    sent(QStringLiteral("vid1"));

    // No answer: the query at 122, nothing at 124 and 126 (4.0 s is not overdue), the kill at 128.
    EXPECT_EQ(queries(122.0), 1);
    EXPECT_EQ(queries(124.0), 0);
    EXPECT_EQ(queries(126.0), 0);
    clock = 128.0;
    engine->check_hung();
    // The kill restarts the count.
    EXPECT_EQ(engine->seam().last_tp_wall, 128.0);
    EXPECT_EQ(engine->seam().hang_ping_at, 0.0);
    EXPECT_TRUE(test::read_log().contains(
        QStringLiteral("ERROR [MainThread] velmora.playback: Player stopped responding - restarting it (the song picks up where it was)")));
    ASSERT_TRUE(test::wait_until([&] { return errors.count() == 1; }));
    EXPECT_EQ(errors[0][0].toString(), QStringLiteral("Player 'vid1' restarted after an error"));
    // While it is down the lyrics hold at the last position, and the check rests.
    clock = 140.0;
    EXPECT_DOUBLE_EQ(engine->cdg()->now(), 30.0);
    EXPECT_FALSE(engine->master()->alive());
    engine->check_hung();
    // At 140 it is 12 s since the kill, past the 8 s limit, so only the dead master keeps a query
    // from going out.
    EXPECT_EQ(engine->seam().hang_ping_at, 0.0);
}
}  // namespace VELMORA_UNITY_ID
