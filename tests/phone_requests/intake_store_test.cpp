// The intake on a real show database: rows stored, ack, phone links, the host told, failures.
#include "tests/phone_requests/live_fixture.h"
#include "tests/support/wait.h"

#include <QDateTime>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using json::Json;
using LiveStore = test::LiveTest;

namespace {

qint64 march_night() { return QDateTime(QDate(2026, 3, 4), QTime(21, 5, 9)).toSecsSinceEpoch(); }

Json ann_lee() {
    return Json{{"id", 7}, {"name", "  Ann   Lee "}, {"artist", "The Examples"}, {"title", "Blue Road"},
                {"at", march_night()}, {"in_book", true}};
}

}  // namespace

TEST_F(LiveStore, ABatchIsStoredAcknowledgedAndShown) {
    test::HttpsServer server;
    if (!serve(server)) GTEST_SKIP() << "no test certificates";
    server.set_fallback(test::Reply::with(200, R"({"ok": true})"));
    const qint64 bo = add_singer(QStringLiteral("Bo"));
    const qint64 cy = add_singer(QStringLiteral("Cy"));
    requests::link_phone(con(), QStringLiteral("p-cy"), cy);

    Json repeat = ann_lee();
    repeat["id"] = 9;
    const Json batch = Json::array({
        ann_lee(),
        Json{{"id", 12}, {"name", "Zed"}, {"title", "  "}},                                     // no title: not stored
        repeat,                                                                                 // same ts and raw
        Json{{"id", "5"}, {"name", "Bo"}, {"title", "Hey (down 2)"}, {"phone", "p-bo"}, {"sid", std::to_string(bo)},
             {"in_book", true}, {"at", march_night()}},
        Json{{"id", 4}, {"name", "Cy"}, {"title", "Hi"}, {"phone", "p-cy"}, {"sid", bo}, {"at", march_night()}},
        Json{{"id", 3}, {"name", "Di"}, {"title", "Yo"}, {"phone", "p-di"}, {"sid", 999}, {"at", march_night()}},
        Json{{"id", 2}, {"title", "Last"}, {"at", march_night()}},
    });
    synced(batch);

    EXPECT_EQ(lr->ack, 12);
    EXPECT_EQ(count("SELECT COUNT(*) FROM form_requests"), 5);
    const auto row = [&](const char* raw_like) {
        SQLite::Statement st(con(), "SELECT ts, raw, name, query, note, phone, phone_sid, status FROM form_requests WHERE raw LIKE ?");
        db::bind_all(st, QString::fromUtf8(raw_like));
        QStringList out;
        if (st.executeStep())
            for (int i = 0; i < 8; ++i) out << (st.getColumn(i).isNull() ? QStringLiteral("NULL") : db::text(st.getColumn(i)));
        return out;
    };
    const QString ts = QDateTime::fromSecsSinceEpoch(march_night()).toString(QStringLiteral("MM/dd/yyyy HH:mm:ss"));
    EXPECT_EQ(row("%Ann Lee%"), (QStringList{ts, QString::fromUtf8("\U0001F4F1 Ann Lee - Blue Road - The Examples"),
                                             "Ann Lee", "The Examples - Blue Road", "", "", "NULL", "new"}));
    EXPECT_EQ(row("%Bo - Hey%"), (QStringList{ts, QString::fromUtf8("\U0001F4F1 Bo - Hey (down 2)"), "Bo", "Hey", "down 2",
                                              "p-bo", QString::number(bo), "new"}));
    EXPECT_EQ(row("%Di - Yo%").value(6), QStringLiteral("999"));

    // Links: a new phone of a saved singer counts as known to the service; an existing link
    // stays; a singer who is not saved gets none.
    EXPECT_EQ(count("SELECT singer_id FROM phone_links WHERE phone='p-bo' AND pushed=1"), bo);
    EXPECT_EQ(count("SELECT singer_id FROM phone_links WHERE phone='p-cy'"), cy);
    EXPECT_EQ(count("SELECT COUNT(*) FROM phone_links WHERE phone='p-di'"), 0);

    // One status line naming the last entry as received, the badge and the inbox, then a sync
    // that acknowledges the batch at once.
    EXPECT_EQ(win->statuses, QStringList{QString::fromUtf8("\U0001F4F1 5 phone requests: ? - Last")});
    EXPECT_EQ(win->badges, 1);
    EXPECT_EQ(win->refreshes, 1);
    ASSERT_TRUE(server.wait_for_requests(1, 10000));
    EXPECT_EQ(json::loads(server.received().first().body)["ack"], 12);

    // The same batch again (a service that keeps sending what is stored): nothing new, nothing
    // said, and no sync at once; the next waits for the timer.
    ASSERT_TRUE(test::wait_until([&] { return !lr->busy() && lr->state.last_ok > 0; }));
    synced(batch);
    EXPECT_EQ(count("SELECT COUNT(*) FROM form_requests"), 5);
    EXPECT_EQ(win->statuses.size(), 1);
    EXPECT_FALSE(lr->busy());

    // Only entries already stored but with a later id: acknowledged at once.
    Json later = ann_lee();
    later["id"] = 20;
    synced(Json::array({later}));
    EXPECT_EQ(lr->ack, 20);
    EXPECT_EQ(count("SELECT COUNT(*) FROM form_requests"), 5);
    EXPECT_TRUE(lr->busy());
    ASSERT_TRUE(server.wait_for_requests(2, 10000));
    EXPECT_EQ(json::loads(server.received().last().body)["ack"], 20);
}

