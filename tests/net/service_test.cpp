/*
 * Drives the service client against a local HTTPS server that records each request and plays back
 * scripted replies, so both the bytes sent and the handling of each reply can be compared exactly.
 * The networked tests share a fixture that opens the log first, because some outcomes show only as
 * log lines. The identity tests need no server: they load a client from a data folder twice to see
 * what persists, and check how names are derived from a host name.
 */
#include "tests/support/https_server.h"
#include "tests/support/profile.h"
#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/net/service.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSysInfo>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using json::Json;

namespace {

// Distinctive on purpose: the log is searched for this exact text, so it must not occur there by
// chance.
const QString TOKEN = QStringLiteral("tok-5ecret-77aa");

class Service : public ::testing::Test {
protected:
    void SetUp() override {
        // The skip returns from SetUp at once, so logging is not started and the test body does
        // not run.
        if (!test::test_pki().ok) GTEST_SKIP() << "openssl could not make the test certificates";
        log::setup_logging(config::LOG_DIR());
    }
    // GoogleTest calls this after a skipped SetUp too, so it must tolerate logging that was never
    // set up.
    void TearDown() override { log::shutdown_logging(); }
};

}  // namespace

// Bodies are compared as text, not as parsed JSON, so key order, spacing and escaping are all part
// of what is checked.
TEST_F(Service, BodyCarriesTheCallersKeysThenTheInstallation) {
    test::HttpsServer server;
    // The two extra slashes must be dropped: the path the server records has to equal the posted
    // path exactly.
    net::ServiceClient client(server.url() + QStringLiteral("//"), QStringLiteral("mid-1"), TOKEN);
    const std::string host = net::machine_name().toStdString();
    const std::string pseudonym = net::machine_pseudonym("mid-1", QSysInfo::machineHostName()).toStdString();
    // "pc-" is 3 characters and the shortened hash 16, which makes 19.
    ASSERT_EQ(pseudonym.size(), 19u);
    struct Case { const char* path; Json body; std::string sent; };
    // A caller's "mid" is overwritten but keeps its place: a, mid, b stays in that order, with
    // "mid-1" as the value. Characters outside ASCII go out as escapes, the emoji as a surrogate
    // pair. The crash path carries the pseudonym where the others carry the machine name.
    const Case cases[] = {
        {"/v1/feedback", Json{{"text", "hi"}},
         R"({"text": "hi", "mid": "mid-1", "machine_name": ")" + host + R"(", "ver": "1.5.90"})"},
        {"/v1/optin", Json{{"a", 1}, {"mid", "caller's"}, {"b", nullptr}},
         R"({"a": 1, "mid": "mid-1", "b": null, "machine_name": ")" + host + R"(", "ver": "1.5.90"})"},
        {"/v1/feedback", Json{{"name", "Zo\xc3\xab \xf0\x9f\x98\x80"}},
         R"({"name": "Zo\u00eb \ud83d\ude00", "mid": "mid-1", "machine_name": ")" + host + R"(", "ver": "1.5.90"})"},
        {"/v1/crash", Json{{"kind", "crash"}},
         R"({"kind": "crash", "mid": "mid-1", "machine_name": ")" + pseudonym + R"(", "ver": "1.5.90"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        net::PostResult r = client.post(QString::fromLatin1(c.path), c.body, 10.0);
        EXPECT_EQ(r.status, 200);
        // Fatal, because last() on an empty list is invalid.
        ASSERT_FALSE(server.received().isEmpty());
        test::Received got = server.received().last();
        EXPECT_EQ(got.method, "POST");
        EXPECT_EQ(got.path, c.path);
        EXPECT_EQ(got.headers.value("content-type"), "application/json");
        EXPECT_EQ(got.headers.value("user-agent"), "VelmoraHost/1.5.90");
        EXPECT_EQ(got.body.toStdString(), c.sent);
    }
    // A body that is not an object has no keys to add to, so it is refused with an exception, not
    // a status.
    EXPECT_THROW(client.post(QStringLiteral("/v1/feedback"), Json::array({1}), 10.0), ValueError);
}

// Failures come back from post() as status 0 with a message, not as exceptions. A refused address
// differs from an unreachable server: it has its own message and leaves no "service unreachable"
// line.
TEST_F(Service, EveryOutcomeIsAStatusAndARecord) {
    test::HttpsServer server;
    const Json unreachable = Json{{"message", "Couldn't reach the Velmora Host server. Please check your internet "
                                              "connection and try again."}};
    const Json https_only = Json{{"message", "The service address must start with https://, so nothing was sent."}};
    // Valid JSON of 70011 bytes (9 before the padding, 2 after), so only its length can cause the
    // refusal.
    QByteArray big = "{\"pad\": \"" + QByteArray(70000, 'x') + "\"}";
    struct Case {
        const char* name;
        QString server;
        test::Reply reply;
        int status;
        Json result;
        bool sent;
        int unreachable_lines;
    };
    const Case cases[] = {
        {"success", server.url(), test::Reply::with(200, "{\"ok\": true, \"n\": [1]}"), 200, Json{{"ok", true}, {"n", {1}}}, true, 0},
        {"no content", server.url(), test::Reply::with(204, ""), 204, Json::object(), true, 0},
        {"error with a record", server.url(), test::Reply::with(500, "{\"message\": \"boom\"}"), 500, Json{{"message", "boom"}}, true, 0},
        {"error with a page", server.url(), test::Reply::with(503, "<html>down</html>"), 503, Json{{"message", "Server error 503"}}, true, 0},
        {"error without a body", server.url(), test::Reply::with(404, ""), 404, Json::object(), true, 0},
        {"reply too long", server.url(), test::Reply::with(200, big), 0, unreachable, true, 1},
        {"reply not JSON", server.url(), test::Reply::with(200, "{\"token\": \"" + TOKEN.toUtf8()), 0, unreachable, true, 1},
        {"nobody listening", QStringLiteral("https://127.0.0.1:1"), {}, 0, unreachable, false, 1},
        {"plain http", QStringLiteral("http://127.0.0.1:1"), {}, 0, https_only, false, 0},
        {"scheme in capitals", QStringLiteral("HTTPS://127.0.0.1:1"), {}, 0, https_only, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.push(c.reply);
        // Server and log are shared by all rows, so each row checks the growth since this point,
        // not totals.
        const qsizetype before = server.received().size();
        const qsizetype lines_before = test::read_log().count(QStringLiteral("INFO [MainThread] velmora.net: service unreachable: "));
        net::ServiceClient client(c.server, QStringLiteral("mid-2"), TOKEN);
        net::PostResult r = client.post(QStringLiteral("/v1/songbook/check"), Json{{"token", TOKEN.toStdString()}}, 5.0);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.reply, c.result) << r.reply.dump();
        // A reply that is too long or not JSON still counts as sent: the request arrived, and only
        // its answer was rejected.
        EXPECT_EQ(server.received().size() - before, c.sent ? 1 : 0);
        EXPECT_EQ(test::read_log().count(QStringLiteral("INFO [MainThread] velmora.net: service unreachable: ")) - lines_before,
                  c.unreachable_lines);
        if (!c.sent) server.push(test::Reply());  // keep the script aligned
    }
    // Neither the token (sent in every body and echoed by one reply) nor a body reaches the log.
    const QString log = test::read_log();
    EXPECT_FALSE(log.contains(TOKEN)) << log.toStdString();
    // Eight in a row is enough to catch even a short excerpt of the oversized reply.
    EXPECT_FALSE(log.contains(QStringLiteral("xxxxxxxx")));
}

// The first load finds no token file and gives an empty token; the second must return the same id,
// and the token without the file's trailing newline.
TEST(ServiceIdentity, InstallationIdIsKeptAndTheTokenFileIsOwnerOnly) {
    QString dir = test::make_temp_dir(QStringLiteral("data"));
    auto first = net::ServiceClient::from_data_dir(dir, QStringLiteral("https://a.invalid///"));
    EXPECT_EQ(first->server, QStringLiteral("https://a.invalid"));
    EXPECT_EQ(first->mid.size(), 36);
    EXPECT_TRUE(first->token.isEmpty());

    test::write_file(dir + QStringLiteral("/service-token"), TOKEN.toUtf8() + "\n");
    // Starts from mode 0644, so the check below passes only if loading the token takes the read
    // rights of group and others away.
    QFile::setPermissions(dir + QStringLiteral("/service-token"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    auto second = net::ServiceClient::from_data_dir(dir, QStringLiteral("https://a.invalid"));
    EXPECT_EQ(second->mid, first->mid);
    EXPECT_EQ(second->token, TOKEN);
    EXPECT_EQ(QFile::permissions(dir + QStringLiteral("/service-token")) &
                  (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
}

TEST(ServiceIdentity, MachineName) {
    struct Case { QString host; QString name; };
    // An empty host name falls back to "PC", and a long one is cut: 70 characters become 60.
    const Case cases[] = {
        {QString(), QStringLiteral("PC")},
        {QStringLiteral("stage-left"), QStringLiteral("stage-left")},
        {QString(70, QLatin1Char('h')), QString(60, QLatin1Char('h'))},
    };
    for (const Case& c : cases) EXPECT_EQ(net::machine_name_of(c.host), c.name);
    // The id and host are joined with a colon before hashing; 16 hex digits are the first 8 bytes
    // of the SHA-256.
    EXPECT_EQ(net::machine_pseudonym(QStringLiteral("m"), QStringLiteral("h")),
              QStringLiteral("pc-") + QCryptographicHash::hash("m:h", QCryptographicHash::Sha256).toHex().left(16));
}
}  // namespace VELMORA_UNITY_ID
