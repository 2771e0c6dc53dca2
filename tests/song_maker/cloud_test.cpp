/*
 * Runs the cloud studio client against a local HTTPS server that hands out scripted replies, then
 * compares what the client returned or threw with what the server received. Replies are pushed in
 * the order the client will ask for them, so a test's pushes spell out its expected sequence of
 * requests; a fallback reply serves where one answer fits them all. The upload tests share a
 * fixture that records retry waits instead of sleeping. The last test needs no server: it walks
 * through the settings and the launcher file that decide whether song making is ready.
 */
#include "tests/support/https_server.h"
#include "tests/support/profile.h"
#include "tests/song_maker/error_of.h"
#include "velmora/base/version.h"
#include "velmora/config/settings.h"
#include "velmora/song_maker/studio.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::song_maker;

namespace {

QString error_of(const std::function<void()>& f) { return test::studio_error_of(f); }

// Compared as a whole sentence, so a change of wording in the client has to be made here too.
const QString CANT_REACH = QStringLiteral("Can't reach Velmora Studio. Check this computer's internet connection.");

// A start reply asking for `parts` parts of `size` bytes.
QByteArray start_reply(int parts, int size, const char* upload_id = "up/1 x") {
    // The part count goes out as a JSON string while the size is a number, so the client has to
    // read both forms. The default upload id holds a slash and a space, which shows whether it is
    // encoded in the address. It is filled in last, so a percent sign in it is never taken for a
    // placeholder.
    return QStringLiteral(R"({"id": "p7", "uploads": [{"part_size": %1, "parts": "%2", "upload_id": "%3"}]})")
        .arg(size)
        .arg(parts)
        .arg(QLatin1String(upload_id))
        .toUtf8();
}

// One arg() call fills both places: part 2 gives partNumber 2 and etag "e2".
QByteArray part_reply(int n) { return QStringLiteral(R"({"partNumber": %1, "etag": "e%1"})").arg(n).toUtf8(); }

// The client's sleeper points back at this object, so an Upload must outlive the clients it makes
// and stay where it is; the tests declare it before the client.
struct Upload {
    test::HttpsServer server{false, true};
    std::vector<double> waits;

    CloudStudio client() {
        CloudStudio c(QStringLiteral("k-secret-123"), server.url());
        // Waits are only noted, in seconds, so a test with waits of 2, 4 and 6 does not take those
        // 12 seconds.
        c.sleeper = [this](double s) { waits.push_back(s); };
        return c;
    }
    QList<test::Received> puts() const {
        QList<test::Received> out;
        // Keeps the order of arrival and counts repeated tries, so indexes into the result are
        // tries, not part numbers.
        for (const auto& r : server.received())
            if (r.method == "PUT") out << r;
        return out;
    }
};

}  // namespace

TEST(CloudStudio, PrefixHeadersAndBase) {
    EXPECT_EQ(CloudStudio("k").base, CLOUD_STUDIO);
    EXPECT_EQ(CloudStudio("k", "https://studio.example.test///").base, QStringLiteral("https://studio.example.test"));
    // A plain http address is refused in the constructor, with a message that names the setting to
    // correct.
    EXPECT_TRUE(error_of([] { CloudStudio("k", "http://studio.example.test"); }).contains("studio_cloud_url"));
    EXPECT_TRUE(CloudStudio("k").cloud());

    test::HttpsServer server(false, true);
    ASSERT_TRUE(server.ok());
    server.set_fallback(test::Reply::with(200, "{}"));
    CloudStudio c("k-1", server.url());
    // The prefix is added only when the path starts with "/api/". A later "/api/" is left alone, a
    // path already prefixed is not prefixed twice, and "/apix" shows that the closing slash
    // counts.
    const struct {
        QString path;
        QByteArray sent;
    } paths[] = {
        {"/api/me", "/worker/host/api/me"},
        {"/api/x/api/y?q=/api/", "/worker/host/api/x/api/y?q=/api/"},
        {"/worker/host/disconnect", "/worker/host/disconnect"},
        {"/apix", "/apix"},
    };
    for (const auto& p : paths) c.req("GET", p.path)->close();
    // The caller's header replaces the client's own even when its name is in lower case.
    c.req("POST", "/api/me", QByteArray("x"), {{"authorization", "Bearer other"}, {"Content-Type", "text/plain"}})->close();
    c.req("GET", "/api/me", std::nullopt, {{"User-Agent", "Mine"}})->close();

    const auto got = server.received();
    // Four requests from the table and two with their own headers; the fixed indexes 4 and 5 below
    // rely on this count.
    ASSERT_EQ(got.size(), 6);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(got[i].path, paths[i].sent);
        EXPECT_EQ(got[i].headers.value("authorization"), "Bearer k-1");
        EXPECT_EQ(got[i].headers.value("user-agent"), QByteArray("VelmoraHost/") + APP_VERSION);
    }
    EXPECT_EQ(got[4].headers.value("authorization"), "Bearer other");
    EXPECT_EQ(got[4].headers.value("content-type"), "text/plain");
    EXPECT_EQ(got[4].headers.value("user-agent"), QByteArray("VelmoraHost/") + APP_VERSION);
    EXPECT_EQ(got[5].headers.value("user-agent"), "Mine");
    EXPECT_EQ(got[5].headers.value("authorization"), "Bearer k-1");
}

