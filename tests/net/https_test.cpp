#include "tests/support/https_server.h"
#include "tests/support/memory.h"
#include "tests/support/profile.h"
#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/net/https.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {

class Https : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::test_pki().ok) GTEST_SKIP() << "openssl could not make the test certificates";
    }
};

net::Request get(const QString& url) {
    net::Request r;
    r.url = QUrl(url);
    return r;
}

QByteArray read_all(net::Response& resp, qint64 piece) {
    QByteArray out;
    for (QByteArray b = resp.read(piece); !b.isEmpty(); b = resp.read(piece)) out += b;
    return out;
}

}  // namespace

TEST_F(Https, ChainTrustedOnlyThroughTheListIsReachedAndStreams) {
    test::HttpsServer server;
    ASSERT_TRUE(server.ok());
    QByteArray big(300000, 'x');
    for (int i = 0; i < big.size(); i += 97) big[i] = char('a' + (i % 26));
    server.push(test::Reply::with(200, big));

    net::Request req = get(server.url() + QStringLiteral("/feed?x=1"));
    req.method = "POST";
    req.headers = {{"user-agent", "VelmoraHost/test"}};
    req.body = "{\"a\": 1}";
    auto resp = net::urlopen(req, 10.0);
    EXPECT_EQ(resp->status(), 200);
    EXPECT_EQ(resp->header("content-length"), QByteArray::number(big.size()));
    EXPECT_EQ(read_all(*resp, 65536), big);
    resp->close();

    ASSERT_EQ(server.received().size(), 1);
    test::Received r = server.received().first();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/feed?x=1");
    EXPECT_EQ(r.headers.value("user-agent"), "VelmoraHost/test");
    EXPECT_EQ(r.body, "{\"a\": 1}");
}

// A server answering 300 MiB, as an error and as a success: the caller gets the error body up
// to its cap, or an error for the capped read, and the connection is dropped early, so neither
// the bytes sent nor the memory grow with the reply.
TEST_F(Https, HugeRepliesStopAtTheirCap) {
    constexpr qint64 HUGE_BODY = 300LL * 1024 * 1024;
    constexpr qint64 BOUND = 64LL * 1024 * 1024;  // the most the process may grow by
    // What the kernel queues on both ends counts as sent but is never read.
    const qint64 unread = test::HttpsServer::unread_filler_bound();
    ASSERT_LT(unread, HUGE_BODY / 2);
    const qint64 before = test::peak_kib(true);
    {
        test::HttpsServer server;
        ASSERT_TRUE(server.ok());
        server.push(test::Reply::huge(500, HUGE_BODY));
        try {
            net::urlopen(get(server.url() + QStringLiteral("/sheet")), 20.0);
            ADD_FAILURE() << "no error";
        } catch (const net::HttpError& e) {
            EXPECT_EQ(e.status(), 500);
            EXPECT_EQ(e.body().size(), net::ERROR_BODY_CAP);
        }
        EXPECT_LT(server.filler_sent(), unread);
    }
    // A request with a body starts later than one without: its read buffer is limited all the same.
    for (const char* method : {"GET", "POST"}) {
        SCOPED_TRACE(method);
        test::HttpsServer server;
        ASSERT_TRUE(server.ok());
        server.push(test::Reply::huge(200, HUGE_BODY));
        net::Request req = get(server.url() + QStringLiteral("/link"));
        req.method = method;
        if (req.method == "POST") req.body = "{}";
        auto resp = net::urlopen(req, 20.0);
        EXPECT_THROW(net::read_capped(*resp, 64 * 1024), net::NetError);
        EXPECT_LT(server.filler_sent(), unread);
    }
    if (before >= 0) {
        EXPECT_LT(test::peak_kib() - before, BOUND / 1024);
    }

    // A body within the cap is read whole.
    test::HttpsServer server;
    ASSERT_TRUE(server.ok());
    server.push(test::Reply::with(200, QByteArray(1000, 'y')));
    auto resp = net::urlopen(get(server.url()), 20.0);
    EXPECT_EQ(net::read_capped(*resp, 1000), QByteArray(1000, 'y'));
}

