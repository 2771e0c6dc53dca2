// The mailing-list sign-up against a loopback service: what goes out, how each answer reads, and
// the start-up resend of a kept sign-up.

#include "tests/support/https_server.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"
#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/config/settings.h"
#include "velmora/net/service.h"
#include "velmora/ui/onboarding/optin.h"

#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::ui::onboarding;
using json::Json;

namespace {

// Each test starts with a fresh log file and builds its own loopback server, client and settings.
// Clients are shared pointers on purpose: a resend runs on its own thread and holds a copy, so the
// use count tells a test whether a send is still running. Tests that read the log or the settings
// file depend on the set-up and on the flush in on_disk.
class Optin : public ::testing::Test {
protected:
    void SetUp() override {
        // The loopback server speaks HTTPS, so without certificates no test here can run. Skipping
        // returns before logging is opened.
        if (!test::test_pki().ok) GTEST_SKIP() << "openssl could not make the test certificates";
        // The old log goes before logging opens the file. Later tests count exact lines in it, and
        // leftovers from an earlier test would be counted too.
        QFile::remove(config::join(config::LOG_DIR(), QStringLiteral("velmorahost.log")));
        log::setup_logging(config::LOG_DIR());
    }
    void TearDown() override { log::shutdown_logging(); }

    // The token is a recognisable word so that a test can search the raw request body for it.
    std::shared_ptr<const net::ServiceClient> client_for(const QString& url) {
        return std::make_shared<const net::ServiceClient>(url, QStringLiteral("mid-7"), QStringLiteral("tok-secret"));
    }
    // A settings file holding `pending` as the kept sign-up.
    std::unique_ptr<config::Settings> settings_with(const Json& pending) {
        const QString path = test::make_temp_dir(QStringLiteral("optin")) + QStringLiteral("/settings.json");
        auto s = std::make_unique<config::Settings>(path);
        s->set("optin_email", "host@example.com");
        s->set("optin_pending", pending);
        // Saved at once, so the file already holds the kept sign-up before a resend touches it.
        EXPECT_TRUE(s->save());
        return s;
    }
    // The settings file once the settings writer has written its queue.
    static Json on_disk(config::Settings& s) {
        // Settings are written through a queue. Without the flush the read could see the file as
        // it was before the latest change.
        s.flush();
        QFile f(s.path());
        if (!f.open(QIODevice::ReadOnly)) return Json();
        return json::loads(f.readAll());
    }
};

}  // namespace

TEST_F(Optin, EachAnswerReadsAsTakenOrWhyNot) {
    test::HttpsServer server;
    // The inner server is destroyed when the lambda returns, which leaves an address where nobody
    // listens any more.
    const QString closed = [] {
        test::HttpsServer gone;
        return gone.url();
    }();
    struct Case {
        const char* name;
        QString url;
        test::Reply reply;
        bool sent;
        QString why;
    };
    // Only a true "ok" counts as taken. Otherwise a non-empty message is the reason, even with an
    // error status: 429 with "Slow down" reads "Slow down". With no message or an empty one, the
    // status is the reason, so a 200 with "{}" reads "error 200".
    const Case cases[] = {
        {"taken", server.url(), test::Reply::with(200, R"({"ok": true})"), true, ""},
        {"refused with a message", server.url(), test::Reply::with(200, R"({"ok": false, "message": "Already on the list"})"),
         false, "Already on the list"},
        {"error status, empty reply", server.url(), test::Reply::with(503, ""), false, "error 503"},
        {"error status with a message", server.url(), test::Reply::with(429, R"({"message": "Slow down"})"), false,
         "Slow down"},
        {"200 without ok", server.url(), test::Reply::with(200, "{}"), false, "error 200"},
        {"200 with an empty message", server.url(), test::Reply::with(200, R"({"ok": null, "message": ""})"), false,
         "error 200"},
        {"nobody answers", closed, test::Reply(), false,
         "Couldn't reach the Velmora Host server. Please check your internet connection and try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The unreachable case gets a reply pushed too, though nothing fetches it. It stands last
        // in the table, so that reply cannot be handed to another case.
        server.push(c.reply);
        const auto [sent, why] = send_optin(*client_for(c.url), QStringLiteral("host@example.com"), SIGNUP_KIND);
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(why, c.why);
    }
    // The body: the three keys in order, then what the client adds; no token.
    ASSERT_FALSE(server.received().isEmpty());
    const test::Received got = server.received().first();
    EXPECT_EQ(got.path, "/v1/optin");
    const Json body = json::loads(got.body);
    // The keys are compared as a list, so a changed order fails as well as a missing or added key.
    std::vector<std::string> keys;
    for (auto it = body.begin(); it != body.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"email", "kind", "consent", "mid", "machine_name", "ver"}));
    // Checked on the raw bytes, because parsing would hide the spacing after colons and commas.
    EXPECT_TRUE(got.body.startsWith(R"({"email": "host@example.com", "kind": "tips", "consent": ")")) << got.body.toStdString();
    EXPECT_EQ(body["consent"], CONSENT_TEXT.toStdString());
    EXPECT_FALSE(got.body.contains("tok-secret"));
}