TEST(CloudStudio, ErrorRepliesAndAliveKeepsTheLastError) {
    test::HttpsServer server(false, true);
    ASSERT_TRUE(server.ok());
    CloudStudio c("k", server.url());
    const struct {
        int status;
        QByteArray body;
        // The service's own sentence is shown when there is one; an empty, null or non-JSON error
        // falls back to the status number.
        QString want;
    } cases[] = {
        {428, R"({"error": "terms"})", "Sign in at " + studio_site() + " once and accept the Terms, then try again."},
        {402, R"({"error": "Out of song credits."})", "Out of song credits."},
        {500, "", "Velmora Studio said 500"},
        {500, "plain words", "Velmora Studio said 500"},
        {400, R"({"error": null, "detail": "x"})", "Velmora Studio said 400"},
        {400, R"({"error": ""})", "Velmora Studio said 400"},
    };
    for (const auto& k : cases) {
        server.push(test::Reply::with(k.status, k.body));
        EXPECT_EQ(error_of([&] { c.json("GET", "/api/me"); }), k.want) << k.body.constData();
    }

    server.push(test::Reply::with(401, R"({"error": "That key was revoked."})"));
    // alive() turns the failure into false and keeps its text, where json() throws.
    EXPECT_FALSE(c.alive());
    EXPECT_EQ(c.last_error, QStringLiteral("That key was revoked."));
    server.push(test::Reply::with(200, R"({"credits": 3})"));
    EXPECT_TRUE(c.alive());
    // A later success does not clear the text, so last_error alone does not tell whether the key
    // works now.
    EXPECT_EQ(c.last_error, QStringLiteral("That key was revoked."));
    EXPECT_EQ(server.received().last().path, "/worker/host/api/me");
}

TEST(CloudStudio, RedirectIsNotFollowedAndTheKeyStaysHome) {
    test::HttpsServer server(false, true), elsewhere(false, true);
    ASSERT_TRUE(server.ok() && elsewhere.ok());
    server.push(test::Reply::redirect(elsewhere.url() + "/steal"));
    CloudStudio c("k-secret-123", server.url());
    EXPECT_EQ(error_of([&] { c.account(); }), QStringLiteral("Velmora Studio said 302"));
    // Not even a request without the key may reach the second server.
    EXPECT_TRUE(elsewhere.received().isEmpty());
}

TEST(CloudStudio, UntrustedCertificateCantBeReachedAndTheKeyIsNotLogged) {
    test::HttpsServer other(true);
    if (!other.ok()) GTEST_SKIP() << "openssl could not make the test certificates";
    CloudStudio c("k-secret-123", other.url());
    EXPECT_EQ(error_of([&] { c.account(); }), CANT_REACH);
    // The connection has to fail before any request is sent, since the request would carry the
    // key.
    EXPECT_TRUE(other.received().isEmpty());
    EXPECT_FALSE(test::read_log().contains("k-secret-123"));
}

