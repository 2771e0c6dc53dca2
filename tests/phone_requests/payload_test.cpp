// The record a sync sends, built from a real show: who is up, the waits, and the phone keys.
#include "tests/phone_requests/live_fixture.h"

namespace VELMORA_UNITY_ID {
using namespace velmora;
using json::Json;
using LivePayload = test::LiveTest;

namespace {

QList<std::pair<QString, qint64>> queue_of(const Json& payload) {
    QList<std::pair<QString, qint64>> out;
    for (const Json& e : payload["queue"]) out.append({json::to_qstring(e["n"]), e["w"].get<qint64>()});
    return out;
}

}  // namespace

TEST_F(LivePayload, WaitsFollowTheRotationTheSongPlayingAndTheChangeover) {
    const qint64 pat = add_singer(QStringLiteral("Pat"));
    const qint64 ann = add_singer(QStringLiteral("Ann"));
    const qint64 bo = add_singer(QStringLiteral("Bo"));
    show->set_rotation({pat, ann, bo});
    const qint64 playing = show->add_to_queue(pat, db::SongRecord{QStringLiteral("p.cdg"), {}, {}, {}, 180.0});
    show->add_to_queue(ann, db::SongRecord{QStringLiteral("a.cdg"), {}, {}, {}, 200.0});

    // Nobody on stage, nothing playing: one changeover of 75 s, then Ann's song.
    Json p = lr->payload_json(true);
    EXPECT_EQ(p["now"], "");
    EXPECT_EQ(queue_of(p), (QList<std::pair<QString, qint64>>{{"Pat", 75}, {"Ann", 75 + 180 + 75}, {"Bo", 330 + 200 + 75}}));

    // Pat sings with 100.6 s left.
    win->show.put_on_stage(pat, playing);
    win->show.set_current(pat);
    win->engine = std::make_unique<playback::PlaybackEngine>(QString());
    win->engine->seam().loaded = true;
    win->engine->seam().duration = 200.0;
    win->engine->seam().time_pos = 99.4;
    p = lr->payload_json(true);
    EXPECT_EQ(p["now"], "Pat");
    EXPECT_EQ(queue_of(p), (QList<std::pair<QString, qint64>>{{"Ann", 175}, {"Bo", 450}}));

    // A changeover stored as 0 counts as 75; another one counts as itself.
    win->settings.set("changeover_seconds", 0);
    EXPECT_EQ(queue_of(lr->payload_json(true)), queue_of(p));
    win->settings.set("changeover_seconds", "30");
    EXPECT_EQ(queue_of(lr->payload_json(true)), (QList<std::pair<QString, qint64>>{{"Ann", 130}, {"Bo", 360}}));

    // No song loaded: no time left, though Pat is still on stage.
    win->settings.set("changeover_seconds", 75);
    win->engine->seam().loaded = false;
    p = lr->payload_json(true);
    EXPECT_EQ(p["now"], "Pat");
    EXPECT_EQ(queue_of(p).first(), (std::pair<QString, qint64>{"Ann", 75}));

    // A singer id without a saved singer reads as "?".
    win->show.put_on_stage(9999);
    EXPECT_EQ(lr->payload_json(true)["now"], "?");
}

TEST_F(LivePayload, PhoneKeysOnlyWithSomethingToSendAndNeverInTheClosingRecord) {
    Json p = lr->payload_json(true);
    EXPECT_FALSE(p.contains("links") || p.contains("histories") || p.contains("unlinks") || p.contains("_mark"));
    EXPECT_EQ(p.begin().key(), "slug");

    // Only an unlink: all three keys go, two of them empty.
    requests::link_phone(con(), QStringLiteral("p-1"), add_singer(QStringLiteral("Ann")));
    sent_ok(lr->payload_json(true));
    requests::unlink_phone(con(), QStringLiteral("p-1"));
    db::exec(con(), "DELETE FROM phone_links");
    p = lr->payload_json(true);
    EXPECT_EQ(p["links"], Json::array());
    EXPECT_EQ(p["histories"], Json::array());
    EXPECT_EQ(p["unlinks"], Json::array({"p-1"}));
    EXPECT_EQ(p.begin().key(), "links");

    // The closing record closes the page and carries nothing of the phones, though the unlink waits.
    win->show.put_on_stage(1);
    const Json closing = lr->payload_json(false);
    EXPECT_EQ(closing["open"], false);
    EXPECT_EQ(closing["now"], "");
    EXPECT_EQ(closing["queue"], Json::array());
    EXPECT_FALSE(closing.contains("unlinks") || closing.contains("_mark"));

    // After a good sync the unlink is gone.
    sent_ok(p);
    EXPECT_EQ(count("SELECT COUNT(*) FROM phone_unlinks"), 0);
    EXPECT_FALSE(lr->payload_json(true).contains("unlinks"));
}

TEST_F(LivePayload, APhoneStepThatFailsIsLoggedAndTheRecordGoesWithoutPhoneKeys) {
    requests::link_phone(con(), QStringLiteral("p-1"), add_singer(QStringLiteral("Ann")));
    db::exec(con(), "DROP TABLE phone_history_sent");
    db::exec(con(), "CREATE VIEW phone_history_sent AS SELECT 1 AS singer_id");
    test::LogLines log;
    const Json p = lr->payload_json(true);
    EXPECT_FALSE(p.contains("links") || p.contains("_mark"));
    EXPECT_EQ(p["open"], true);
    EXPECT_EQ(log.with(QStringLiteral("velmora.live: phone history")).size(), 1);
}
}  // namespace VELMORA_UNITY_ID
