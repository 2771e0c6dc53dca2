// The marquee helper: how it applies the strip's lines to its ticker, and the helper process on
// its own against a local server the test opens (exit statuses, "fail", "ready", hanging up).

#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/marquee/protocol.h"
#include "velmora/ui/audience/marquee.h"
#include "velmora/ui/audience/marquee_helper.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <gtest/gtest.h>

#include <memory>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using marquee::Json;
using ui::marquee_proc::MarqueeHelper;

namespace {

// Every record logged while it lives.
class Records {
public:
    // The sink's lambda holds a raw pointer to this object, so the destructor has to take the sink
    // out again; a record logged later would otherwise be added to a destroyed list.
    Records() {
        _id = log::add_sink([this](const log::Record& r) { _list.push_back(r); });
    }
    ~Records() { log::remove_sink(_id); }
    // Matches the level exactly but only the beginning of the text, so a record still counts when
    // varying details, such as the parse error, follow the given start.
    int count(log::Level level, const QString& start) const {
        int n = 0;
        for (const log::Record& r : _list)
            if (r.level == level && r.text.startsWith(start)) ++n;
        return n;
    }
    int size() const { return int(_list.size()); }

private:
    int _id = 0;
    std::vector<log::Record> _list;
};

// A helper process started as a strip starts it (this test program routes "--marquee").
struct HelperRun {
    QProcess proc;
    explicit HelperRun(const QStringList& args, bool test_mode) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child inherits this program's environment, which may already hold the variable, so
        // the other mode has to remove it rather than just leave it unset.
        if (test_mode) env.insert(QStringLiteral("VELMORA_MARQUEE_TEST"), QStringLiteral("1"));
        else env.remove(QStringLiteral("VELMORA_MARQUEE_TEST"));
        proc.setProcessEnvironment(env);
        // With both channels merged, a single readAll() in a failure message also shows what the
        // helper wrote to stderr.
        proc.setProcessChannelMode(QProcess::MergedChannels);
        proc.start(QCoreApplication::applicationFilePath(), args);
    }
    // A failed ASSERT leaves the test early with the helper perhaps still running; it is killed
    // here so that it doesn't outlive its test.
    ~HelperRun() {
        if (proc.state() != QProcess::NotRunning) {
            proc.kill();
            proc.waitForFinished(3000);
        }
    }
    // The exit status, or -1 when it did not end in time.
    int status(int ms = 20000) {
        if (!test::wait_until([&] { return proc.state() == QProcess::NotRunning; }, ms)) return -1;
        // -2 stands for a crash. Both special values are negative, so neither can be mistaken for
        // one of the helper's own statuses, such as 0, 2, 3 or 4.
        return proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -2;
    }
};

// The test's side of one helper connection.
struct StripEnd {
    QLocalServer server;
    // Null until a helper connects; tests wait for a first message in `got` before they use it.
    // The server owns the socket and deletes it with itself.
    QLocalSocket* sock = nullptr;
    marquee::LineBuffer buf;
    std::vector<Json> got;
    // Set before the constructor body runs, which listens under this name; the test then passes
    // the same name to the helper.
    QString name = marquee::new_server_name(QCoreApplication::applicationPid());
    StripEnd() {
        // Has to come before listen(), which creates the socket with these access rights.
        server.setSocketOptions(QLocalServer::UserAccessOption);
        EXPECT_TRUE(server.listen(name));
        QObject::connect(&server, &QLocalServer::newConnection, &server, [this] {
            sock = server.nextPendingConnection();
            QObject::connect(sock, &QLocalSocket::readyRead, sock, [this] {
                // One read may bring half a line or several, so the bytes go through the buffer
                // and the loop takes out every complete line. Lines that don't parse are dropped,
                // so got.size() counts parsed messages only.
                buf.append(sock->readAll());
                while (auto line = buf.take_line())
                    if (auto msg = marquee::parse_line(*line)) got.push_back(*msg);
            });
        });
    }
};

}  // namespace

