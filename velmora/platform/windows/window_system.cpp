/*
 * Works out which window system the program is on, and from that how players may use its windows
 * and why video may be refused. The decisions depend on values passed in, and thin wrappers feed
 * them the state of the running process. Order matters at start: Qt picks its plug-in when the GUI
 * application is created, so a choice has to be made before, while the actual window system is
 * known only after.
 */
#include "velmora/platform/windows/window_system.h"

#include <QDir>
#include <QGuiApplication>

namespace velmora::platform {

SessionEnv session_env() {
    return SessionEnv{qEnvironmentVariable("QT_QPA_PLATFORM"), qEnvironmentVariable("WAYLAND_DISPLAY"),
                      qEnvironmentVariable("XDG_SESSION_TYPE"), qEnvironmentVariable("DISPLAY")};
}

bool wayland_session(const SessionEnv& env) {
    // An unset variable and an empty one count the same here.
    return !env.wayland_display.isEmpty() || env.session_type.compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0;
}

QByteArray qt_platform_choice(const SessionEnv& env) {
#ifdef Q_OS_LINUX
    // A plug-in already chosen, a session that is not Wayland, or no X display each leave the
    // choice to Qt.
    if (!env.qt_qpa_platform.isEmpty() || !wayland_session(env) || env.x11_display.isEmpty()) return {};
    return QByteArrayLiteral("xcb;wayland");
#else
    (void)env;
    return {};
#endif
}

Windowing windowing_of(const QString& platform_name, const SessionEnv& env) {
    // The plug-in has the same name in both cases, so only the session's environment tells
    // XWayland from a plain X server.
    if (platform_name == QLatin1String("xcb")) return wayland_session(env) ? Windowing::XWayland : Windowing::X11;
    // "wayland", "wayland-egl", "wayland-brcm", ...
    if (platform_name.startsWith(QLatin1String("wayland"))) return Windowing::Wayland;
    return Windowing::Other;
}

Windowing windowing() {
    if (!qGuiApp) return Windowing::Other;
    return windowing_of(QGuiApplication::platformName(), session_env());
}

QString windowing_name(Windowing w) {
    switch (w) {
    case Windowing::X11: return QStringLiteral("X11");
    case Windowing::XWayland: return QStringLiteral("XWayland (Wayland session)");
    case Windowing::Wayland: return QStringLiteral("Wayland");
    case Windowing::Other: break;
    }
    return QStringLiteral("other");
}

PlayerWindows player_windows(Windowing w, bool gpu_render_node) {
    switch (w) {
    case Windowing::XWayland: return gpu_render_node ? PlayerWindows::X11InWayland : PlayerWindows::X11InWaylandNoGpu;
    case Windowing::Wayland: return PlayerWindows::None;
    case Windowing::X11:
    case Windowing::Other: break;
    }
    return PlayerWindows::Native;
}

bool gpu_render_node() {
    // Render nodes are device files, which QDir lists only with the System filter.
    static const bool found =
        !QDir(QStringLiteral("/dev/dri")).entryList({QStringLiteral("renderD*")}, QDir::System | QDir::Files).isEmpty();
    return found;
}

VideoBlock video_block(Windowing w, const SessionEnv& env) {
    if (w != Windowing::Wayland) return VideoBlock::None;
    // The windows are Wayland's own here, so an empty variable means that no plug-in was asked for
    // by name.
    return env.qt_qpa_platform.isEmpty() ? VideoBlock::NoXWayland : VideoBlock::HostPlugin;
}

VideoBlock video_block() { return video_block(windowing(), session_env()); }

}  // namespace velmora::platform
