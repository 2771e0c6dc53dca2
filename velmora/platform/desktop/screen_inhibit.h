#pragma once
// Keeps the desktop from blanking or locking the screens while the show wants them on, through
// the session bus's org.freedesktop.ScreenSaver (GNOME and KDE implement it): Inhibit while it
// is wanted, UnInhibit with the same cookie when it no longer is or the object goes. No call
// waits: each reply comes back through the event loop. Where no session bus or no such service
// answers, the log says so once.
//
// Chosen over the desktop portal's Inhibit, which wants the window's exported handle (Qt 6.4
// gives none on Wayland), holds the inhibition as a request object of its own, and needs the
// portal and a back end that implements it; the screen saver interface needs only the session.
//
// Lives on the GUI thread.

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <optional>

namespace velmora::platform {

class ScreenInhibit : public QObject {
    Q_OBJECT
public:
    inline static const QString SERVICE = QStringLiteral("org.freedesktop.ScreenSaver");
    inline static const QString PATH = QStringLiteral("/org/freedesktop/ScreenSaver");

    // `app_name`: the program's name the desktop shows beside the inhibition; `bus`: the session
    // bus (a test's private one), where one that is not connected has no interface.
    ScreenInhibit(QString app_name, QDBusConnection bus, QObject* parent = nullptr);
    // Lets go of an inhibition held (the message goes out without a wait for its reply), as the
    // application's aboutToQuit does.
    ~ScreenInhibit() override;

    // Asks for the screens to stay on (true) or lets them go (false); a repeat changes nothing.
    void set_wanted(bool on);
    bool wanted() const { return _wanted; }
    // The desktop has granted an inhibition that is not let go yet.
    bool held() const { return _cookie.has_value(); }

    // The session bus as the program has it: not connected where none runs.
    static QDBusConnection session_bus();

Q_SIGNALS:
    // An answer came (granted, refused or failed), or a release went out.
    void answered();

private:
    void _ask();
    void _release();
    void _failed(const QString& why);

    QString _app_name;
    QDBusConnection _bus;
    bool _wanted = false;
    bool _asking = false;  // an Inhibit is on its way
    bool _said = false;    // the log has told that no interface answers
    bool _granted_said = false;  // the log has told of the first grant
    std::optional<uint> _cookie;
};

}  // namespace velmora::platform
