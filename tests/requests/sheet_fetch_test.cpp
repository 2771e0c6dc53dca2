/*
 * Tests the way from a pasted sheet link to its CSV text: rewriting the link, deciding whether it
 * is a sheet link, downloading the body, and running that download in the background through
 * Fetcher. The download tests talk to a local server that is given its replies before each
 * request. They check both what the caller receives and how many requests reached the server.
 */
#include "velmora/requests/sheet_fetch.h"

#include "tests/support/https_server.h"
#include "tests/support/log_line_wait.h"
#include "tests/support/wait.h"
#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/net/https.h"

#include <QList>
#include <gtest/gtest.h>

#include <memory>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using requests::csv_url;
using requests::fetch_csv;
using requests::Fetcher;

namespace {

// Builds a successful reply; the type can be replaced because a body is also judged by its content
// type.
test::Reply csv(const QByteArray& body, const QByteArray& type = "text/csv; charset=utf-8") {
    test::Reply r = test::Reply::with(200, body);
    r.content_type = type;
    return r;
}

// One emission of Fetcher::done, with the fields in the order of the signal's arguments.
struct Done {
    QString text, err, url;
};

}  // namespace

TEST(SheetAddress, PastedLinksBecomeTheCsvAddress) {
    const QString h = QStringLiteral("https://%1").arg(QLatin1String(requests::SHEETS_HOST));
    // Links under /d/e/ turn into pub?output=csv and those under /d/ID into export?format=csv.
    // Other addresses get format=csv appended, with "?" or "&" depending on whether a query is
    // there already. The gid is carried over, and one in the query beats one after "#": gid=5 with
    // #gid=9 gives gid=5.
    const std::pair<QString, QString> cases[] = {
        {h + "/spreadsheets/d/e/KEY/pubhtml?gid=5&single=true", h + "/spreadsheets/d/e/KEY/pub?output=csv&gid=5"},
        {h + "/spreadsheets/d/e/KEY/pubhtml", h + "/spreadsheets/d/e/KEY/pub?output=csv"},
        {h + "/spreadsheets/d/e/KEY/pub?gid=0&single=true&output=csv", h + "/spreadsheets/d/e/KEY/pub?output=csv&gid=0"},
        {h + "/spreadsheets/d/ID/edit#gid=123", h + "/spreadsheets/d/ID/export?format=csv&gid=123"},
        {h + "/spreadsheets/d/ID/edit", h + "/spreadsheets/d/ID/export?format=csv"},
        {"https://example.org/sheet.csv", "https://example.org/sheet.csv?format=csv"},
        {"https://example.org/get?id=7", "https://example.org/get?id=7&format=csv"},
        {"  " + h + "/spreadsheets/d/ID/edit\t", h + "/spreadsheets/d/ID/export?format=csv"},
        {h + "/spreadsheets/d/e/KEY/pubhtml?gid=5&x=1#gid=9", h + "/spreadsheets/d/e/KEY/pub?output=csv&gid=5"},
        {"", ""}, {" \n\t", ""}, {QString(), ""},
    };
    for (const auto& [link, expected] : cases) EXPECT_EQ(csv_url(link), expected) << link.toStdString();
}

TEST(SheetAddress, OnlyTheServicesOwnHostIsASheetLink) {
    const QString host = QLatin1String(requests::SHEETS_HOST);
    const std::pair<QString, bool> cases[] = {
        {"https://" + host + "/spreadsheets/d/e/KEY/pubhtml", true},
        {"  HTTPS://" + host.toUpper() + "/spreadsheets/d/ID/edit#gid=1 ", true},
        {"http://127.0.0.1:8080/spreadsheets/d/e/KEY/pubhtml", true},
        // the service's name elsewhere in the address
        {"https://evil.example/" + host + "/spreadsheets/d/e/KEY/pubhtml", false},
        {"https://evil.example/x?u=" + host + "/spreadsheets/", false},
        {"https://" + host + ".evil.example/spreadsheets/d/e/KEY/pubhtml", false},
        {"https://" + host + "@evil.example/spreadsheets/d/e/KEY/pubhtml", false},
        {"https://me@" + host + "/spreadsheets/d/e/KEY/pubhtml", false},
        // not https, not a sheet, not an address
        {"http://" + host + "/spreadsheets/d/e/KEY/pubhtml", false},
        {"https://" + host + "/forms/d/e/KEY/viewform", false},
        {host + "/spreadsheets/d/e/KEY/pubhtml", false},
        {"", false},
    };
    for (const auto& [link, ok] : cases) EXPECT_EQ(requests::is_sheet_link(link), ok) << link.toStdString();
}

// Each test gets its own fixture object and so its own server, which is why the request counts
// below start from zero.
class SheetFetch : public ::testing::Test {
protected:
    test::HttpsServer server{false, true};  // plain HTTP on 127.0.0.1
    // A fatal failure in SetUp skips the test body, so no test runs against a server that didn't
    // start.
    void SetUp() override { ASSERT_TRUE(server.ok()); }
};

