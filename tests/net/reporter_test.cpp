/*
 * Checks which log records, direct report() calls and start-up findings become crash reports, and
 * what those reports carry. A reporter is installed on the log, so a record written by a test can
 * become a report during that write, and a separate thread then posts it. The count for the run
 * lives in the reporter, while the day's count and the size of crash.log already seen live in the
 * settings, where a later run finds them. Tests of the counts alone post to an address where
 * nobody listens; tests of the posted JSON start an HTTPS server and wait for its requests.
 */
#include "tests/support/https_server.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"
#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/base/threads.h"
#include "velmora/config/paths.h"
#include "velmora/config/settings.h"
#include "velmora/net/crash_report/reporter.h"
#include "velmora/net/service.h"

#include <QDate>
#include <QFile>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::net::crash_report;
using json::Json;

// Records logged through lcWin carry the main window's logger name, which the log tail test looks
// for word for word.
VELMORA_LOGGER(lcWin, "velmora.ui.main_window")

namespace {

// The form in which the settings store crash_day; the day cap test compares the two as text.
QString today() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }

// Gives a test a fresh log and helpers for settings and reporters. The reporter is built on a
// reference to its settings, so tests declare the settings first and the reporter is destroyed
// before them.
class Reporter : public ::testing::Test {
protected:
    void SetUp() override {
        // The old log goes before logging opens the file, so that text found or counted in it
        // later was written by the current test.
        QFile::remove(config::join(config::LOG_DIR(), QStringLiteral("velmorahost.log")));
        log::setup_logging(config::LOG_DIR());
    }
    void TearDown() override {
        // Sending threads end on their own; the test process must not end under them.
        EXPECT_TRUE(test::wait_until([] { return sends_in_flight() == 0; }));
        // Logging stops last because a sending thread writes the outcome of its post to the log.
        log::shutdown_logging();
    }

    // Settings of their own and a reporter watching the log; reports go to `url` (nobody
    // listens there unless a test server does).
    std::shared_ptr<CrashReporter> make(config::Settings& s, const QString& url = QStringLiteral("https://127.0.0.1:1")) {
        auto r = std::make_shared<CrashReporter>(
            s, std::make_shared<const net::ServiceClient>(url, QStringLiteral("mid-r"), QStringLiteral("tok-r")));
        // From here on error records reach the reporter. A test that calls report() directly
        // doesn't depend on this step.
        r->install();
        return r;
    }
    // A new folder for each call means no count or crash log position carries over. Two reporters
    // share a daily count only when they are given the same settings object.
    std::unique_ptr<config::Settings> settings() {
        return std::make_unique<config::Settings>(test::make_temp_dir() + QStringLiteral("/settings.json"));
    }
};

}  // namespace

