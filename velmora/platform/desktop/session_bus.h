#pragma once
// The desktop session's message bus. Where none runs (a bare X session, Xvfb), libdbus's X11
// autolaunch would start one for the first library that asks for it (Qt's accessibility bridge
// does, as the first window is built) and leave that dbus-daemon running after the program has
// ended, one more at every start. So the program turns autolaunch off before any library looks.

#include <QString>

namespace velmora::platform {

// Whether a session bus can be reached without starting one: DBUS_SESSION_BUS_ADDRESS names
// one, or $XDG_RUNTIME_DIR/bus is a socket (the user's bus, as systemd starts it).
bool session_bus_present();

// Where no session bus is present, sets DBUS_SESSION_BUS_ADDRESS to "disabled:" (an address no
// library opens or launches) for this process and the programs it starts; otherwise leaves
// everything as it is. Called first thing, before Qt reads it. Linux only.
void no_session_bus_autolaunch();

// The address set where no session bus is present.
inline const QString NO_SESSION_BUS = QStringLiteral("disabled:");

}  // namespace velmora::platform
