/*
 * Tests logging from the layout of one line, through escaping and file rotation, to the hooks that
 * catch errors nobody handled. The format and rotation tests need only values and temporary
 * folders. The fixture's tests write to the program's real log file and read it back as text, so
 * what they check is what reached the disk. The message handler, sinks and status notifier outlive
 * a single call, so whoever installs one here also takes it out again.
 */
#include "velmora/config/paths.h"
#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/base/threads.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;

// Serves Qt's qCWarning and the program's own log calls alike; the quoted name is what the written
// lines must show as their logger.
VELMORA_LOGGER(lcTest, "velmora.test")

namespace {

// Has to name the very file setup_logging opens: SetUp deletes it for a fresh start, and the
// unopenable-file test puts a folder in its place.
QString log_path() { return config::join(config::LOG_DIR(), QStringLiteral("velmorahost.log")); }

QStringList log_lines() {
    QString text = test::read_log();
    QStringList lines = text.split(QLatin1Char('\n'));
    // The line end after the last record makes split() return an empty last piece: "a\nb\n" gives
    // "a", "b" and "". Dropping just that one keeps a stray blank line elsewhere in the count.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Removed before logging opens it, so that line counts and searches see this test's
        // records only.
        QFile::remove(log_path());
        log::setup_logging(config::LOG_DIR());
        qInstallMessageHandler(log::qt_message);
    }
    void TearDown() override {
        // Qt's default handler comes back before the log shuts down, so no Qt message is sent to a
        // log that is closing.
        qInstallMessageHandler(nullptr);
        log::shutdown_logging();
    }
};

}  // namespace

TEST(LogFormat, LineLayout) {
    QDateTime when(QDate(2024, 5, 1), QTime(20, 15, 3, 127));
    EXPECT_EQ(log::format_line(when, log::Level::Warning, "MainThread", "velmora.gpu_pref", "hello"),
              QStringLiteral("2024-05-01 20:15:03,127 WARNING [MainThread] velmora.gpu_pref: hello"));
    // Single digits check the padding, 6 ms becoming "006", and an empty message still leaves the
    // colon and blank.
    EXPECT_EQ(log::format_line(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 6)), log::Level::Critical, "T", "m", ""),
              QStringLiteral("2024-01-02 03:04:05,006 CRITICAL [T] m: "));
}

TEST(LogFormat, OutsideTextIsEscapedToOneLine) {
    using namespace std::string_view_literals;
    // The sv literals carry their length, so the NUL in the fourth row is part of the text; a
    // plain pointer would end there. Backslashes already in the text are not doubled, as the
    // Windows path shows, so an escaped line can't be turned back with certainty.
    const std::pair<std::u16string_view, const char*> cases[] = {
        {u"a\nb"sv, "a\\nb"},
        {u"x\r\ty"sv, "x\\r\\ty"},
        {u"\x1b[2Jclear"sv, "\\x1b[2Jclear"},
        {u"nul\x00 del\x7f c1\x85"sv, "nul\\x00 del\\x7f c1\\x85"},
        {u"line\u2028sep"sv, "line\\u2028sep"},
        {u"Caf\u00e9 \u2013 C:\\Songs\\a.mp3"sv, "Caf\u00e9 \u2013 C:\\Songs\\a.mp3"},
    };
    for (const auto& [in, out] : cases) {
        const QString text = QString::fromUtf16(in.data(), qsizetype(in.size()));
        EXPECT_EQ(log::plain(text), QString::fromUtf8(out)) << out;
    }
}

TEST(RotatingFile, RotatesWhenTheLineWouldReachTheLimit) {
    QString dir = test::make_temp_dir();
    QString path = dir + QStringLiteral("/x.log");
    QByteArray line(19, 'a');
    line += '\n';  // 20 bytes with its line end

    struct Case { qint64 existing; bool rotated; };
    // With the 20-byte line, 1,999,980 reaches 2,000,000 exactly and rotates, while 1,999,979 ends
    // one byte short and stays. Reaching the limit is enough; it need not be passed.
    for (Case c : {Case{1'999'980, true}, Case{1'999'979, false}}) {
        QFile::remove(path);
        // The first case leaves a ".1" behind, which would fail the second case's check that none
        // exists.
        QFile::remove(path + ".1");
        test::write_file(path, QByteArray(c.existing, 'x'));
        log::RotatingFile f(path, 2'000'000, 5);
        // The bytes already in the file must count toward the limit, though this object never
        // wrote them.
        f.open();
        ASSERT_TRUE(f.write(line));
        f.close();
        if (c.rotated) {
            EXPECT_EQ(QFileInfo(path).size(), 20);
            EXPECT_EQ(QFileInfo(path + ".1").size(), c.existing);
        } else {
            EXPECT_EQ(QFileInfo(path).size(), c.existing + 20);
            EXPECT_FALSE(QFile::exists(path + ".1"));
        }
    }
}