TEST_F(Reporter, ErrorRecordsWithATriggerBecomeReports) {
    struct Case { log::Level level; const char* logger; QString message; bool reported; };
    // A report needs a level of Error or above, a logger other than the reporter's own, and a
    // trigger text matched exactly: "Error in _on_play" counts, but neither "Error in: _on_play"
    // nor "error in _on_play" does. Leaving out velmora.crash_report keeps the reporter's own
    // errors from causing further reports.
    const Case cases[] = {
        {log::Level::Error, "main", "Unhandled error:\nValueError: boom", true},
        {log::Level::Critical, "main", "Thread error in scan:\nOSError: gone", true},
        {log::Level::Error, "velmora.ui.main_window", "Error in _on_play", true},
        {log::Level::Error, "velmora.playback", "the player keeps crashing, giving up", true},
        {log::Level::Warning, "main", "Unhandled error:\nValueError: boom", false},
        {log::Level::Warning, "velmora.mpvplayer", "player keeps crashing", false},
        {log::Level::Error, "velmora.ui.main_window", "Error in: _on_play", false},
        {log::Level::Error, "velmora.ui.main_window", "error in _on_play", false},
        {log::Level::Error, "velmora.crash_report", "Unhandled error:\nboom", false},
        {log::Level::Error, "velmora.db", "Could not save settings", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        auto s = settings();
        auto r = make(*s);
        log::write(c.level, QString::fromLatin1(c.logger), c.message);
        // Read without waiting, since the choice is made before the write returns. Nobody answers
        // at the default address, so the number stands for reports accepted, not delivered.
        EXPECT_EQ(r->sent_this_session(), c.reported ? 1 : 0);
        EXPECT_EQ(s->get("crash_day_count", 0), Json(c.reported ? 1 : 0));
    }
}

TEST_F(Reporter, ReportCarriesScrubbedTextAndTheLogTail) {
    if (!test::test_pki().ok) GTEST_SKIP() << "openssl could not make the test certificates";
    test::HttpsServer server;
    auto s = settings();
    auto r = make(*s, server.url());
    // The path in this warning must come out as a folder placeholder in the log tail, which shows
    // that the tail is scrubbed as well as the detail.
    log::warning(lcWin(), QStringLiteral("slow scan of /tmp/songs"));
    try {
        // Thrown for real so that log::exception finds a current exception to describe. The text
        // holds a quoted name and a file path, the two things expected to be replaced.
        throw ValueError(QStringLiteral("bad singer 'Ana Lee' in /tmp/songs/list.csv"));
    } catch (...) {
        log::exception(lcWin(), QStringLiteral("Error in _on_play"));
    }
    ASSERT_TRUE(server.wait_for_requests(1));
    Json body = json::loads(server.received().first().body);
    EXPECT_EQ(server.received().first().path, "/v1/crash");
    EXPECT_EQ(body["kind"], "error");
    EXPECT_EQ(body["summary"], "Error in _on_play");
    std::string detail = body["detail"];
    // The detail opens with the logged message, and the exception's text comes somewhere after it.
    EXPECT_EQ(detail.rfind("Error in _on_play\n", 0), 0u) << detail;
    EXPECT_NE(detail.find("ValueError: bad singer '...' in <file.csv>"), std::string::npos) << detail;
    EXPECT_EQ(detail.find("Ana"), std::string::npos);
    EXPECT_EQ(detail.find("0x"), std::string::npos) << "addresses change from run to run";
    EXPECT_EQ(std::string(body["sig"]).size(), 16u);
    EXPECT_FALSE(std::string(body["os"]).empty());
    std::string tail = body["log"];
    EXPECT_NE(tail.find("WARNING [MainThread] velmora.ui.main_window: slow scan of <folder>"), std::string::npos) << tail;
    EXPECT_NE(tail.find("ERROR [MainThread] velmora.ui.main_window: Error in _on_play"), std::string::npos) << tail;
    EXPECT_EQ(body["token"], "tok-r");
    EXPECT_EQ(body["mid"], "mid-r");
    // The sending thread writes this line after the server has answered, so the request can arrive
    // before the line is in the log. Hence the wait, which also makes sure that the token check
    // below sees the log with the send recorded.
    const QString sent_line = QStringLiteral("INFO [CrashReport] velmora.crash_report: crash report error sent: 200");
    EXPECT_TRUE(test::wait_until([&] { return test::read_log().contains(sent_line); })) << test::read_log().toStdString();
    EXPECT_FALSE(test::read_log().contains(QStringLiteral("tok-r")));
}

TEST_F(Reporter, DuplicatesAndCapsDropReports) {
    // The same error with other numbers in it is one report.
    {
        auto s = settings();
        auto r = make(*s);
        // The texts are "row 0 of 90", "row 17 of 91" and "row 34 of 92". They differ in digits
        // only, so the second and third are dropped as duplicates.
        for (int i = 0; i < 3; ++i) r->report("error", "x", QStringLiteral("Error in scan: row %1 of 9%2").arg(i * 17).arg(i));
        EXPECT_EQ(r->sent_this_session(), 1);
        r->report("crash", "x", QStringLiteral("Error in scan: row 1 of 91"));  // another kind is another report
        EXPECT_EQ(r->sent_this_session(), 2);
    }
    // Five per run; eight per day over two runs sharing the settings.
    {
        auto s = settings();
        auto first = make(*s), second = make(*s);
        // a to e use up the five of this run; f and g are dropped and leave the day's count at 5.
        for (QString word : {"a", "b", "c", "d", "e", "f", "g"}) first->report("error", word, "Error in " + word);
        EXPECT_EQ(first->sent_this_session(), 5);
        // The second reporter has its own run count but reads the shared day count of 5. So h, i
        // and j bring it to 8, and k is refused although this run has sent only three.
        for (QString word : {"h", "i", "j", "k"}) second->report("error", word, "Error in " + word);
        EXPECT_EQ(second->sent_this_session(), 3);
        EXPECT_EQ(s->get("crash_day"), Json(today().toStdString()));
        EXPECT_EQ(s->get("crash_day_count"), Json(8));
    }
    // A new day starts its count again; a count that is no number refuses every report of the day.
    {
        auto s = settings();
        auto r = make(*s);
        // Yesterday's full count must not block today: the old date makes the count start again,
        // and the report below leaves it at 1 rather than 9.
        s->set("crash_day", "2000-01-01");
        s->set("crash_day_count", 8);
        r->report("error", "x", "Error in a");
        EXPECT_EQ(s->get("crash_day_count"), Json(1));
        // The date is already today's by now, so the bad value isn't replaced by a fresh start.
        // The next message differs from the last one by a letter, so it isn't dropped as a
        // duplicate before the count is read.
        s->set("crash_day_count", "lots");
        EXPECT_THROW(r->report("error", "x", "Error in b"), ValueError);
        EXPECT_EQ(r->sent_this_session(), 1);
    }
}

TEST_F(Reporter, ReportsOffSendNothingUntilTurnedOn) {
    auto s = settings();
    auto r = make(*s);
    s->set("crash_reports", false);
    log::write(log::Level::Error, "main", "Unhandled error:\nfirst");
    EXPECT_EQ(r->sent_this_session(), 0);
    EXPECT_FALSE(s->contains("crash_day_count"));
    s->set("crash_reports", true);
    // The same text as before: an error met while reports are off isn't remembered as sent, or
    // this one would be dropped as a duplicate.
    log::write(log::Level::Error, "main", "Unhandled error:\nfirst");
    EXPECT_EQ(r->sent_this_session(), 1);
}

TEST_F(Reporter, ThreadsLoggingAtOnceShareTheCaps) {
    if (!test::test_pki().ok) GTEST_SKIP() << "openssl could not make the test certificates";
    test::HttpsServer server;
    auto s = settings();
    auto r = make(*s, server.url());
    std::vector<std::thread> workers;
    // Jobs a to h each write their message three times: 24 records, 8 different errors, 5 places.
    // The jobs differ by a letter because texts that differ only in numbers are one report.
    for (int i = 0; i < 8; ++i)
        workers.push_back(threads::start_thread(QStringLiteral("job-%1").arg(i), [i] {
            for (int k = 0; k < 3; ++k)
                log::write(log::Level::Error, "velmora.jobs", QStringLiteral("Error in job %1").arg(QChar('a' + i)));
        }));
    for (auto& w : workers) w.join();
    EXPECT_EQ(r->sent_this_session(), 5);
    EXPECT_EQ(s->get("crash_day_count"), Json(5));
    ASSERT_TRUE(server.wait_for_requests(5));
    QSet<QByteArray> sigs;
    for (const auto& got : server.received()) sigs.insert(QByteArray::fromStdString(json::loads(got.body)["sig"]));
    // Five different signatures show that no place went to a duplicate written at the same moment.
    EXPECT_EQ(sigs.size(), 5);
}

TEST_F(Reporter, StartupChecksFollowTheCrashLog) {
    if (!test::test_pki().ok) GTEST_SKIP() << "openssl could not make the test certificates";
    const QString crash_log = config::join(config::LOG_DIR(), QStringLiteral("crash.log"));
    // Makes a record of exactly the given length: a 32-byte heading, then short lines, cut to
    // size. The cases rely on exact lengths, as the stored position is a byte count.
    auto dump = [](int bytes, char fill) {
        QByteArray b = "Fatal error: Segmentation fault\n";
        while (b.size() < bytes) b += QByteArray(1, fill) + "\n";
        return b.left(bytes);
    };
    struct Case {
        const char* name;
        Json seen, init;      // stored before the start (null: absent)
        QByteArray file;      // crash.log now (empty: missing)
        bool interrupted;
        const char* kind;     // the one report expected, or nullptr
        QByteArray detail;    // its detail
    };
    // 1500 bytes, of which the first 1000 were seen at an earlier start, so the report must hold
    // just the last 500.
    const QByteArray grown = dump(1000, 'o') + dump(500, 'n');
    const QByteArray big = dump(1000, 'o') + dump(20000, 'b');
    // A fault deep in the call stack: the newest record's backtrace alone is longer than what is
    // sent, and an older record comes before it.
    QByteArray deep = "Fatal error: Segmentation fault\n\nCurrent thread (most recent call first):\n";
    for (int i = 0; i < 64; ++i)
        deep += "velmorahost(_ZN7velmora8playback14PlaybackEngine" + QByteArray(200, char('a' + i % 26)) +
                "Ev+0x1f) [0x55d0c0ffee" + QByteArray::number(i) + "]\n";
    const QByteArray deeper = dump(1000, 'o') + dump(700, 'e') + deep;
    // New text in crash.log gives a "crash" report, even after an interrupted song; an
    // interruption with no growth gives "unclean_close". Growth by blank lines alone gives
    // neither. A first start only stores the size, and a file shorter than the stored size, 100
    // against 5000, counts as started again. With two new records, the detail begins at the newest
    // one.
    const Case cases[] = {
        {"first start", nullptr, nullptr, dump(5000, 'f'), true, nullptr, {}},
        {"grew by 500", 1000, true, grown, false, "crash", grown.mid(1000)},
        {"grew by 20000", 1000, true, big, false, "crash", big.mid(1000, 6000)},  // scrubbing keeps 6000
        {"two records, the newest longer than the cap", 1000, true, deeper, false, "crash", deep.left(6000)},
        {"grew by blank lines", 1000, true, dump(1000, 'o') + QByteArray(300, '\n'), true, nullptr, {}},
        {"interrupted and a dump", 1000, true, grown, true, "crash", grown.mid(1000)},
        {"interrupted, no dump", 1000, true, dump(1000, 'o'), true, "unclean_close", ""},
        {"interrupted, no file", 0, true, {}, true, "unclean_close", ""},
        {"file started again", 5000, true, dump(100, 's'), false, nullptr, {}},
        {"file appeared", "", true, dump(300, 'p'), false, "crash", dump(300, 'p')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::HttpsServer server;
        // The previous case may have left its file behind, and an empty `file` has to mean that
        // none exists.
        QFile::remove(crash_log);
        if (!c.file.isEmpty()) test::write_file(crash_log, c.file);
        auto s = settings();
        if (!c.seen.is_null()) s->set("crash_log_seen", c.seen);
        if (!c.init.is_null()) s->set("crash_log_seen_init", c.init);
        auto r = make(*s, server.url());
        r->startup_checks(c.interrupted);
        // The size is stored whether or not a report was made, so the same dump isn't reported
        // again at the next start. A missing file is stored as 0.
        EXPECT_EQ(s->get("crash_log_seen"), Json(c.file.size()));
        EXPECT_EQ(s->get("crash_log_seen_init"), Json(true));
        s->flush();
        EXPECT_TRUE(test::read_text(s->path()).contains(QStringLiteral("\"crash_log_seen_init\": true")));
        EXPECT_EQ(r->sent_this_session(), c.kind ? 1 : 0);
        // Without a report there is no request to wait for or to read.
        if (!c.kind) continue;
        ASSERT_TRUE(server.wait_for_requests(1));
        Json body = json::loads(server.received().first().body);
        EXPECT_EQ(body["kind"], c.kind);
        EXPECT_EQ(QByteArray::fromStdString(body["detail"]), c.detail);
        EXPECT_EQ(body["summary"], std::string(c.kind) == "crash"
                                       ? "Host closed unexpectedly last time"
                                       : "Host closed in the middle of a song (no crash dump: power or forced close)");
    }
}

TEST_F(Reporter, StartupCheckErrorIsLoggedAndKeepsTheSettings) {
    auto s = settings();
    // Text where a byte count belongs makes the check fail. The error is logged instead of
    // reaching the caller, both settings stay as they were, and no "unclean_close" report goes out
    // despite the interruption.
    s->set("crash_log_seen", "lots");
    auto r = make(*s);
    r->startup_checks(true);
    EXPECT_EQ(s->get("crash_log_seen"), Json("lots"));
    EXPECT_FALSE(s->contains("crash_log_seen_init"));
    EXPECT_EQ(r->sent_this_session(), 0);
    EXPECT_TRUE(test::read_log().contains(QStringLiteral("ERROR [MainThread] velmora.crash_report: crash report startup check")));
}

TEST_F(Reporter, RecentLogKeepsTheLastWarningsAndErrors) {
    auto s = settings();
    CrashReporter r(*s);
    // Logging is closed so that the test alone decides what the file holds.
    log::shutdown_logging();
    const QString path = config::join(config::LOG_DIR(), QStringLiteral("velmorahost.log"));
    QFile::remove(path);
    EXPECT_EQ(r.recent_log(), QString());

    // The start line, w0 to w99, the second start line and the last error qualify: 103 lines. The
    // newest 40 are kept, which leaves w62 to w99 at indexes 0 to 37. The status warning, the
    // CRITICAL line and the plain INFO line are left out and take no place.
    QByteArray text = "2024-01-01 10:00:00,000 INFO [MainThread] main: ==== Velmora Host 1.5.90 starting (Qt 6.4.2) ====\n";
    for (int i = 0; i < 100; ++i) text += "2024-01-01 10:00:01,000 WARNING [MainThread] x: w" + QByteArray::number(i) + "\n";
    text += "2024-01-01 10:00:02,000 WARNING [MainThread] x: status: skip me\n";
    text += "2024-01-01 10:00:02,000 CRITICAL [MainThread] x: not me\n";
    text += "2024-01-01 10:00:02,000 INFO [MainThread] x: nor me\r\n";
    text += "2024-01-01 10:00:03,000 INFO [MainThread] main: ==== Velmora Host 1.5.90 starting (Qt 6.4.2) ====\r\n";
    text += "2024-01-01 10:00:04,000 ERROR [MainThread] x: last\n";
    test::write_file(path, text);
    QStringList lines = r.recent_log().split('\n');
    ASSERT_EQ(lines.size(), 40);
    EXPECT_TRUE(lines[0].endsWith(" x: w62"));
    EXPECT_TRUE(lines[37].endsWith(" x: w99"));
    EXPECT_TRUE(lines[38].contains("starting ("));
    EXPECT_TRUE(lines[39].endsWith(" x: last"));

    // Only the last 60000 bytes are read.
    QByteArray old = "2024-01-01 09:00:00,000 ERROR [MainThread] x: old\n";
    // The 60000 bytes read from the end begin among the dots, so the old error lies outside them
    // although its level would qualify. The cut line of dots isn't kept either.
    test::write_file(path, old + QByteArray(60000, '.') + "\n2024-01-01 10:00:04,000 ERROR [MainThread] x: new\n");
    EXPECT_EQ(r.recent_log(), "2024-01-01 10:00:04,000 ERROR [MainThread] x: new");
}
}  // namespace VELMORA_UNITY_ID
