// The marquee strip with helper processes (this test program, routed by "--marquee", runs a
// scripted helper or the real one): when a helper starts, what the strip tells it, retries and
// their reasons, the fallback to the in-window ticker for good, and stopping.

#include "velmora/base/log.h"
#include "velmora/marquee/protocol.h"
#include "velmora/ui/audience/marquee.h"
#include "velmora/ui/audience/marquee_strip.h"
#include "tests/support/marquee_script.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"

#include <QCoreApplication>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

#include <signal.h>
#include <optional>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using marquee::Json;
using ui::MarqueeStrip;

namespace {

// Sets environment variables for one test and puts them back after it.
class Env {
public:
    void set(const char* name, const QByteArray& value) {
        if (!_old.count(name)) _old[name] = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
        qputenv(name, value);
    }
    ~Env() {
        for (const auto& [name, value] : _old) {
            if (value) qputenv(name.c_str(), *value);
            else qunsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<QByteArray>> _old;
};

class Records {
public:
    Records() {
        _id = log::add_sink([this](const log::Record& r) { _list.push_back(r); });
    }
    ~Records() { log::remove_sink(_id); }
    QStringList lines(log::Level level) const {
        QStringList out;
        for (const log::Record& r : _list)
            if (r.level == level && r.logger == QLatin1String("velmora.marquee_proc")) out << r.text;
        return out;
    }

private:
    int _id = 0;
    std::vector<log::Record> _list;
};

// A window with a strip at its bottom; its retry comes soon. A helper is this test program
// started afresh, which took seconds on a loaded machine: the wait for its answer is long, so
// that only a helper that never answers runs out of it (those tests shorten it themselves).
struct Screen {
    QWidget window;
    MarqueeStrip* strip;
    Screen() {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addStretch(1);
        strip = new MarqueeStrip(&window);
        strip->setFixedHeight(60);
        layout->addWidget(strip);
        strip->answer_ms = 60000;
        strip->retry_ms = 50;
        window.resize(640, 360);
    }
};

// The lines the "record" script received, as JSON.
std::vector<Json> recorded(const QString& path) {
    std::vector<Json> out;
    marquee::LineBuffer buf;
    buf.append(test::read_text(path).toUtf8());
    while (auto line = buf.take_line())
        if (auto msg = marquee::parse_line(*line)) out.push_back(*msg);
    return out;
}

}  // namespace

TEST(MarqueeStripHelper, WithoutTheTestSwitchOrWhenOffItDrawsInsideQuietly) {
    struct Case {
        const char* test_switch;
        const char* off;
    };
    for (const Case& c : {Case{"", ""}, Case{"1", "1"}}) {
        Env env;
        env.set("VELMORA_MARQUEE_TEST", c.test_switch);
        env.set("VELMORA_NO_MARQUEE_HELPER", c.off);
        Records records;
        Screen s;
        ASSERT_NE(s.strip->ticker(), nullptr);
        s.strip->set_text(QStringLiteral("Up next: Ann"));
        s.window.show();
        EXPECT_EQ(s.strip->helper_process(), nullptr);
        EXPECT_EQ(s.strip->ticker()->text, QStringLiteral("Up next: Ann"));
        EXPECT_TRUE(s.strip->ticker()->isVisible());
        EXPECT_TRUE(records.lines(log::Level::Warning).isEmpty());
    }
}

TEST(MarqueeStripHelper, StartsWhenShownWithTextAndTellsTheHelperEveryChange) {
    Env env;
    env.set("VELMORA_MARQUEE_TEST", "1");
    env.set(test::MARQUEE_SCRIPT, "record");
    const QString record = test::make_temp_dir(QStringLiteral("marquee-record")) + QStringLiteral("/lines");
    env.set(test::MARQUEE_RECORD, record.toUtf8());
    Records records;
    Screen s;
    MarqueeStrip* strip = s.strip;
    EXPECT_EQ(strip->ticker(), nullptr);

    // Hidden, or shown without text: no helper.
    strip->set_text(QStringLiteral("Up next: Ann"));
    EXPECT_EQ(strip->helper_process(), nullptr);
    strip->set_text(QString());
    s.window.show();
    EXPECT_EQ(strip->helper_process(), nullptr);
    strip->set_colors(QStringLiteral("#101820"), QStringLiteral("#f0f0f0"));  // before any helper: kept for its full state
    strip->set_speed(3.0);
    strip->set_text(QStringLiteral("Now: Zo\u00eb \"Z\""));
    QProcess* proc = strip->helper_process();
    ASSERT_NE(proc, nullptr);
    const QStringList args = proc->arguments();
    ASSERT_EQ(args.size(), 3);
    EXPECT_EQ(args[0], QStringLiteral("--marquee"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^vlmh-marquee-%1-[0-9a-f]{8}$").arg(QCoreApplication::applicationPid())).match(args[1]).hasMatch());
    EXPECT_EQ(args[2], QString::number(quint64(strip->winId())));
    strip->set_text(QStringLiteral("Now: Zo\u00eb \"Z\""));  // a second call starts no second helper
    EXPECT_EQ(strip->helper_process(), proc);

    ASSERT_TRUE(test::wait_until([&] { return !strip->waiting(); }, 90000));
    EXPECT_EQ(strip->starts(), 0);
    EXPECT_EQ(strip->helper_process(), proc);
    EXPECT_EQ(records.lines(log::Level::Info), QStringList{QStringLiteral("Marquee helper running (its own process: stays smooth while Host is busy)")});

    strip->set_text(QStringLiteral("Now: Zo\u00eb \"Z\""));                         // unchanged: nothing
    strip->set_text(QStringLiteral("Now: Zo\u00eb \"Z\"  "));
    strip->set_colors(QStringLiteral("#101820"), QStringLiteral("#F0F0F0"));       // the same colours: nothing
    strip->set_colors(QStringLiteral("#101820"), QStringLiteral("white"));         // only the text colour: both go
    strip->set_speed(3.0000005);                                                   // within 1e-6: nothing
    strip->set_speed(3.000002);
    strip->setVisible(false);
    s.window.resize(700, 360);                                                     // hidden: "fit" still goes
    strip->setFixedHeight(70);
    strip->setVisible(true);
    QCoreApplication::processEvents();
    strip->set_text(QStringLiteral("Bye\n"));

    const std::vector<Json> expected = {
        Json::parse(R"({"text": "Now: Zoë \"Z\"", "bg": "#101820", "fg": "#f0f0f0", "speed": 3.0, "on": true, "fit": true})"),
        Json{{"text", "Now: Zo\u00eb \"Z\"  "}},
        Json::parse(R"({"bg": "#101820", "fg": "#ffffff"})"),
        Json{{"speed", 3.000002}},
        Json{{"on", false}},
        Json{{"on", true}},
        Json{{"fit", true}},
        Json{{"text", "Bye\n"}},
    };
    ASSERT_TRUE(test::wait_until([&] { return recorded(record).size() >= expected.size() &&
                                              recorded(record).back() == expected.back(); }, 20000))
        << test::read_text(record).toStdString();
    std::vector<Json> got = recorded(record);
    // Resizes may come more than once; every one is a "fit".
    std::erase_if(got, [](const Json& m) { return m == Json{{"fit", true}}; });
    std::vector<Json> want = expected;
    std::erase_if(want, [](const Json& m) { return m == Json{{"fit", true}}; });
    EXPECT_EQ(got, want) << test::read_text(record).toStdString();
    EXPECT_TRUE(recorded(record).size() > want.size());  // at least one "fit"
    for (char c : test::read_text(record).toUtf8()) ASSERT_TRUE(c == '\n' || (c >= 0x20 && c <= 0x7e));

    // At quit the helper is killed at once: no retry, no fallback, nothing started afterwards.
    const pid_t pid = pid_t(proc->processId());
    strip->shutdown();
    EXPECT_EQ(strip->helper_process(), nullptr);
    EXPECT_TRUE(test::wait_until([&] {  // ended and reaped
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return ::kill(pid, 0) != 0;
    }, 30000));
    strip->set_text(QStringLiteral("After"));
    QCoreApplication::processEvents();
    EXPECT_EQ(strip->helper_process(), nullptr);
    EXPECT_EQ(strip->ticker(), nullptr);
    EXPECT_TRUE(records.lines(log::Level::Warning).isEmpty());
}

TEST(MarqueeStripHelper, RetriesTwiceThenDrawsInsideForGood) {
    struct Case {
        const char* script;
        QString why;
    };
    for (const Case& c : {Case{"mute", QStringLiteral("didn't answer")}, Case{"never", QStringLiteral("didn't answer")}}) {
        Env env;
        env.set("VELMORA_MARQUEE_TEST", "1");
        env.set(test::MARQUEE_SCRIPT, c.script);
        Records records;
        Screen s;
        s.strip->answer_ms = 700;
        s.strip->set_text(QStringLiteral("Up next: Ann"));
        s.window.show();
        ASSERT_TRUE(test::wait_until([&] { return s.strip->ticker() != nullptr; }, 30000)) << c.script;
        EXPECT_EQ(s.strip->starts(), 3);
        EXPECT_EQ(s.strip->helper_process(), nullptr);
        EXPECT_EQ(records.lines(log::Level::Info),
                  QStringList({QStringLiteral("Marquee helper %1 - starting it again").arg(c.why),
                               QStringLiteral("Marquee helper %1 - starting it again").arg(c.why)}));
        EXPECT_EQ(records.lines(log::Level::Warning),
                  QStringList{QStringLiteral("Marquee helper not used (%1): drawing the marquee inside Host instead").arg(c.why)});
        EXPECT_EQ(s.strip->ticker()->text, QStringLiteral("Up next: Ann"));
        EXPECT_TRUE(s.strip->ticker()->isVisible());
        s.strip->set_text(QStringLiteral("Up next: Bo"));
        s.strip->setVisible(false);
        s.strip->setVisible(true);
        EXPECT_EQ(s.strip->helper_process(), nullptr);
        EXPECT_EQ(s.strip->ticker()->text, QStringLiteral("Up next: Bo"));
    }
}

TEST(MarqueeStripHelper, AHelperThatCannotSitInTheStripIsNotStartedAgain) {
    Env env;
    env.set("VELMORA_MARQUEE_TEST", "1");
    env.set(test::MARQUEE_SCRIPT, "fail");
    Records records;
    Screen s;
    s.strip->set_text(QStringLiteral("Up next: Ann"));
    s.window.show();
    ASSERT_TRUE(test::wait_until([&] { return s.strip->ticker() != nullptr; }, 90000));
    EXPECT_EQ(s.strip->starts(), 1);
    EXPECT_TRUE(records.lines(log::Level::Info).isEmpty());  // no retry, whichever was seen first
    EXPECT_EQ(records.lines(log::Level::Warning),
              QStringList{QStringLiteral("Marquee helper not used (couldn't attach to the singer screen): drawing the marquee inside Host instead")});
}

TEST(MarqueeStripHelper, AHelperThatWasReadyGetsFreshStarts) {
    Env env;
    env.set("VELMORA_MARQUEE_TEST", "1");
    env.set(test::MARQUEE_SCRIPT, "ready-exit");
    Records records;
    Screen s;
    s.strip->set_text(QStringLiteral("Up next: Ann"));
    s.window.show();
    // Each helper reports ready and then ends: it is started again each time, never given up.
    ASSERT_TRUE(test::wait_until([&] { return records.lines(log::Level::Info).count(QStringLiteral("Marquee helper stopped - starting it again")) >= 4; }, 240000));
    EXPECT_EQ(s.strip->ticker(), nullptr);
    EXPECT_TRUE(records.lines(log::Level::Warning).isEmpty());
    s.strip->shutdown();
}

TEST(MarqueeStripHelper, NoStartWhileHiddenAndLateReportsChangeNothing) {
    Env env;
    env.set("VELMORA_MARQUEE_TEST", "1");
    env.set(test::MARQUEE_SCRIPT, "mute");
    Records records;
    Screen s;
    s.strip->answer_ms = 500;
    s.strip->retry_ms = 0;  // the retry comes before the test's own zero-delay timer
    s.strip->set_text(QStringLiteral("Up next: Ann"));
    s.window.show();
    ASSERT_NE(s.strip->helper_process(), nullptr);
    s.strip->setVisible(false);  // the wait goes on; the retry finds the strip hidden
    ASSERT_TRUE(test::wait_until([&] { return s.strip->helper_process() == nullptr; }, 10000));
    ASSERT_TRUE(test::wait_for_zero_timers());
    EXPECT_EQ(s.strip->helper_process(), nullptr);
    EXPECT_EQ(s.strip->starts(), 1);

    // A failure report with no helper under way: no stop, no retry, no fallback.
    s.strip->helper_failed(QStringLiteral("stopped"));
    s.strip->helper_failed(QStringLiteral("couldn't attach to the singer screen"), false);
    EXPECT_EQ(s.strip->ticker(), nullptr);
    EXPECT_EQ(records.lines(log::Level::Info).size(), 1);

    // Shown again: the count of starts goes on where it was.
    s.strip->setVisible(true);
    ASSERT_NE(s.strip->helper_process(), nullptr);
    EXPECT_EQ(s.strip->starts(), 2);
    s.strip->shutdown();
    EXPECT_EQ(s.strip->ticker(), nullptr);
}
}  // namespace VELMORA_UNITY_ID