TEST(CloudStudio, PartFailingThriceIsRetriedWithGrowingWaitsAndRecordedOnce) {
    Upload u;
    ASSERT_TRUE(u.server.ok());
    const QString song = test::write_file(test::make_temp_dir() + "/My \"Song\".mp3", "0123456789");
    // Ten bytes in parts of four make "0123", "4567" and "89". With part 2 failing three times
    // that is one start, six PUTs and one finish: eight replies.
    u.server.push(test::Reply::with(200, start_reply(3, 4)));
    u.server.push(test::Reply::with(200, part_reply(1)));
    for (int i = 0; i < 3; ++i) u.server.push(test::Reply::with(503, R"({"error": "busy"})"));
    u.server.push(test::Reply::with(200, part_reply(2)));
    u.server.push(test::Reply::with(200, part_reply(3)));
    u.server.push(test::Reply::with(200, "{}"));
    CloudStudio c = u.client();
    EXPECT_EQ(c.create(song, "Title", "la la", true), QStringLiteral("p7"));
    EXPECT_EQ(u.waits, (std::vector<double>{2, 4, 6}));

    const auto got = u.server.received();
    ASSERT_EQ(got.size(), 8);
    EXPECT_EQ(got[0].path, "/worker/host/api/projects/start");
    // The body is compared byte for byte, so key order and spacing matter. The lyrics "la la"
    // passed to create() are left out when transcribing is asked for.
    EXPECT_EQ(got[0].body, R"({"title": "Title", "lyrics": "", "transcribe": true, "language": "en", "split_backing": "0", )"
                           R"("song": {"name": "My \"Song\".mp3", "size": 10}})");
    const auto puts = u.puts();
    ASSERT_EQ(puts.size(), 6);
    // The upload id is percent-encoded in the address but goes back unchanged in the finish body.
    EXPECT_EQ(puts[0].path, "/worker/host/api/upload/p7/1?upload_id=up%2F1%20x");
    EXPECT_EQ(puts[0].headers.value("content-type"), "application/octet-stream");
    EXPECT_EQ(puts[0].body, "0123");
    // Tries 1 to 4 are all part 2, and each must send the whole part again from its start.
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(puts[i].body, "4567");
    EXPECT_EQ(puts[5].body, "89");
    EXPECT_EQ(got[7].path, "/worker/host/api/projects/p7/finish");
    // Part 2 was sent four times but is listed once, with the etag of the try that succeeded.
    EXPECT_EQ(got[7].body, R"({"song": {"upload_id": "up/1 x", "parts": [{"partNumber": 1, "etag": "e1"}, )"
                           R"({"partNumber": 2, "etag": "e2"}, {"partNumber": 3, "etag": "e3"}]}})");
}

TEST(CloudStudio, FourthFailureEndsTheUploadWithoutFinish) {
    Upload u;
    ASSERT_TRUE(u.server.ok());
    const QString song = test::write_file(test::make_temp_dir() + "/s.mp3", "abc");
    u.server.push(test::Reply::with(200, start_reply(1, 8)));
    u.server.set_fallback(test::Reply::with(500, ""));
    CloudStudio c = u.client();
    EXPECT_EQ(error_of([&] { c.create(song, "T", "", false); }), QStringLiteral("Velmora Studio said 500"));
    EXPECT_EQ(u.waits, (std::vector<double>{2, 4, 6}));
    // One start and four tries; no wait follows the last failure, and no finish is sent.
    EXPECT_EQ(u.server.received().size(), 5);
}

TEST(CloudStudio, StalledPartIsAFailedTry) {
    Upload u;
    ASSERT_TRUE(u.server.ok());
    const QString song = test::write_file(test::make_temp_dir() + "/s.mp3", "abc");
    u.server.push(test::Reply::with(200, start_reply(1, 8)));
    u.server.push(test::Reply::silence());
    u.server.push(test::Reply::with(200, part_reply(1)));
    u.server.push(test::Reply::with(200, "{}"));
    CloudStudio c = u.client();
    // Set short so that the silent reply runs into the timeout quickly.
    c.part_timeout = 0.5;
    EXPECT_EQ(c.create(song, "T", "", false), QStringLiteral("p7"));
    EXPECT_EQ(u.waits, (std::vector<double>{2}));
    EXPECT_EQ(u.puts().size(), 2);
    EXPECT_TRUE(u.server.received().last().body.contains(R"("parts": [{"partNumber": 1, "etag": "e1"}])"));
}

