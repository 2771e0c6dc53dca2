/*
 * Runs the songbook service calls (publish, check_slug, _still_online and unpublish) against a
 * local HTTPS server and compares what they return with fixed texts. A test queues a reply with
 * push, makes one call through a client built for that server's URL, then looks at the result and
 * at the requests the server recorded. Since replies are used up by requests, each push has to be
 * paired with one call. Logging runs during the tests, and the log is searched for the account
 * token after each of them.
 */
#include "tests/support/https_server.h"
#include "tests/support/profile.h"
#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/songbook/songbook.h"

#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using json::Json;
using songbook::SongList;

namespace {

// An unusual value, so that finding it in the log can only mean the token itself was written
// there. The same constant is expected in the publish header and in the JSON bodies of the other
// calls.
const QString TOKEN = QStringLiteral("tok-5ongb00k-91zz");

class SongbookService : public ::testing::Test {
protected:
    // A skip returns from here before logging is set up, but gtest still runs TearDown.
    // shutdown_logging therefore has to cope with logging that was never started.
    void SetUp() override {
        if (!test::test_pki().ok) GTEST_SKIP() << "openssl could not make the test certificates";
        log::setup_logging(config::LOG_DIR());
    }
    // Logging is closed before the log is read, so no line can be added after the search.
    // PublishReadsTheReply has already closed it once by then, so a second shutdown has to be
    // harmless.
    void TearDown() override {
        log::shutdown_logging();
        EXPECT_FALSE(test::read_log().contains(TOKEN)) << "the account token reached the log";
    }
    // Each call builds a new client, so rounds of a loop share the server but no client state. The
    // id "mid-7" given here is the one expected back in the decoded publish header.
    std::shared_ptr<const net::ServiceClient> client_of(const test::HttpsServer& server) {
        return std::make_shared<const net::ServiceClient>(server.url(), QStringLiteral("mid-7"), TOKEN);
    }
};

// Builds the four settings that publish reads. An empty form link is accepted, as the successful
// publishes below show, so a case only has to name the values it cares about.
Json settings(const char* title, const char* slug, const char* form = "", const char* theme = "velmora") {
    return Json{{"songbook_title", title}, {"songbook_slug", slug}, {"songbook_form_url", form}, {"songbook_theme", theme}};
}

const SongList TWO{{QStringLiteral("Ana"), QStringLiteral("One")}, {QStringLiteral("Ben"), QStringLiteral("Two")}};

}  // namespace

// No reply is queued, because each of these cases has to be turned down from the settings and
// songs alone.
TEST_F(SongbookService, PublishRefusesInOrderWithoutARequest) {
    test::HttpsServer server;
    auto client = client_of(server);
    struct Case { Json settings; std::optional<SongList> songs; QString message; };
    // The first two rows lack both a title and an address, and the title message wins, so the
    // title is checked first. A missing key counts like a blank title. " My Show " still fails
    // after trimming and lowercasing because of the space inside. The form row takes its expected
    // text from form_problem, so it checks that publish passes that message on, whatever its
    // wording.
    const Case cases[] = {
        {settings("   ", ""), TWO, QStringLiteral("Give your songbook a name first.")},
        {Json::object(), TWO, QStringLiteral("Give your songbook a name first.")},
        {settings("Show", ""), TWO, QStringLiteral("Pick a web address for your songbook.")},
        {settings("Show", " My Show "), TWO,
         QStringLiteral("Use 3-40 lowercase letters, numbers or dashes (no spaces), starting and ending with a letter or number.")},
        {settings("Show", "www"), TWO, QStringLiteral("That name is reserved. Try something like your show or KJ name.")},
        {settings("Show", "my-show", "https://example.com/x"), TWO,
         songbook::form_problem(QStringLiteral("https://example.com/x"))},
        {settings("Show", "my-show"), SongList{}, QStringLiteral("Your library is empty, so there's nothing to share yet.")},
    };
    for (const Case& c : cases) {
        songbook::PublishResult r = songbook::publish(c.settings, c.songs, client);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, c.message) << c.settings.dump();
        EXPECT_EQ(r.url, QString());
    }
    // Checked once after the loop, this covers all the cases: a single request from any of them
    // would show up here.
    EXPECT_TRUE(server.received().isEmpty());
}