TEST_F(LiveStore, AFailedInsertLeavesAckAndStoresNothing) {
    db::exec(con(), "CREATE TRIGGER no_boom BEFORE INSERT ON form_requests WHEN NEW.raw LIKE '%boom%' "
                    "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    switch_on(false);  // no follow-up sync
    const Json batch = Json::array({ann_lee(), Json{{"id", 30}, {"name", "X"}, {"title", "boom"}}});
    EXPECT_ANY_THROW(synced(batch));
    EXPECT_EQ(lr->ack, 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM form_requests"), 0);
    EXPECT_TRUE(win->statuses.isEmpty());

    // Sent again without the refused entry, the batch goes in.
    synced(Json::array({ann_lee()}));
    EXPECT_EQ(lr->ack, 7);
    EXPECT_EQ(count("SELECT COUNT(*) FROM form_requests"), 1);
}

TEST_F(LiveStore, FailuresAreRecordedCutAndLoggedOncePerText) {
    switch_on(false);
    test::LogLines log;
    synced(Json::array());
    const double ok_at = lr->state.last_ok;
    EXPECT_GT(ok_at, 0);

    const QString long_text = QString(139, u'x') + QStringLiteral("\U0001F3A4") + QString(160, u'y');
    const QString e502 = QStringLiteral("error 502");
    for (const QString& err : {e502, e502, long_text, long_text, long_text, e502})
        synced(Json::array({ann_lee()}), err);
    EXPECT_EQ(lr->state.error, e502);
    EXPECT_EQ(lr->state.last_ok, ok_at);
    EXPECT_EQ(count("SELECT COUNT(*) FROM form_requests"), 0);
    EXPECT_EQ(lr->ack, 0);
    const QStringList lines = log.with(QStringLiteral("velmora.live: phone requests: "));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[1], QStringLiteral("velmora.live: phone requests: ") + long_text);

    synced(Json::array({ann_lee()}), long_text);
    EXPECT_EQ(lr->state.error, QString(139, u'x') + QStringLiteral("\U0001F3A4"));  // 140 code points

    // A good sync with nothing new clears the error and leaves the database alone.
    db::exec(con(), "DROP TABLE form_requests");
    synced(Json::array());
    EXPECT_EQ(lr->state.error, QString());
    EXPECT_EQ(count("SELECT COUNT(*) FROM sqlite_master WHERE name='form_requests'"), 0);
}
}  // namespace VELMORA_UNITY_ID