TEST(CloudStudio, PartsAreTheServicesCountWhateverTheFileHolds) {
    const struct {
        QByteArray file;
        int parts, size;
        // The bodies expected in order, one for each part the service asked for.
        QList<QByteArray> bodies;
    } cases[] = {
        {"", 2, 5, {"", ""}},              // empty file
        {"abcd", 3, 4, {"abcd", "", ""}},  // surplus parts go empty
        {"abcd", 1, 2, {"ab"}},            // a short count leaves the rest unsent
    };
    for (const auto& k : cases) {
        Upload u;
        ASSERT_TRUE(u.server.ok());
        const QString song = test::write_file(test::make_temp_dir() + "/s.mp3", k.file);
        u.server.push(test::Reply::with(200, start_reply(k.parts, k.size)));
        for (int n = 1; n <= k.parts; ++n) u.server.push(test::Reply::with(200, part_reply(n)));
        u.server.push(test::Reply::with(200, "{}"));
        CloudStudio c = u.client();
        EXPECT_EQ(c.create(song, "T", "", false), QStringLiteral("p7"));
        QList<QByteArray> bodies;
        for (const auto& r : u.puts()) bodies << r.body;
        EXPECT_EQ(bodies, k.bodies) << k.file.constData();
        // The start request gives the full file size, 4 for "abcd", even in the case where only
        // "ab" is sent.
        EXPECT_TRUE(u.server.received().first().body.contains(QByteArray("\"size\": ") + QByteArray::number(k.file.size())));
    }
}

TEST(CloudStudio, StartReplyWithoutUploadsSendsNoPart) {
    Upload u;
    ASSERT_TRUE(u.server.ok());
    const QString song = test::write_file(test::make_temp_dir() + "/s.mp3", "abc");
    u.server.push(test::Reply::with(200, R"({"id": "p7", "uploads": []})"));
    CloudStudio c = u.client();
    EXPECT_THROW(c.create(song, "T", "", false), ValueError);
    EXPECT_EQ(u.server.received().size(), 1);
    EXPECT_THROW(c.create(test::make_temp_dir() + "/none.mp3", "T", "", false), OSError);
    // The count is still 1: a file that can't be opened fails before the start request.
    EXPECT_EQ(u.server.received().size(), 1);
}

TEST(CloudStudio, ReadyTable) {
    const QByteArray old_home = qgetenv("HOME");
    const QString home = test::make_temp_dir("home");
    // HOME points at an empty folder, so a launcher in the real home can't make ready() true.
    qputenv("HOME", home.toUtf8());
    const QString settings_path = test::make_temp_dir() + "/settings.json";
    config::Settings s(settings_path);
    EXPECT_FALSE(ready(nullptr));
    EXPECT_FALSE(ready(&s));
    using namespace config::setting;
    s.set(SongmakerBeta, false);
    EXPECT_FALSE(ready(&s));
    s.set(SongmakerBeta, true);
    EXPECT_TRUE(ready(&s));
    // Set by its bare key to the number 0, which has to count as off just as false does.
    s.set(SongmakerBeta.key, 0);
    s.set(StudioKey, QString());
    EXPECT_FALSE(ready(&s));
    s.set(StudioKey, QStringLiteral("abc"));
    EXPECT_TRUE(ready(&s));
    // With the beta off and the key null, only the launcher can make the checks below true.
    s.set(StudioKey.key, nullptr);
    ASSERT_TRUE(QDir().mkpath(STUDIO_LAUNCHER()));  // a folder at the launcher's path does not count
    EXPECT_FALSE(ready(nullptr));
    ASSERT_TRUE(QDir().rmdir(STUDIO_LAUNCHER()));
    test::write_file(STUDIO_LAUNCHER(), "@echo off\r\n");
    EXPECT_TRUE(ready(nullptr));
    EXPECT_TRUE(ready(&s));
    qputenv("HOME", old_home);
}
}  // namespace VELMORA_UNITY_ID
