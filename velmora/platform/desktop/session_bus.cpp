/*
 * Looks for a D-Bus session bus without connecting to it, and on Linux disables autolaunch through
 * the environment when none is found.
 */
#include "velmora/platform/desktop/session_bus.h"

#include <QByteArray>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace velmora::platform {

bool session_bus_present() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty()) return false;
    struct stat st {};
    const QByteArray bus = runtime + "/bus";
    // The socket must also belong to the user running this process.
    return ::stat(bus.constData(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::getuid();
}

void no_session_bus_autolaunch() {
#ifdef Q_OS_LINUX
    if (session_bus_present()) return;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", NO_SESSION_BUS.toLatin1().constData(), 1);
#endif
}

}  // namespace velmora::platform
