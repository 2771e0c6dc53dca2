// The sync client against a loopback HTTPS server: timer and first sync, the body on the wire,
// reply reading, one sync at a time, closing syncs, and each result keeping its own marks.
#include "tests/phone_requests/live_fixture.h"
#include "tests/support/wait.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using json::Json;
using LiveClient = test::LiveTest;

namespace {

std::vector<std::string> keys_of(const Json& obj) {
    std::vector<std::string> out;
    for (auto it = obj.begin(); it != obj.end(); ++it) out.push_back(it.key());
    return out;
}

Json body_of(const test::Received& r) { return json::loads(r.body); }

const QByteArray GOOD = R"({"ok": true})";

}  // namespace

TEST_F(LiveClient, FirstSyncAfterStartupCarriesTheKeysInOrderAndNoMarks) {
    test::HttpsServer server;
    if (!serve(server)) GTEST_SKIP() << "no test certificates";
    server.set_fallback(test::Reply::with(200, GOOD));
    const qint64 ann = add_singer(QStringLiteral("Ann"));
    requests::link_phone(con(), QStringLiteral("p-1"), ann);

    QElapsedTimer t;
    t.start();
    lr->startup();
    EXPECT_TRUE(lr->timer()->isActive());
    ASSERT_TRUE(test::wait_until([&] { return !server.received().isEmpty(); }, 20000));
    EXPECT_GE(t.elapsed(), 1400);  // the first sync waits 1.5 s

    const test::Received got = server.received().first();
    EXPECT_EQ(got.path, "/v1/live/sync");
    const Json body = body_of(got);
    EXPECT_EQ(keys_of(body), (std::vector<std::string>{"token", "links", "histories", "unlinks", "slug", "open", "now",
                                                       "queue", "ack", "notify_at", "accepts", "mid", "machine_name",
                                                       "ver"}));
    EXPECT_EQ(body["token"], test::LIVE_TOKEN.toStdString());
    EXPECT_EQ(body["links"], Json::parse(R"([{"phone": "p-1", "sid": ")" + std::to_string(ann) + R"("}])"));
    EXPECT_FALSE(got.body.contains("_mark"));

    // The good reply marks the link as sent.
    ASSERT_TRUE(test::wait_until([&] { return lr->state.last_ok > 0; }));
    EXPECT_EQ(count("SELECT pushed FROM phone_links WHERE phone='p-1'"), 1);
}

TEST_F(LiveClient, SwitchedOffOrWithoutAnAddressNothingStarts) {
    test::HttpsServer server;
    if (!serve(server)) GTEST_SKIP() << "no test certificates";
    win->settings.set("songbook_slug", "   ");
    lr->startup();
    lr->tick();
    EXPECT_FALSE(lr->busy());  // a sync is marked before its thread starts: none did
    lr->shutdown();
    EXPECT_FALSE(lr->timer()->isActive());
    EXPECT_FALSE(lr->busy());
    EXPECT_TRUE(server.received().isEmpty());
}

