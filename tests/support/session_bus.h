#pragma once
// A private session bus for tests: a real dbus-daemon listening in a folder of the test's, open
// to every account of this computer (a program under test may run as another one), ended with
// the object; and a stand-in for the desktop's screen saver (org.freedesktop.ScreenSaver) that
// a test serves on it.

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace velmora::test {

class PrivateBus {
public:
    // Listens on `folder`/bus (the folder must exist).
    explicit PrivateBus(const QString& folder);
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool ok() const { return !_address.isEmpty(); }
    const QString& why() const { return _why; }
    // The address a program is given as DBUS_SESSION_BUS_ADDRESS.
    const QString& address() const { return _address; }
    // A connection of this process's own, named `name` (ended by disconnectFromBus(name)).
    QDBusConnection connect(const QString& name) const;

private:
    QProcess _daemon;
    QString _address, _why;
};

// Grants cookies 1, 2, ... and records every call: "Inhibit <application>: <reason>" and
// "UnInhibit <cookie>".
class StandInScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    // Serves the screen saver's name and object on `connection`; false when it could not.
    bool serve(QDBusConnection connection);

    QStringList calls;
    QList<uint> held;  // granted and not handed back

public Q_SLOTS:
    uint Inhibit(const QString& application, const QString& reason);
    void UnInhibit(uint cookie);

private:
    uint _next = 0;
};

}  // namespace velmora::test