TEST(RotatingFile, KeepsFiveOldFiles) {
    QString path = test::make_temp_dir() + QStringLiteral("/x.log");
    // Each old file holds its own number, so its content tells afterwards where it came from.
    for (int i = 1; i <= 5; ++i) test::write_file(path + "." + QString::number(i), QByteArray::number(i));
    test::write_file(path, "current");
    log::RotatingFile f(path, 10, 5);
    f.open();
    // 7 bytes of "current" and 9 new ones make 16, past the limit of 10, so this write rotates
    // first.
    ASSERT_TRUE(f.write("new line\n"));
    f.close();
    EXPECT_EQ(test::read_text(path), QStringLiteral("new line\n"));
    EXPECT_EQ(test::read_text(path + ".1"), QStringLiteral("current"));
    // Each file moved up one place: ".2" now holds 1 and ".5" holds 4. The former ".5" is dropped,
    // not moved to ".6".
    for (int i = 2; i <= 5; ++i) EXPECT_EQ(test::read_text(path + "." + QString::number(i)), QString::number(i - 1));
    EXPECT_FALSE(QFile::exists(path + ".6"));
}

TEST(LogSetup, UnopenableLogFileIsAnError) {
    QFile::remove(log_path());
    QDir().mkpath(log_path());  // a folder where the file should be
    EXPECT_THROW(log::setup_logging(config::LOG_DIR()), OSError);
    // The folder must go, since later tests need a regular file at this path and QFile::remove
    // won't delete a folder.
    QDir(log_path()).removeRecursively();
}

TEST_F(LogTest, QtMessagesAreRoutedByType) {
    // Through Qt's default category, info, warning and critical all come out as INFO under "qt",
    // while a warning in the program's own category keeps its level. The two debug messages leave
    // no line, so seven calls give five lines.
    qDebug("debug text");
    qInfo("info text");
    qWarning("warning text");
    qCritical("critical text");
    qCWarning(lcTest) << "own warning";
    log::debug(lcTest(), QStringLiteral("hidden"));
    log::info(lcTest(), QStringLiteral("plain info"));

    QStringList lines = log_lines();
    // An ASSERT, because the loop below indexes five lines.
    ASSERT_EQ(lines.size(), 5) << test::read_log().toStdString();
    QRegularExpression head(QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3} (\w+) \[MainThread\] ([\w.]+): (.*)$)"));
    struct Want { const char* level; const char* logger; const char* text; };
    const Want want[] = {{"INFO", "qt", "info text"}, {"INFO", "qt", "warning text"}, {"INFO", "qt", "critical text"},
                         {"WARNING", "velmora.test", "own warning"}, {"INFO", "velmora.test", "plain info"}};
    for (int i = 0; i < 5; ++i) {
        auto m = head.match(lines[i]);
        ASSERT_TRUE(m.hasMatch()) << lines[i].toStdString();
        EXPECT_EQ(m.captured(1), QLatin1String(want[i].level));
        EXPECT_EQ(m.captured(2), QLatin1String(want[i].logger));
        EXPECT_EQ(m.captured(3), QLatin1String(want[i].text));
    }
}

namespace {
// An object whose event handler fails on a user event.
class FailingHandler : public QObject {
public:
    // The error leaves event() itself, so whatever delivers the event has to catch it.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) throw ValueError(QStringLiteral("from an event handler"));
        return QObject::event(e);
    }
};
}  // namespace

TEST_F(LogTest, ErrorEscapingAnEventHandlerIsLoggedAndTheLoopGoesOn) {
    FailingHandler target;
    bool later_ran = false;
    // Nothing fails yet: the event is only queued, and Qt owns and deletes it from here on.
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    QTimer::singleShot(5, &target, [&] { later_ran = true; });
    // The later timer firing proves the loop went on past the failed handler.
    EXPECT_TRUE(test::wait_until([&] { return later_ran; }));
    QString text = test::read_log();
    // Exactly one report: the same error must not be logged again on its way out.
    EXPECT_EQ(text.count(QStringLiteral("ERROR [MainThread] main: Unhandled error:\n")), 1) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\nValueError: from an event handler\n")));
}