TEST_F(SongbookService, PublishSendsTheListAsBodyAndTheDetailsInAHeader) {
    test::HttpsServer server;
    server.push(test::Reply::with(200, R"({"ok": true})"));
    // Two spaces, 59 t, one é and 20 x. The expected title is the 59 t and the é, 60 characters,
    // which fixes two rules: spaces are trimmed before the cut (otherwise only 58 t would fit),
    // and the cut counts characters, not UTF-8 bytes, as the é takes two bytes.
    const QString long_title = QStringLiteral("  ") + QString(59, QLatin1Char('t')) + QStringLiteral("\u00e9") + QString(20, QLatin1Char('x'));
    // Covers an accented letter, a character outside the 16-bit range, quotation marks and a
    // missing artist, which has to be sent as an empty string so that each entry stays a pair.
    const SongList songs{{QStringLiteral("Zo\u00eb"), QString::fromUtf8("\xf0\x9f\x8e\xa4 \"Live\"")}, {QString(), QStringLiteral("Intro")}};
    // The address and theme are expected trimmed and in lower case, as "my-show" and "ocean". The
    // title and form link given here are replaced by the next two assignments.
    Json s = settings("", "  My-Show ", "docs-link", " OCEAN ");
    s["songbook_title"] = long_title.toStdString();
    // The link is cleaned on the way out: the angle brackets go, http becomes https and the
    // trailing /edit becomes /viewform.
    s["songbook_form_url"] = ("<http://" + songbook::FORM_HOST() + "/forms/d/AbC/edit>").toStdString();
    songbook::PublishResult r = songbook::publish(s, songs, client_of(server));
    EXPECT_TRUE(r.ok) << r.message.toStdString();
    // The queued reply holds neither a count nor a url, so the 2 comes from the list that was sent
    // and the link below from PAGE_BASE plus the cleaned address.
    EXPECT_EQ(r.message, QStringLiteral("Songbook updated: 2 songs."));
    EXPECT_EQ(r.url, songbook::PAGE_BASE + QStringLiteral("my-show"));

    // Has to stop the test on failure, since first() must not be called on an empty list.
    ASSERT_EQ(server.received().size(), 1);
    const test::Received got = server.received().first();
    EXPECT_EQ(got.method, "POST");
    EXPECT_EQ(got.path, "/v1/songbook");
    EXPECT_EQ(got.headers.value("content-type"), "application/json");
    EXPECT_EQ(got.headers.value("user-agent"), "VelmoraHost/1.5.90");
    EXPECT_EQ(got.body.toStdString(), "[[\"Zo\xc3\xab\",\"\xf0\x9f\x8e\xa4 \\\"Live\\\"\"],[\"\",\"Intro\"]]");
    const QByteArray meta = got.headers.value("x-vlm-meta");
    // The header uses the URL-safe base64 alphabet without padding, so none of these three
    // characters may appear.
    EXPECT_FALSE(meta.contains('=') || meta.contains('+') || meta.contains('/'));
    // By default Qt skips characters it can't decode. The abort option makes such input fail
    // instead, so a damaged header can't pass by luck.
    const QByteArray decoded = QByteArray::fromBase64(meta, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    const std::string want = "{\"token\": \"" + TOKEN.toStdString() + "\", \"mid\": \"mid-7\", \"slug\": \"my-show\", "
                             "\"title\": \"" + std::string(59, 't') + "\\u00e9\", \"form_url\": \"https://" +
                             songbook::FORM_HOST().toStdString() + "/forms/d/AbC/viewform\", \"count\": 2, \"theme\": \"ocean\"}";
    EXPECT_EQ(decoded.toStdString(), want);
    EXPECT_FALSE(got.body.contains(TOKEN.toUtf8()));
}

TEST_F(SongbookService, PublishReadsTheReply) {
    test::HttpsServer server;
    // Valid JSON with a true "ok", so only its size of just over 70,000 bytes sets it apart from a
    // success. It has to end in the same message as an unreachable server.
    const QByteArray big = "{\"ok\": true, \"pad\": \"" + QByteArray(70000, 'x') + "\"}";
    const SongList one{{QStringLiteral("A"), QStringLiteral("B")}};
    struct Case { test::Reply reply; const SongList* songs; bool ok; QString message; QString url; };
    // Success needs status 200 and a truthy "ok": 1 will do, but 201 with true won't. The reply's
    // count wins over the list length, so two songs are reported as 2,000. An empty url falls back
    // to PAGE_BASE plus the address, and an empty message to a text with the status code.
    const Case cases[] = {
        {test::Reply::with(200, R"({"ok": true, "count": 2000, "url": "https://x.test/s/abc"})"), &TWO, true,
         QStringLiteral("Songbook updated: 2,000 songs."), QStringLiteral("https://x.test/s/abc")},
        {test::Reply::with(200, R"({"ok": 1, "url": ""})"), &one, true, QStringLiteral("Songbook updated: 1 songs."),
         songbook::PAGE_BASE + QStringLiteral("abc")},
        {test::Reply::with(200, R"({"ok": false, "message": "Slow down."})"), &TWO, false, QStringLiteral("Slow down."), QString()},
        {test::Reply::with(200, R"({"message": ""})"), &TWO, false, QStringLiteral("Couldn't update the songbook (error 200)."), QString()},
        {test::Reply::with(201, R"({"ok": true})"), &TWO, false, QStringLiteral("Couldn't update the songbook (error 201)."), QString()},
        {test::Reply::with(403, R"({"message": "Sign in again."})"), &TWO, false, QStringLiteral("Sign in again."), QString()},
        {test::Reply::with(404, ""), &TWO, false, QStringLiteral("Couldn't update the songbook (error 404)."), QString()},
        {test::Reply::with(500, "<html><body>oops</body></html>"), &TWO, false, QStringLiteral("Server error 500"), QString()},
        {test::Reply::with(200, big), &TWO, false,
         QStringLiteral("Couldn't reach the Velmora server. Check the internet connection."), QString()},
    };
    for (const Case& c : cases) {
        server.push(c.reply);
        songbook::PublishResult r = songbook::publish(settings("Show", "abc"), *c.songs, client_of(server));
        // The cut at 60 bytes keeps the oversized reply from flooding the output when a case
        // fails.
        EXPECT_EQ(r.ok, c.ok) << c.reply.body.left(60).toStdString();
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.url, c.url);
    }
    // A reply that is JSON but not an object is an error for the caller.
    server.push(test::Reply::with(200, "[1, 2]"));
    EXPECT_THROW(songbook::publish(settings("Show", "abc"), TWO, client_of(server)), ValueError);
    // Closing the log first means the failure lines from the cases above can be looked for now.
    // TearDown then searches the same log for the token.
    log::shutdown_logging();
    EXPECT_TRUE(test::read_log().contains(QStringLiteral("songbook upload failed: ")));
}

// Two failures before any reply: an address that isn't https is refused with no request recorded,
// so the token isn't sent, and a dead address gives the connection message.
TEST_F(SongbookService, UploadNeedsHttpsAndAnAnswer) {
    test::HttpsServer plain(false, true);
    auto insecure = std::make_shared<const net::ServiceClient>(plain.url(), QStringLiteral("m"), TOKEN);
    songbook::PublishResult r = songbook::publish(settings("Show", "abc"), TWO, insecure);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.contains(QStringLiteral("https")));
    EXPECT_TRUE(plain.received().isEmpty());

    // Nobody listens at this address any more.
    QString gone;
    {
        // The inner block destroys the server before the client is used. Its URL has to be copied
        // out while it is still alive.
        test::HttpsServer closed;
        gone = closed.url();
    }
    auto unreachable = std::make_shared<const net::ServiceClient>(gone, QStringLiteral("m"), TOKEN);
    r = songbook::publish(settings("Show", "abc"), TWO, unreachable);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, QStringLiteral("Couldn't reach the Velmora server. Check the internet connection."));
}