TEST_F(LiveClient, RepliesReadIntoResults) {
    test::HttpsServer server;
    if (!serve(server)) GTEST_SKIP() << "no test certificates";
    struct Case {
        const char* what;
        test::Reply reply;
        const char* err;
        Json requests;
        bool push;
    };
    const Case cases[] = {
        {"good", test::Reply::with(200, R"({"ok": 1, "requests": [{"id": 3}], "push": true})"), "", Json::parse(R"([{"id": 3}])"), true},
        {"good, nothing new", test::Reply::with(200, R"({"ok": true, "push": 0})"), "", Json::array(), false},
        {"refused with a message", test::Reply::with(200, R"({"ok": false, "message": "Slug not yours"})"), "Slug not yours", Json::array(), false},
        {"server error", test::Reply::with(500, R"({"detail": "x"})"), "error 500", Json::array(), false},
        {"empty body", test::Reply::with(200, ""), "error 200", Json::array(), false},
        {"not a record", test::Reply::with(200, "[1]"), "The service's reply is not a record", Json::array(), false},
        {"requests not a list", test::Reply::with(200, R"({"ok": true, "requests": "x"})"), "The service's requests are not a list", Json::array(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.push(c.reply);
        const phone_requests::SyncResult r = phone_requests::LiveRequests::run_sync(lr->client, Json{{"open", true}});
        EXPECT_EQ(r.err, QString::fromUtf8(c.err));
        EXPECT_EQ(r.requests, c.requests);
        if (r.err.isEmpty()) {
            EXPECT_EQ(r.push, c.push);
        }
    }
    // No service at all: status 0 and the client's sentence.
    auto gone = std::make_shared<const net::ServiceClient>(QStringLiteral("https://127.0.0.1:1"), QStringLiteral("m"), QString());
    EXPECT_TRUE(phone_requests::LiveRequests::run_sync(gone, Json::object()).err.startsWith(QStringLiteral("Couldn't reach")));
}

TEST_F(LiveClient, PushFollowsGoodRepliesOnly) {
    synced(Json::array(), QString(), nullptr, true);
    EXPECT_TRUE(lr->state.push);
    synced(Json::array(), QStringLiteral("error 502"));
    EXPECT_TRUE(lr->state.push);
    synced(Json::array());
    EXPECT_FALSE(lr->state.push);
}

TEST_F(LiveClient, ClosingDuringASlowSyncIsRetriedAndSentOnce) {
    test::HttpsServer server;
    if (!serve(server)) GTEST_SKIP() << "no test certificates";
    server.push(test::Reply::with(200, GOOD, 2500));
    server.set_fallback(test::Reply::with(200, GOOD));
    lr->apply();  // on: the timer runs and one sync goes now
    EXPECT_TRUE(lr->timer()->isActive());
    ASSERT_TRUE(server.wait_for_requests(1, 10000));
    EXPECT_TRUE(lr->busy());
    lr->tick();  // in flight: dropped

    switch_on(false);
    lr->apply();  // off: the timer stops, the closing record waits for the slow sync
    EXPECT_FALSE(lr->timer()->isActive());
    ASSERT_TRUE(test::wait_until([&] { return server.received().size() >= 2; }, 20000));
    ASSERT_TRUE(test::wait_until([&] { return !lr->busy(); }));
    // A second closing record would come from a retry still due, 1.5 s apart: once every such
    // timer has fired, none started a sync (that would have shown as busy, or as a request).
    ASSERT_TRUE(test::wait_for_timers(phone_requests::LiveRequests::CLOSE_RETRY_MS));
    EXPECT_FALSE(lr->busy());

    const QList<test::Received> got = server.received();
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(body_of(got[0])["open"], true);
    EXPECT_EQ(body_of(got[1])["open"], false);
    EXPECT_EQ(body_of(got[1])["queue"], Json::array());
}

TEST_F(LiveClient, ShutdownLeavesASilentServiceAfterFourSeconds) {
    test::HttpsServer server;
    if (!serve(server)) GTEST_SKIP() << "no test certificates";
    server.set_fallback(test::Reply::silence());
    lr->timer()->start(phone_requests::SYNC_MS);
    int ticks = 0;
    QTimer probe;  // an event loop would run it during the wait
    QObject::connect(&probe, &QTimer::timeout, [&] { ++ticks; });
    probe.start(0);

    QElapsedTimer t;
    t.start();
    lr->shutdown();
    const qint64 took = t.elapsed();
    EXPECT_GE(took, 3500);
    EXPECT_LT(took, 6000);
    EXPECT_EQ(ticks, 0);
    EXPECT_FALSE(lr->timer()->isActive());
    ASSERT_EQ(server.received().size(), 1);
    EXPECT_EQ(body_of(server.received().first())["open"], false);
}

TEST_F(LiveClient, EachResultMarksOnlyWhatItsOwnSyncCarried) {
    test::HttpsServer server;
    if (!serve(server)) GTEST_SKIP() << "no test certificates";
    server.push(test::Reply::with(200, GOOD));
    server.push(test::Reply::with(500, "{}"));
    const qint64 ann = add_singer(QStringLiteral("Ann"));
    const qint64 bo = add_singer(QStringLiteral("Bo"));
    requests::link_phone(con(), QStringLiteral("p-ann"), ann);

    // No event loop runs until both syncs are done: the first result waits in the queue while
    // the next tick starts a sync that fails.
    // No event loop may run, so the worker's end is looked for; once its answer is in, busy
    // stays false until the next tick, so no look can miss it.
    const auto idle = [&] {
        QElapsedTimer t;
        t.start();
        while (lr->busy() && t.elapsed() < 60000) QThread::msleep(5);
        return !lr->busy();
    };
    lr->tick();  // carries p-ann; its reply is good
    ASSERT_TRUE(idle());
    requests::link_phone(con(), QStringLiteral("p-bo"), bo);
    lr->tick();
    ASSERT_TRUE(idle());
    ASSERT_EQ(server.received().size(), 2);
    EXPECT_EQ(body_of(server.received()[1])["links"].size(), 2u);  // p-ann not yet marked: it goes again

    ASSERT_TRUE(test::wait_until([&] { return !lr->state.error.isEmpty(); }));
    EXPECT_EQ(count("SELECT pushed FROM phone_links WHERE phone='p-ann'"), 1);
    EXPECT_EQ(count("SELECT pushed FROM phone_links WHERE phone='p-bo'"), 0);
    EXPECT_EQ(lr->state.error, QStringLiteral("error 500"));
}

TEST_F(LiveClient, APhoneMovedWhileItsLinkIsInFlightGoesWithTheNextSync) {
    test::HttpsServer server;
    if (!serve(server)) GTEST_SKIP() << "no test certificates";
    server.push(test::Reply::with(200, GOOD, 2000));  // held while the host moves the phone
    server.set_fallback(test::Reply::with(200, GOOD));
    const qint64 ann = add_singer(QStringLiteral("Ann"));
    const qint64 bo = add_singer(QStringLiteral("Bo"));
    requests::link_phone(con(), QStringLiteral("p-1"), ann);

    lr->tick();
    ASSERT_TRUE(server.wait_for_requests(1, 10000));
    ASSERT_TRUE(lr->busy()) << "the reply came before the phone moved";
    requests::link_phone(con(), QStringLiteral("p-1"), bo);
    ASSERT_TRUE(test::wait_until([&] { return lr->state.last_ok > 0 && !lr->busy(); }));
    // The reply counted the link to Ann as sent, not the link to Bo.
    EXPECT_EQ(count("SELECT pushed FROM phone_links WHERE phone='p-1'"), 0);

    lr->tick();
    ASSERT_TRUE(server.wait_for_requests(2, 10000));
    EXPECT_EQ(body_of(server.received()[1])["links"],
              Json::parse(R"([{"phone": "p-1", "sid": ")" + std::to_string(bo) + R"("}])"));
    ASSERT_TRUE(test::wait_until([&] { return count("SELECT pushed FROM phone_links WHERE phone='p-1'") == 1; }));
    EXPECT_EQ(count("SELECT singer_id FROM phone_links WHERE phone='p-1'"), bo);
}
}  // namespace VELMORA_UNITY_ID