TEST_F(SheetFetch, BodiesAreDecodedOrRefused) {
    const QString not_sheet =
        QStringLiteral("That link isn't a published sheet. In Google Sheets use File > Share > Publish to web.");
    // Either text or err is meant to count: an empty err marks a case that must succeed.
    struct Case {
        const char* what;
        test::Reply reply;
        QString text;  // expected text, when no error
        QString err;   // expected start of the message
    };
    const Case cases[] = {
        {"plain csv", csv("Name\nAda\n"), "Name\nAda\n", ""},
        {"byte-order mark", csv("\xEF\xBB\xBFName\n"), "Name\n", ""},
        {"bad bytes", csv("N\xFFme\n"), QStringLiteral("N\uFFFDme\n"), ""},
        {"html by type", csv("Name\nAda\n", "Text/HTML; charset=utf-8"), "", not_sheet},
        {"html by its first character", csv(" \r\n\t<!doctype html>", "text/csv"), "", not_sheet},
        {"error status", test::Reply::with(404, "gone"), "", "HTTP Error 404"},
        {"too large", csv(QByteArray(17 * 1024 * 1024, 'a')), "", "The sheet is too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The reply has to be queued before the fetch, which blocks until it has a result.
        server.push(c.reply);
        try {
            EXPECT_EQ(fetch_csv(server.url() + "/sheet"), c.text);
            // Reached only when nothing was thrown, so a case that expects an error fails here.
            EXPECT_TRUE(c.err.isEmpty());
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().startsWith(c.err)) << e.message().toStdString();
            // Needed besides the check above, since every message starts with an empty string and
            // an unexpected error would pass.
            EXPECT_FALSE(c.err.isEmpty());
        }
    }
    const QList<test::Received> got = server.received();
    // A refused body still costs one request, so the server has seen exactly one for each case.
    ASSERT_EQ(got.size(), std::size(cases));
    EXPECT_EQ(got[0].method, "GET");
    EXPECT_EQ(got[0].headers.value("user-agent"), "VelmoraHost");
}

// The server accepts the request and never answers, so only the limit of 1.0 passed here can end
// the call.
TEST_F(SheetFetch, SilenceEndsAtTheTimeLimit) {
    server.push(test::Reply::silence());
    EXPECT_THROW(fetch_csv(server.url() + "/sheet", 1.0), net::NetError);
}

TEST_F(SheetFetch, OnlySafeAddressesAreOpened) {
    // These fail as ValueError, not as a network error. Plain http to example.org is refused
    // although the same scheme works for the local server.
    for (const char* url : {"file:///etc/passwd", "http://example.org/sheet", "ftp://127.0.0.1/x", "http:///x", "not a link"}) {
        EXPECT_THROW(fetch_csv(QString::fromLatin1(url)), ValueError) << url;
    }
    EXPECT_EQ(server.received().size(), 0);
}

TEST_F(SheetFetch, FetcherRunsOneDownloadAtATimeAndReportsItsAddress) {
    Fetcher f;
    QList<Done> done;
    QObject::connect(&f, &Fetcher::done, &f, [&](const QString& text, const QString& err, const QString& url) {
        done << Done{text, err, url};
    });
    test::Reply slow = csv("Name\nAda\n");
    // The delay keeps the first download running while the second start is made; without it that
    // start might find the fetcher idle.
    slow.delay_ms = 300;
    server.push(slow);
    server.push(test::Reply::with(500, "oops"));
    const QString first = server.url() + "/one", second = server.url() + "/two";
    f.start(QString());  // nothing to fetch
    EXPECT_FALSE(f.busy());
    f.start(first);
    EXPECT_TRUE(f.busy());
    f.start(second);  // dropped while the first runs
    ASSERT_TRUE(test::wait_until([&] { return !done.isEmpty(); }));
    EXPECT_EQ(done[0].text, "Name\nAda\n");
    EXPECT_EQ(done[0].err, "");
    EXPECT_EQ(done[0].url, first);
    // The dropped start was not queued, so the second address has to be started again once the
    // first result is in.
    f.start(second);
    ASSERT_TRUE(test::wait_until([&] { return done.size() == 2; }));
    EXPECT_EQ(done[1].text, "");
    EXPECT_TRUE(done[1].err.startsWith("HTTP Error 500")) << done[1].err.toStdString();
    EXPECT_EQ(done[1].url, second);
    // Four starts, two requests: the empty address and the dropped one never reached the server.
    EXPECT_EQ(server.received().size(), 2);
}

TEST_F(SheetFetch, AFetcherDestroyedMidDownloadIsLeftAlone) {
    server.push(test::Reply::held_back(csv("Name\n")));
    auto f = std::make_unique<Fetcher>();
    f->start(server.url() + "/sheet");
    // Makes sure the download is really under way before its owner is destroyed; otherwise the
    // reset could come before any request.
    ASSERT_TRUE(server.wait_for_requests(1));
    f.reset();
    // The download ends after its owner is gone; nothing may reach the freed object.
    const test::LogLineWait dropped(QStringLiteral("sheet-fetch: result dropped, its receiver has gone"));
    // The log wait above is set up before the reply is let go, so the line can't be written before
    // anyone listens for it.
    EXPECT_EQ(server.release(), 1);
    EXPECT_TRUE(dropped.wait_for(1));
}
}  // namespace VELMORA_UNITY_ID