TEST_F(SongbookService, CheckSlugTellsFreeMineOrTaken) {
    test::HttpsServer server;
    struct Case { test::Reply reply; std::optional<bool> available; QString message; };
    // The result has three states: true for free or already mine, false for taken, and nullopt
    // when the service gave no usable answer. "mine" is looked at before "available", and both go
    // by truthiness, so "yes" counts as true while 0, null and an empty list count as false. With
    // status 403 even a true "ok" leaves the answer open.
    const Case cases[] = {
        {test::Reply::with(200, R"({"ok": true, "mine": true, "available": true})"), true, QStringLiteral("That's your songbook's address.")},
        {test::Reply::with(200, R"({"ok": true, "mine": 0, "available": "yes"})"), true, QStringLiteral("Available!")},
        {test::Reply::with(200, R"({"ok": true, "mine": null, "available": []})"), false, QStringLiteral("Someone else is using that address.")},
        {test::Reply::with(200, R"({"ok": false, "message": "Busy."})"), std::nullopt, QStringLiteral("Busy.")},
        {test::Reply::with(200, R"({"message": ""})"), std::nullopt, QStringLiteral("Couldn't check right now.")},
        {test::Reply::with(403, R"({"ok": true, "message": "No account."})"), std::nullopt, QStringLiteral("No account.")},
        {test::Reply::with(502, "bad gateway"), std::nullopt, QStringLiteral("Server error 502")},
    };
    for (const Case& c : cases) {
        server.push(c.reply);
        // publish would refuse this address, but check_slug neither validates nor cleans it, so
        // callers have to do that themselves.
        songbook::SlugCheck got = songbook::check_slug(QStringLiteral("Raw Slug"), client_of(server));
        EXPECT_EQ(got.available, c.available) << c.reply.body.toStdString();
        EXPECT_EQ(got.message, c.message);
    }
    const test::Received sent = server.received().last();
    EXPECT_EQ(sent.path, "/v1/songbook/check");
    const Json body = json::loads(sent.body);
    EXPECT_EQ(body["token"], TOKEN.toStdString());
    EXPECT_EQ(body["slug"], "Raw Slug");  // sent unchanged
    server.push(test::Reply::with(200, "[true]"));
    EXPECT_THROW(songbook::check_slug(QStringLiteral("abc"), client_of(server)), ValueError);
}

