// Phone links, unlinks and song histories over good and failed syncs.
#include "tests/phone_requests/live_fixture.h"

#include <QSet>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using json::Json;
using LivePhones = test::LiveTest;

namespace {

// Keeps the payload's order. A history carries its singer id as text, so the ids are compared as
// strings.
QStringList sids_of(const Json& histories) {
    QStringList out;
    for (const Json& h : histories) out << json::to_qstring(h["sid"]);
    return out;
}

}  // namespace

// A payload takes at most 50 links and 10 histories, so a backlog drains over several syncs.
// Building a payload marks nothing as sent: its "_mark" does that once it is handed back with a
// sync that had no error.
TEST_F(LivePhones, LinksAndHistoriesGoInBoundedBatchesOnlyAfterGoodSyncs) {
    // 25 singers, 60 phones: some singers have several phones and still one history each.
    QList<qint64> singers;
    for (int i = 0; i < 25; ++i) singers << add_singer(QStringLiteral("S%1").arg(i));
    // The first ten singers get three phones and the other fifteen get two: 30 + 30 = 60.
    for (int i = 0; i < 60; ++i) requests::link_phone(con(), QStringLiteral("p-%1").arg(i), singers[i % 25]);

    Json p = lr->payload_json(true);
    EXPECT_EQ(p["links"].size(), 50u);
    EXPECT_EQ(p["histories"].size(), 10u);

    // A failed sync marks nothing: the same go again.
    synced(Json::array(), QStringLiteral("error 502"), p["_mark"]);
    const Json again = lr->payload_json(true);
    EXPECT_EQ(again["links"], p["links"]);
    EXPECT_EQ(again["histories"], p["histories"]);

    QSet<QString> sent;
    // 60 links go as 50 + 10 and 25 histories as 10 + 10 + 5, so the third round has histories
    // left but no links.
    const std::pair<size_t, size_t> rounds[] = {{50, 10}, {10, 10}, {0, 5}};
    for (const auto& [links, histories] : rounds) {
        p = lr->payload_json(true);
        EXPECT_EQ(p["links"].size(), links);
        EXPECT_EQ(p["histories"].size(), histories);
        // Compares with earlier rounds only, as this round's ids are added afterwards. A repeat
        // within a round would show in the final count of 25.
        for (const QString& sid : sids_of(p["histories"])) EXPECT_FALSE(sent.contains(sid)) << sid.toStdString();
        for (const QString& sid : sids_of(p["histories"])) sent.insert(sid);
        // Applies the marks; without this the next round would get the same batch again.
        sent_ok(p);
    }
    EXPECT_EQ(sent.size(), 25);
    EXPECT_FALSE(lr->payload_json(true).contains("links"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM phone_links WHERE pushed=0"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM phone_history_sent"), 25);
}

// The signature is the number of songs sung, the latest time and the name, joined by "|". A singer
// without songs has "0|None|Ann", and one song makes it "1|2025-03-07 22:41:09|Ann".
TEST_F(LivePhones, AHistoryGoesAgainWhenItsSignatureChanges) {
    const qint64 ann = add_singer(QStringLiteral("Ann"));
    requests::link_phone(con(), QStringLiteral("p-1"), ann);
    Json p = lr->payload_json(true);
    ASSERT_EQ(p["histories"].size(), 1u);
    EXPECT_EQ(p["histories"][0], (Json{{"sid", std::to_string(ann)}, {"name", "Ann"}, {"songs", Json::array()}}));
    EXPECT_EQ(p["_mark"]["sigs"], Json::array({Json::array({ann, "0|None|Ann"})}));
    sent_ok(p);
    EXPECT_EQ(count("SELECT singer_id FROM phone_history_sent"), ann);
    EXPECT_FALSE(lr->payload_json(true).contains("histories"));

    // Counts as a good sync, so calling it uses up the pending change and a second call returns an
    // empty array. The key has to be tested first, because reading a missing key of a const Json
    // is undefined.
    const auto resent = [&] {
        const Json q = lr->payload_json(true);
        sent_ok(q);
        return q.contains("histories") ? q["histories"] : Json::array();
    };
    add_history(ann, QStringLiteral("2025-03-07 22:41:09"));  // sings
    Json h = resent();
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(count("SELECT COUNT(*) FROM phone_history_sent WHERE sig='1|2025-03-07 22:41:09|Ann'"), 1);

    ASSERT_TRUE(show->rename_singer(ann, QStringLiteral("Annie")));  // a new name
    h = resent();
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0]["name"], "Annie");

    // The history goes again although songs and name are unchanged, and then just once.
    requests::link_phone(con(), QStringLiteral("p-2"), ann);  // a further phone
    EXPECT_EQ(resent().size(), 1u);
    EXPECT_TRUE(resent().empty());

    // The link alone keeps the singer in the payload, now with "?" for the name and no songs.
    db::exec(con(), "DELETE FROM history");  // the saved record goes, the link stays
    db::exec(con(), "DELETE FROM singers WHERE id=?", ann);
    h = resent();
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0]["name"], "?");
    EXPECT_EQ(h[0]["songs"], Json::array());
}

TEST_F(LivePhones, SongsAreTheMostSungThenTheLatestCutAt200) {
    const qint64 ann = add_singer(QStringLiteral("Ann"));
    requests::link_phone(con(), QStringLiteral("p-1"), ann);
    // One transaction spares a commit for each of the 253 inserts.
    db::Transaction tx(con());
    // Songs are a minute apart, from S0 at 10:00 to S249 at 14:09, so no two tie on time.
    for (int i = 0; i < 250; ++i)
        db::exec(con(), "INSERT INTO history(singer_id, path, artist, title, sung_at) VALUES (?,?,?,?,?)", ann,
                 QStringLiteral("s%1.cdg").arg(i), QStringLiteral("Art"), QStringLiteral("S%1").arg(i),
                 QStringLiteral("2025-01-01 %1:%2:00").arg(10 + i / 60, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0')));
    // The extra rows are dated a year earlier, so S5 and S9 can come first by their counts alone,
    // not by being recent.
    for (int k = 0; k < 2; ++k)  // S5 sung three times, S9 twice
        db::exec(con(), "INSERT INTO history(singer_id, path, artist, title, sung_at) VALUES (?,?,?,?,?)", ann,
                 QStringLiteral("s5.cdg"), QStringLiteral("Art"), QStringLiteral("S5"), QStringLiteral("2024-01-01 10:00:0%1").arg(k));
    db::exec(con(), "INSERT INTO history(singer_id, path, artist, title, sung_at) VALUES (?,?,?,?,?)", ann,
             QStringLiteral("s9.cdg"), QStringLiteral("Art"), QStringLiteral("S9"), QStringLiteral("2024-01-01 09:00:00"));
    tx.commit();

    const Json songs = lr->payload_json(true)["histories"][0]["songs"];
    ASSERT_EQ(songs.size(), 200u);
    EXPECT_EQ(songs[0], Json::array({"Art", "S5", 3}));
    EXPECT_EQ(songs[1], Json::array({"Art", "S9", 2}));
    EXPECT_EQ(songs[2], Json::array({"Art", "S249", 1}));  // then the most recently sung
    // Two places go to S5 and S9, and the other 198 run down from S249, which ends at 249 - 197 =
    // 52. The 50 oldest of the songs sung once are left out.
    EXPECT_EQ(songs[199], Json::array({"Art", "S52", 1}));
}
}  // namespace VELMORA_UNITY_ID