TEST(MarqueeHelperLines, AppliedInOrderWithBadLinesLoggedAndPassedOver) {
    Records records;
    // No process or socket here: the helper object lives in the test, which feeds it bytes through
    // take_line().
    MarqueeHelper helper(0);
    ui::MarqueeWidget* w = helper.widget();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isWindow());
    EXPECT_EQ(w->windowFlags() & (Qt::FramelessWindowHint | Qt::Tool | Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput),
              Qt::FramelessWindowHint | Qt::Tool | Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput);
    EXPECT_TRUE(w->testAttribute(Qt::WA_ShowWithoutActivating));

    // The full state, cut in two reads.
    const QByteArray state = marquee::encode(marquee::full_state(QStringLiteral("Up next: Zo\u00eb \"Z\"\nand Bo"), QStringLiteral("#101820"),
                                                                 QStringLiteral("#f0f0f0"), 3.5, true));
    // The first 20 bytes hold no line end, so nothing may be applied yet. The text itself contains
    // quotes and a newline, which must travel escaped or the message would break into two lines.
    helper.take_line(state.left(20));
    EXPECT_EQ(w->text, QString());
    helper.take_line(state.mid(20));
    EXPECT_EQ(w->text, QStringLiteral("Up next: Zo\u00eb \"Z\"\nand Bo"));
    EXPECT_EQ(w->bg.name(), QStringLiteral("#101820"));
    EXPECT_EQ(w->fg.name(), QStringLiteral("#f0f0f0"));
    EXPECT_DOUBLE_EQ(w->speed, 3.5);
    EXPECT_TRUE(helper.shown());
    EXPECT_TRUE(w->isVisible());

    // Only "bg": the text colour stays. Then colours and a speed that is not a number: the
    // colours hold, text and visibility do not, one ERROR line; the next line applies normally.
    helper.take_line("{\"bg\": \"#202020\"}\n"
                 "{\"bg\": \"#303030\", \"fg\": \"#00ff00\", \"speed\": \"fast\", \"text\": \"Lost\", \"on\": false}\n"
                 "{\"text\": \"Next: Cy\"}\n");
    EXPECT_EQ(w->bg.name(), QStringLiteral("#303030"));
    EXPECT_EQ(w->fg.name(), QStringLiteral("#00ff00"));
    EXPECT_DOUBLE_EQ(w->speed, 3.5);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->text, QStringLiteral("Next: Cy"));
    EXPECT_EQ(records.count(log::Level::Error, QStringLiteral("marquee helper: message\n")), 1);

    // A line that is not JSON is logged too; one that is JSON but no object changes nothing.
    helper.take_line("\n{\"text\": \n[\"text\", \"x\"]\n{\"on\": 0, \"fit\": false}\n");
    EXPECT_EQ(records.count(log::Level::Error, QStringLiteral("marquee helper: message\n")), 3);
    EXPECT_EQ(w->text, QStringLiteral("Next: Cy"));
    EXPECT_FALSE(helper.shown());
    EXPECT_FALSE(w->isVisible());
    helper.take_line("{\"on\": true, \"speed\": 2}\n");
    EXPECT_TRUE(w->isVisible());
    EXPECT_DOUBLE_EQ(w->speed, 2.0);
    w->hide();
}

TEST(MarqueeHelperProcess, CommandLineFaultsAndNoServer) {
    const QString m = marquee::FLAG;
    struct Case {
        QStringList args;
        int status;
    };
    // The first three lack a window number or give one that isn't a number. They end with 2
    // although no server is open either, so the arguments are judged before the connection; only
    // the well-formed last one gets as far as 3.
    for (const Case& c : {Case{{m}, 2}, Case{{m, "vlmh-marquee-1-00000000"}, 2}, Case{{m, "vlmh-marquee-1-00000000", "abc"}, 2},
                          Case{{m, "vlmh-marquee-nobody-listens", "12"}, 3}}) {
        HelperRun run(c.args, true);
        EXPECT_EQ(run.status(), c.status) << c.args.join(' ').toStdString();
    }
}

TEST(MarqueeHelperProcess, WithoutEmbeddingItSaysFailAndEnds) {
    StripEnd strip;
    HelperRun run({marquee::FLAG, strip.name, QStringLiteral("12345")}, false);
    EXPECT_EQ(run.status(), 4);
    // The helper's exit can be noticed before its last line has been read from the socket, so the
    // message gets a wait of its own.
    ASSERT_TRUE(test::wait_until([&] { return !strip.got.empty(); }));
    ASSERT_EQ(strip.got.size(), 1u);
    EXPECT_EQ(strip.got[0], (Json{{"fail", "couldn't attach to the singer screen"}}));
}

TEST(MarqueeHelperProcess, RunsUntilTheStripHangsUp) {
    const QString log_path = config::join(config::LOG_DIR(), QStringLiteral("marquee.log"));
    // The checks below search the whole log, so lines from an earlier helper could satisfy or
    // spoil them; the file must go before the new helper starts writing.
    QFile::remove(log_path);
    StripEnd strip;
    // Arguments before the flag and after the window number must not disturb the helper, which
    // takes the two that follow the flag.
    HelperRun run({QStringLiteral("--before"), marquee::FLAG, strip.name, QStringLiteral("4242"), QStringLiteral("extra")}, true);
    ASSERT_TRUE(test::wait_until([&] { return !strip.got.empty(); }, 20000)) << run.proc.readAll().toStdString();
    EXPECT_EQ(strip.got[0], (Json{{"ready", true}}));
    // The full state arrives with the ticker off and the next line turns it on, so the helper goes
    // through both states while running.
    strip.sock->write(marquee::encode(marquee::full_state(QStringLiteral("Ann"), QStringLiteral("#000000"), QStringLiteral("#ffd54f"), 2.0, false)));
    strip.sock->write(marquee::encode(Json{{"on", true}}));
    strip.sock->flush();
    ASSERT_TRUE(test::wait_until([&] { return test::read_text(log_path).contains(QStringLiteral("for window 4242")); }, 10000));
    EXPECT_EQ(run.proc.state(), QProcess::Running);  // hiding and showing never end it
    // Dropping the connection is the only signal to end that the helper gets; no message asks for
    // it.
    strip.sock->abort();
    EXPECT_EQ(run.status(), 0);
    const QString logged = test::read_text(log_path);
    EXPECT_TRUE(logged.contains(QStringLiteral(" INFO velmora.marquee_proc: marquee helper started for window 4242\n"))) << logged.toStdString();
    EXPECT_FALSE(logged.contains(QStringLiteral("ERROR"))) << logged.toStdString();
    // "ready" stays the only message: neither the state changes nor the hang-up made the helper
    // send another.
    EXPECT_EQ(strip.got.size(), 1u);
}
}  // namespace VELMORA_UNITY_ID