// Doubt counts as online: a refused check, a server error, an odd reply or no connection all give
// true. False takes a 200 reply with a true "ok" and no true "mine".
TEST_F(SongbookService, StillOnlineIsFalseOnlyWhenTheServiceSaysSo) {
    test::HttpsServer server;
    struct Case { test::Reply reply; bool online; };
    const Case cases[] = {
        {test::Reply::with(200, R"({"ok": true, "mine": true})"), true},
        {test::Reply::with(200, R"({"ok": true, "available": true})"), false},
        {test::Reply::with(200, R"({"ok": false})"), true},
        {test::Reply::with(500, R"({"ok": true})"), true},
        {test::Reply::with(200, "[1]"), true},
    };
    for (const Case& c : cases) {
        server.push(c.reply);
        EXPECT_EQ(songbook::_still_online(QStringLiteral("  My-Show "), client_of(server)), c.online) << c.reply.body.toStdString();
    }
    // Unlike check_slug, this call trims and lowercases the address before sending it.
    EXPECT_EQ(json::loads(server.received().first().body)["slug"], "my-show");
    server.push(test::Reply::with(200, R"({"ok": true})"));
    // An empty address is still sent to the service, and the missing "mine" in its reply is what
    // makes the result false.
    EXPECT_FALSE(songbook::_still_online(QString(), client_of(server)));
    EXPECT_EQ(json::loads(server.received().last().body)["slug"], "");

    QString gone;
    {
        test::HttpsServer closed;
        gone = closed.url();
    }
    auto unreachable = std::make_shared<const net::ServiceClient>(gone, QStringLiteral("m"), TOKEN);
    EXPECT_TRUE(songbook::_still_online(QStringLiteral("abc"), unreachable));
    // The same outage that _still_online reports as true is an open answer here, with a message to
    // show.
    const songbook::SlugCheck offline = songbook::check_slug(QStringLiteral("abc"), unreachable);
    EXPECT_FALSE(offline.available.has_value());
    EXPECT_TRUE(offline.message.startsWith(QStringLiteral("Couldn't reach")));
}

TEST_F(SongbookService, UnpublishTakesTheSongbookDown) {
    test::HttpsServer server;
    struct Case { test::Reply reply; bool ok; QString message; };
    // Only status 200 together with a true "ok" counts as taken down, so the 401 row fails in
    // spite of its body. Without a message in the reply, a fixed text is used.
    const Case cases[] = {
        {test::Reply::with(200, R"({"ok": true})"), true, QStringLiteral("Your online songbook was taken down.")},
        {test::Reply::with(200, R"({"ok": false, "message": "Nothing to remove."})"), false, QStringLiteral("Nothing to remove.")},
        {test::Reply::with(200, "{}"), false, QStringLiteral("Couldn't take the songbook down right now.")},
        {test::Reply::with(401, R"({"ok": true})"), false, QStringLiteral("Couldn't take the songbook down right now.")},
    };
    for (const Case& c : cases) {
        server.push(c.reply);
        const auto [ok, message] = songbook::unpublish(client_of(server));
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(message, c.message);
    }
    const test::Received sent = server.received().last();
    EXPECT_EQ(sent.path, "/v1/songbook/delete");
    const Json body = json::loads(sent.body);
    EXPECT_EQ(body["token"], TOKEN.toStdString());
    // The request carries the token but no address, so it is up to the service to find the
    // songbook from the account.
    EXPECT_FALSE(body.contains("slug"));
    // A bare string is valid JSON but not an object, so it has to throw instead of turning into a
    // failure message.
    server.push(test::Reply::with(200, "\"ok\""));
    EXPECT_THROW(songbook::unpublish(client_of(server)), ValueError);

    QString gone;
    {
        test::HttpsServer closed;
        gone = closed.url();
    }
    const auto [ok, message] = songbook::unpublish(std::make_shared<const net::ServiceClient>(gone, QStringLiteral("m"), TOKEN));
    EXPECT_FALSE(ok);
    EXPECT_TRUE(message.startsWith(QStringLiteral("Couldn't reach")));
}
}  // namespace VELMORA_UNITY_ID
