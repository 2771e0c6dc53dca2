/*
 * Holds at most one screen saver inhibition, steered by whether it is wanted, whether a request is
 * under way, and the cookie of a grant. set_wanted starts a request or a release. The reply
 * arrives later through the event loop and is measured against the wish as it stands then.
 * Quitting and destruction both end in a release.
 */
#include "velmora/platform/desktop/screen_inhibit.h"

#include "velmora/base/log.h"
#include "velmora/base/guard.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <utility>

namespace velmora::platform {
namespace {

VELMORA_LOGGER(lcInhibit, "velmora.platform")

const QString INTERFACE = QStringLiteral("org.freedesktop.ScreenSaver");
const QString REASON = QStringLiteral("A karaoke show is on the screens");

}  // namespace

ScreenInhibit::ScreenInhibit(QString app_name, QDBusConnection bus, QObject* parent)
    : QObject(parent), _app_name(std::move(app_name)), _bus(std::move(bus)) {
    // The program's close lets go before the end, while the event loop still sends messages.
    if (QCoreApplication* app = QCoreApplication::instance())
        logged_guard().connect(app, &QCoreApplication::aboutToQuit, this, "set_wanted", [this] { set_wanted(false); });
}

// After aboutToQuit the cookie is already gone, and this does nothing.
ScreenInhibit::~ScreenInhibit() { _release(); }

QDBusConnection ScreenInhibit::session_bus() { return QDBusConnection::sessionBus(); }

void ScreenInhibit::set_wanted(bool on) {
    if (on == _wanted) return;
    _wanted = on;
    // On, off and on again before the reply sends one Inhibit, whose grant then serves the last
    // wish. An off during the wait finds no cookie, so the reply handler does the release.
    if (on && !_cookie && !_asking) _ask();
    if (!on) _release();
}

// After a failure _wanted stays true, so a new attempt takes set_wanted(false) and then
// set_wanted(true).
void ScreenInhibit::_ask() {
    if (!_bus.isConnected()) {
        _failed(QStringLiteral("there is no session bus"));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(SERVICE, PATH, INTERFACE, QStringLiteral("Inhibit"));
    call << _app_name << REASON;
    _asking = true;
    auto* watcher = new QDBusPendingCallWatcher(_bus.asyncCall(call), this);
    logged_guard().connect(watcher, &QDBusPendingCallWatcher::finished, this, "_ask",
                           [this](QDBusPendingCallWatcher* w) {
        // Deleted later because the watcher is still sending this signal.
        w->deleteLater();
        _asking = false;
        const QDBusPendingReply<uint> reply = *w;
        if (reply.isError()) {
            _failed(reply.error().message());
        } else {
            _cookie = reply.value();
            if (!std::exchange(_granted_said, true))
                log::info(lcInhibit(), QStringLiteral("The desktop keeps the screens on during the show"));
            // Let go of meanwhile: the grant is handed back at once.
            if (!_wanted) _release();
        }
        Q_EMIT answered();
    });
}

void ScreenInhibit::_release() {
    // The cookie is emptied first, so one grant is released at most once. On a lost connection it
    // is dropped without a message or answered().
    const std::optional<uint> cookie = std::exchange(_cookie, std::nullopt);
    if (!cookie || !_bus.isConnected()) return;
    QDBusMessage call = QDBusMessage::createMethodCall(SERVICE, PATH, INTERFACE, QStringLiteral("UnInhibit"));
    call << *cookie;
    _bus.send(call);
    Q_EMIT answered();
}

void ScreenInhibit::_failed(const QString& why) {
    // One line per object: later failures stay silent, even for another reason.
    if (_said) return;
    _said = true;
    log::info(lcInhibit(),
              QStringLiteral("The desktop's screen saver could not be asked to keep the screens on (%1); the desktop "
                             "may blank them during the show")
                  .arg(why));
}

}  // namespace velmora::platform
