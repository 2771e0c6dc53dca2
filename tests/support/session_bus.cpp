#include "tests/support/session_bus.h"

#include "tests/support/wait.h"

#include <QFile>
#include <QStandardPaths>

namespace velmora::test {
namespace {

constexpr int BUS_START_WAIT_MS = 60000;

// %1 becomes the test's folder, which puts the socket beside bus.conf.
const char* CONFIG = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=%1/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

}  // namespace

PrivateBus::PrivateBus(const QString& folder) {
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) {
        _why = QStringLiteral("dbus-daemon is not installed");
        return;
    }
    const QString config = folder + QStringLiteral("/bus.conf");
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly) || f.write(QString::fromLatin1(CONFIG).arg(folder).toUtf8()) < 0) {
        _why = QStringLiteral("the bus's configuration could not be written");
        return;
    }
    // The daemon opens the file by its path, so the buffered text has to be on disk before the
    // start.
    f.close();
    _daemon.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    if (!_daemon.waitForStarted(10000)) {
        _why = QStringLiteral("dbus-daemon could not be started: ") + _daemon.errorString();
        return;
    }
    // Its address is the first line it prints.
    wait_until([&] { return _daemon.canReadLine() || _daemon.state() == QProcess::NotRunning; }, BUS_START_WAIT_MS);
    // Empty when the daemon ended or the wait ran out without a line; the newline is trimmed off.
    _address = QString::fromLatin1(_daemon.readLine()).trimmed();
    if (_address.isEmpty()) _why = QStringLiteral("dbus-daemon gave no address: ") + QString::fromLocal8Bit(_daemon.readAllStandardError());
}

PrivateBus::~PrivateBus() {
    if (_daemon.state() == QProcess::NotRunning) return;
    _daemon.kill();
    _daemon.waitForFinished(10000);
}

QDBusConnection PrivateBus::connect(const QString& name) const { return QDBusConnection::connectToBus(_address, name); }

bool StandInScreenSaver::serve(QDBusConnection connection) {
    // Stops at the first step that fails. Exported slots are called by their C++ names, so
    // renaming Inhibit or UnInhibit changes what callers see on the bus.
    return connection.isConnected() && connection.registerService(QStringLiteral("org.freedesktop.ScreenSaver")) &&
           connection.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), this,
                                     QDBusConnection::ExportAllSlots);
}

uint StandInScreenSaver::Inhibit(const QString& application, const QString& reason) {
    calls << QStringLiteral("Inhibit %1: %2").arg(application, reason);
    // Counts up before use: the first call holds and returns 1, the next 2, and a cookie handed
    // back is not granted again.
    held << ++_next;
    return _next;
}

void StandInScreenSaver::UnInhibit(uint cookie) {
    calls << QStringLiteral("UnInhibit %1").arg(cookie);
    // An unknown cookie is still recorded in calls but leaves held as it was.
    held.removeAll(cookie);
}

}  // namespace velmora::test