TEST_F(LogTest, EmptyMessageAndNoActiveWindow) {
    // With no message the text still names the type, and nothing follows the colon.
    EXPECT_EQ(threads::caught_error_text(std::make_exception_ptr(ValueError(QString()))),
              QStringLiteral("An error was caught and logged (ValueError: ). Still running."));
    QStringList shown;
    threads::set_status_notifier([&](const QString& t) { shown << t; });
    // Called directly, so the notifier has run by the time it returns. The standard error type is
    // shown with its namespace, unlike the program's own ValueError above.
    threads::excepthook(std::make_exception_ptr(std::runtime_error("plain")));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0], QStringLiteral("An error was caught and logged (std::runtime_error: plain). Still running."));
    // The notifier refers to the local list above and must be gone before that list is.
    threads::set_status_notifier({});
}

TEST_F(LogTest, ErrorEndingAWorkerThreadIsLogged) {
    // An exception leaving a std::thread's function ends the process, so the error has to be
    // caught inside the thread and logged under the thread's name.
    auto t = threads::start_thread(QStringLiteral("Scanner"), [] {
        log::info(lcTest(), QStringLiteral("working"));
        throw OSError(QStringLiteral("disk gone"));
    });
    // Reading the log before the join could miss the thread's last lines.
    t.join();
    // An empty thread name is reported as "?".
    threads::thread_excepthook(QString(), std::make_exception_ptr(ValueError(QStringLiteral("nameless"))));
    QString text = test::read_log();
    EXPECT_TRUE(text.contains(QStringLiteral("INFO [Scanner] velmora.test: working")));
    EXPECT_TRUE(text.contains(QStringLiteral("ERROR [Scanner] main: Thread error in Scanner:\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("OSError: disk gone\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("main: Thread error in ?:\n")));
}

TEST_F(LogTest, SinksSeeWrittenRecordsAndNotTheirOwn) {
    QStringList seen;
    QStringList file_had;
    // The sink misbehaves on purpose, logging and throwing each time it is called. It must neither
    // call itself again without end, nor disturb the caller, nor lose its place: the second record
    // still reaches it.
    int id = log::add_sink([&](const log::Record& rec) {
        seen << QStringLiteral("%1|%2|%3").arg(log::level_name(rec.level), rec.logger, rec.text);
        // Reads the file from within the sink, which proves that a record is on disk before the
        // sinks see it.
        file_had << (test::read_log().contains(rec.text) ? QStringLiteral("in file") : QStringLiteral("missing"));
        log::error(lcTest(), QStringLiteral("from a sink"));  // written, but reaches no sink
        throw ValueError(QStringLiteral("a sink's error is swallowed"));
    });
    log::debug(lcTest(), QStringLiteral("dropped"));
    log::info(lcTest(), QStringLiteral("one"));
    try {
        throw OSError(QStringLiteral("disk gone"));
    } catch (...) {
        // No error is passed in, so this has to be called inside the catch block, where the
        // current exception can still be found.
        log::exception(lcTest(), QStringLiteral("two"));
    }
    // Once removed, the sink gets no more records, so "after" must not appear in the list.
    log::remove_sink(id);
    log::info(lcTest(), QStringLiteral("after"));
    // "one" and "two" only: "dropped" is below the logged level, and the sink's own records don't
    // come back to it.
    ASSERT_EQ(seen.size(), 2) << seen.join('\n').toStdString();
    EXPECT_EQ(seen[0], QStringLiteral("INFO|velmora.test|one"));
    EXPECT_TRUE(seen[1].startsWith(QStringLiteral("ERROR|velmora.test|two\n")));
    EXPECT_TRUE(seen[1].endsWith(QStringLiteral("OSError: disk gone"))) << seen[1].toStdString();
    EXPECT_EQ(file_had, QStringList({QStringLiteral("in file"), QStringLiteral("in file")}));
    // One for each of the two records the sink saw: they are kept from sinks but still written to
    // the file.
    EXPECT_EQ(test::read_log().count(QStringLiteral("from a sink")), 2);
}
}  // namespace VELMORA_UNITY_ID
