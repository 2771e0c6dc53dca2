// The desktop's screen saver asked to keep the screens on, over a private session bus (a real
// dbus-daemon the test starts) with a stand-in screen saver service the test registers on it.

#include "tests/support/profile.h"
#include "tests/support/session_bus.h"
#include "tests/support/wait.h"
#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/platform/desktop/screen_inhibit.h"
#include "velmora/platform/desktop/session_bus.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using platform::ScreenInhibit;

namespace {

constexpr int WAIT_MS = 60000;

class ScreenInhibitTest : public ::testing::Test {
protected:
    void SetUp() override {
        log::setup_logging(config::LOG_DIR());
        bus = std::make_unique<test::PrivateBus>(test::make_temp_dir(QStringLiteral("bus")));
        if (!bus->ok()) GTEST_SKIP() << bus->why().toStdString();
    }
    void TearDown() override {
        QDBusConnection::disconnectFromBus(QStringLiteral("program"));
        QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
        bus.reset();
        log::shutdown_logging();
    }
    // The stand-in's service on a connection of its own, as the desktop has it.
    void register_stand_in() { ASSERT_TRUE(saver.serve(bus->connect(QStringLiteral("desktop")))); }

    std::unique_ptr<test::PrivateBus> bus;
    test::StandInScreenSaver saver;
};

}  // namespace

// Wanted, the desktop grants a cookie; not wanted, the same cookie is handed back; a want and a
// let-go before the desktop answers leave nothing held; the object's end lets go too.
TEST_F(ScreenInhibitTest, InhibitsWhileWantedAndHandsTheSameCookieBack) {
    register_stand_in();
    if (HasFatalFailure()) return;
    const QDBusConnection program = bus->connect(QStringLiteral("program"));
    auto inhibit = std::make_unique<ScreenInhibit>(QStringLiteral("Velmora Host"), program);

    inhibit->set_wanted(true);
    inhibit->set_wanted(true);  // a repeat asks nothing more
    ASSERT_TRUE(test::wait_until([&] { return inhibit->held(); }, WAIT_MS));
    EXPECT_EQ(saver.calls, QStringList{QStringLiteral("Inhibit Velmora Host: A karaoke show is on the screens")});
    EXPECT_EQ(saver.held, QList<uint>{1});

    inhibit->set_wanted(false);
    EXPECT_FALSE(inhibit->held());
    ASSERT_TRUE(test::wait_until([&] { return saver.held.isEmpty(); }, WAIT_MS));
    EXPECT_EQ(saver.calls.last(), QStringLiteral("UnInhibit 1"));

    // Let go of before the answer came: the grant is handed back as it arrives.
    inhibit->set_wanted(true);
    inhibit->set_wanted(false);
    ASSERT_TRUE(test::wait_until([&] { return saver.calls.size() == 4; }, WAIT_MS)) << saver.calls.join('\n').toStdString();
    EXPECT_EQ(saver.calls.last(), QStringLiteral("UnInhibit 2"));
    EXPECT_TRUE(saver.held.isEmpty());
    EXPECT_FALSE(inhibit->held());

    inhibit->set_wanted(true);
    ASSERT_TRUE(test::wait_until([&] { return inhibit->held(); }, WAIT_MS));
    inhibit.reset();
    ASSERT_TRUE(test::wait_until([&] { return saver.held.isEmpty(); }, WAIT_MS));
    EXPECT_EQ(saver.calls.last(), QStringLiteral("UnInhibit 3"));
    // The first grant is logged, once.
    EXPECT_EQ(test::read_log().count(
                  QStringLiteral("INFO [MainThread] velmora.platform: The desktop keeps the screens on during the show")),
              1);
}

// No screen saver on the bus, or no bus at all: the log says so once, however often the show
// goes live, and nothing is held.
TEST_F(ScreenInhibitTest, WhereNoInterfaceAnswersTheLogSaysSoOnce) {
    struct Case {
        const char* name;
        bool connected;
    };
    for (const Case c : {Case{"a bus without a screen saver", true}, Case{"no bus", false}}) {
        SCOPED_TRACE(c.name);
        const test::LogMark mark;
        const QDBusConnection program = c.connected ? bus->connect(QStringLiteral("program"))
                                                    : QDBusConnection::connectToBus(platform::NO_SESSION_BUS,
                                                                                    QStringLiteral("nowhere"));
        ScreenInhibit inhibit(QStringLiteral("Velmora Host"), program);
        int answers = 0;
        QObject::connect(&inhibit, &ScreenInhibit::answered, &inhibit, [&] { ++answers; });
        for (int i = 0; i < 3; ++i) {
            inhibit.set_wanted(true);
            if (c.connected) {
                ASSERT_TRUE(test::wait_until([&] { return answers == i + 1; }, WAIT_MS));
            }
            EXPECT_FALSE(inhibit.held());
            inhibit.set_wanted(false);
        }
        EXPECT_EQ(mark.text().count(QStringLiteral("velmora.platform: The desktop's screen saver could not be asked to "
                                                   "keep the screens on (")),
                  1)
            << mark.text().toStdString();
        QDBusConnection::disconnectFromBus(QStringLiteral("program"));
        QDBusConnection::disconnectFromBus(QStringLiteral("nowhere"));
    }
}

// Where no session bus runs, none is started; one that runs is left as it is.
TEST(SessionBus, AutolaunchIsTurnedOffOnlyWhereNoBusRuns) {
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct Case {
        const char* address;
        bool bus_socket;
        const char* after;
    };
    const QString dir = test::make_temp_dir(QStringLiteral("run"));
    for (const Case c : {Case{"unix:path=/run/user/1000/bus", false, "unix:path=/run/user/1000/bus"},
                         Case{"", true, ""}, Case{"", false, "disabled:"}}) {
        SCOPED_TRACE(std::string(c.address) + (c.bus_socket ? " with a bus socket" : ""));
        qputenv("DBUS_SESSION_BUS_ADDRESS", c.address);
        if (!*c.address) qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        const QString run = dir + (c.bus_socket ? QStringLiteral("/with") : QStringLiteral("/without"));
        QDir().mkpath(run);
        QLocalServer server;  // the user's bus socket, as systemd makes it
        if (c.bus_socket) {
            ASSERT_TRUE(server.listen(run + QStringLiteral("/bus")));
        }
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(run));
        platform::no_session_bus_autolaunch();
        EXPECT_EQ(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), QString::fromLatin1(c.after));
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    if (address.isEmpty()) qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("XDG_RUNTIME_DIR", runtime);
}

}  // namespace VELMORA_UNITY_ID