TEST_F(Https, FailuresReachTheCallerAsTheirKind) {
    test::HttpsServer good, other_name(true);
    ASSERT_TRUE(good.ok() && other_name.ok());
    struct Case {
        const char* name;
        test::HttpsServer* server;
        QString path;
        test::Reply reply;
        double timeout;
        int http_status;  // 0: a NetError is expected
        const char* text;  // part of the error's text
    };
    const Case cases[] = {
        {"wrong host name", &other_name, "/", {}, 10.0, 0, ""},
        {"error status", &good, "/missing", test::Reply::with(404, "{\"message\": \"no such page\"}"), 10.0, 404, "404"},
        {"silent server", &good, "/slow", test::Reply::silence(), 0.8, 0, "within 0.8 seconds"},
        {"redirect to http", &good, "/moved", test::Reply::redirect("http://127.0.0.1:9/"), 10.0, 0, "Refused a redirect"},
        {"outside host", nullptr, "https://example.com/", {}, 10.0, 0, "may reach only this computer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.server) c.server->push(c.reply);
        QString url = c.server ? c.server->url() + c.path : c.path;
        QElapsedTimer t;
        t.start();
        try {
            net::urlopen(get(url), c.timeout);
            ADD_FAILURE() << "no error";
        } catch (const net::HttpError& e) {
            EXPECT_EQ(e.status(), c.http_status);
            EXPECT_EQ(e.body(), c.reply.body);
            EXPECT_TRUE(e.message().contains(c.text)) << e.message().toStdString();
        } catch (const net::NetError& e) {
            EXPECT_EQ(c.http_status, 0) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(c.text)) << e.message().toStdString();
        }
        if (c.reply.silent) {
            EXPECT_GE(t.elapsed(), 700);
            EXPECT_LT(t.elapsed(), 8000);
        }
    }
    // The redirect to http was never followed: the server saw only the three requests made to it.
    EXPECT_EQ(good.received().size(), 3);
}

// The certificate list is read once: a missing list is warned about once and only the system's
// roots are trusted. Runs in a child process, since the list is fixed for the life of a process.
TEST_F(Https, MissingListIsWarnedOnce) {
    if (qEnvironmentVariableIsSet("VELMORA_TEST_MISSING_LIST")) {
        log::setup_logging(config::LOG_DIR());
        test::HttpsServer server;
        for (int i = 0; i < 2; ++i) EXPECT_THROW(net::urlopen(get(server.url() + "/"), 10.0), net::NetError);
        log::shutdown_logging();
        EXPECT_EQ(test::read_log().count(QStringLiteral("WARNING [MainThread] velmora.net: bundled certificate list not loaded: ")), 1)
            << test::read_log().toStdString();
        EXPECT_TRUE(server.received().isEmpty());
        return;
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMORA_TEST_MISSING_LIST"), QStringLiteral("1"));
    env.insert(QStringLiteral("VELMORA_CA_FILE"), test::make_temp_dir() + QStringLiteral("/no-such-list.pem"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=Https.MissingListIsWarnedOnce")});
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitCode(), 0);
}

TEST_F(Https, FollowsRedirectsThatStayOnHttps) {
    test::HttpsServer server;
    server.push(test::Reply::redirect(server.url() + QStringLiteral("/new")));
    server.push(test::Reply::with(200, "{\"ok\": true}"));
    auto resp = net::urlopen(get(server.url() + QStringLiteral("/old")), 10.0);
    EXPECT_EQ(resp->status(), 200);
    EXPECT_EQ(resp->url().path(), QStringLiteral("/new"));
    EXPECT_EQ(read_all(*resp, 4), "{\"ok\": true}");
    ASSERT_EQ(server.received().size(), 2);
}
}  // namespace VELMORA_UNITY_ID