TEST_F(Optin, AddressPattern) {
    struct Case {
        QString text;
        bool ok;
    };
    // The accepted shape is one @, no white space, something between the @ and the final dot, and
    // at least two ASCII letters after that dot. The last row guards the end of the match: in many
    // regex dialects a plain end anchor also matches just before a closing newline.
    const Case cases[] = {
        {"host@example.com", true},
        {"first.last@mail.example.co.uk", true},
        {QStringLiteral("jos\u00e9@b\u00fccher.example.de"), true},  // letters outside ASCII before the final dot
        {QStringLiteral("host@example.d\u00e9"), false},             // ...but not after it
        {"", false},
        {"a@b@example.com", false},
        {"ho st@example.com", false},
        {QStringLiteral("host\u00a0x@example.com"), false},  // Unicode white space inside
        {"host@example.c", false},
        {"host@example.c0m", false},
        {"host@example.com.", false},
        {"@example.com", false},
        {"host@.com", false},
        {"host@examplecom", false},
        {"host@example.com\n", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_email(c.text), c.ok) << c.text.toStdString();
}

TEST_F(Optin, NothingPendingSendsNothing) {
    test::HttpsServer server;
    int lines = 0;
    // The sink writes to a local counter by reference, so it has to be removed before the test
    // returns.
    const int sink = log::add_sink([&](const log::Record& r) {
        if (r.logger == QLatin1String("velmora.ui.onboarding")) ++lines;
    });
    const auto client = client_for(server.url());
    // An empty object, null and an empty string all mean that nothing is kept. A non-empty string
    // is a different case: it counts as a broken record and is logged.
    for (const Json& pending : {Json::object(), Json(nullptr), Json("")}) {
        auto s = settings_with(pending);
        retry_pending_optin(*s, client);
    }
    // A send runs on a thread of its own that holds the client: none was started.
    EXPECT_EQ(client.use_count(), 1);
    log::remove_sink(sink);
    EXPECT_TRUE(server.received().isEmpty());
    EXPECT_EQ(lines, 0);
}

TEST_F(Optin, AKeptSignUpIsSentAgainAndClearedOnlyWhenTaken) {
    test::HttpsServer server;
    struct Case {
        const char* name;
        Json pending;
        test::Reply reply;
        bool cleared;
        QByteArray sent_kind;  // the "kind" member as sent
    };
    // A record without a kind is still sent, with an empty kind, and is cleared like the others
    // once taken.
    const Case cases[] = {
        {"taken", Json{{"email", "host@example.com"}, {"kind", "tips"}}, test::Reply::with(200, R"({"ok": true})"),
         true, R"("kind": "tips")"},
        {"refused", Json{{"email", "host@example.com"}, {"kind", "tips"}},
         test::Reply::with(200, R"({"ok": false, "message": "no"})"), false, R"("kind": "tips")"},
        {"no kind", Json{{"email", "host@example.com"}}, test::Reply::with(200, R"({"ok": true})"), true,
         R"("kind": "")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = settings_with(c.pending);
        // The server keeps its requests across the cases, so each case waits for one more than
        // there were before it.
        const int before = server.received().size();
        server.push(c.reply);
        const auto client = client_for(server.url());
        retry_pending_optin(*s, client);
        ASSERT_TRUE(server.wait_for_requests(before + 1));
        EXPECT_TRUE(server.received().last().body.contains(c.sent_kind));
        if (c.cleared) {
            // The request arriving does not mean that the answer has been handled, so the file is
            // polled. Clearing leaves an empty object in place of the record.
            EXPECT_TRUE(test::wait_until([&] { return on_disk(*s)["optin_pending"] == Json::object(); }));
            EXPECT_EQ((*s)["optin_pending"], Json::object());
        } else {
            // The send's thread holds the client until it ends; what it sent back is delivered
            // after that.
            ASSERT_TRUE(test::wait_until([&] { return client.use_count() == 1; }));
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            // The result has been delivered by now, so an unchanged record shows that a refusal
            // keeps it. Checked earlier, this could pass merely because the answer had not been
            // handled.
            EXPECT_EQ(on_disk(*s)["optin_pending"], c.pending);
        }
        EXPECT_EQ(on_disk(*s)["optin_email"], "host@example.com");
    }
    const QString logged = test::read_log();
    // Two of the three cases are taken, "taken" and "no kind". The refused one must not be logged
    // as sent.
    EXPECT_EQ(logged.count(QStringLiteral("[optin-retry] velmora.ui.onboarding: pending email sign-up sent")), 2)
        << logged.toStdString();
    EXPECT_FALSE(logged.contains(QStringLiteral("host@example.com")));
}

TEST_F(Optin, APendingValueThatIsNoRecordIsLoggedAndKept) {
    test::HttpsServer server;
    // Plain text, an array, and an object whose email is a number: none holds a usable address,
    // and none may be dropped or sent.
    for (const Json& pending : {Json("host@example.com"), Json::array({1}), Json{{"email", 5}}}) {
        SCOPED_TRACE(pending.dump());
        auto s = settings_with(pending);
        // The log grows from case to case, so each case waits for the count to rise above its own
        // starting value.
        const int before = test::read_log().count(QStringLiteral("pending email sign-up"));
        retry_pending_optin(*s, client_for(server.url()));
        EXPECT_TRUE(test::wait_until(
            [&] { return test::read_log().count(QStringLiteral("pending email sign-up")) > before; }, 10000));
        EXPECT_EQ(on_disk(*s)["optin_pending"], pending);
    }
    EXPECT_TRUE(test::read_log().contains(QStringLiteral("ERROR [optin-retry] velmora.ui.onboarding: pending email sign-up")));
    EXPECT_TRUE(server.received().isEmpty());
}
}  // namespace VELMORA_UNITY_ID
