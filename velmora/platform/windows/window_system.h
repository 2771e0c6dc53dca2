#pragma once
// The window system the program's windows are on, and what that lets the players do.
//
// A player draws into a native window of the program, which takes an X11 window (or a Windows
// one): a Wayland surface can't hold another process's picture. So in a Wayland session the
// program runs as an X11 client through XWayland where the session has it and the host did
// not choose a plug-in of their own (QT_QPA_PLATFORM): the players are then told their X11
// context and kept off the Wayland display, which would give them windows of their own. Where
// the windows are Wayland's (no XWayland, or the host's own choice), no player is given a
// window and video songs are refused, for the reason video_block tells.

#include <QByteArray>
#include <QString>

namespace velmora::platform {

// What the session's environment says about its displays.
struct SessionEnv {
    QString qt_qpa_platform;  // QT_QPA_PLATFORM: the host's own choice of Qt plug-in
    QString wayland_display;  // WAYLAND_DISPLAY
    QString session_type;     // XDG_SESSION_TYPE
    QString x11_display;      // DISPLAY: XWayland's, in a Wayland session
};
// This process's, read now.
SessionEnv session_env();

// A Wayland display is named, or the session says it is a Wayland one.
bool wayland_session(const SessionEnv& env);

// The plug-ins to give Qt at start, in order, or nothing to leave Qt its own choice: in a
// Wayland session with an X display and no choice of the host's, "xcb;wayland" (XWayland first,
// Wayland when it can't be reached). Linux only; nothing elsewhere.
QByteArray qt_platform_choice(const SessionEnv& env);

enum class Windowing {
    X11,       // an X server of its own (the X11 session)
    XWayland,  // X11 through XWayland in a Wayland session
    Wayland,   // Wayland's own windows
    Other,     // Windows, the offscreen and minimal plug-ins
};
// From Qt's plug-in name and the session's environment.
Windowing windowing_of(const QString& platform_name, const SessionEnv& env);
// This process's, once the GUI application exists (Other before).
Windowing windowing();
// "X11", "XWayland (Wayland session)", "Wayland" or "other": for the log.
QString windowing_name(Windowing w);

// How a player draws into a window of the program.
enum class PlayerWindows {
    Native,             // as the window system lets it (X11, Windows, the test plug-ins)
    X11InWayland,       // into an X11 window through XWayland: its X11 context given, Wayland kept away
    X11InWaylandNoGpu,  // the same on a machine without a GPU's render node: with X11's own output
    None,               // not at all: Wayland's windows hold no other process's picture
};
// Without a render node a player's GL is the software one, whose frames drawn into a window
// inside another program's window mostly never reach the screen through XWayland (Debian 13's:
// the window's black shows all song long), so there the player draws with X11's own output.
PlayerWindows player_windows(Windowing w, bool gpu_render_node);
// This machine has a GPU's render node (/dev/dri/renderD*), looked for once.
bool gpu_render_node();

// What keeps video songs off the audience screens: nothing (the players get a window), a
// Wayland session without XWayland, or the host's own Qt plug-in (SessionEnv::qt_qpa_platform)
// keeping the program off the XWayland the session has. (The host's sentence for it is the
// player's, playback/refusals.h.)
enum class VideoBlock {
    None,
    NoXWayland,
    HostPlugin,
};
VideoBlock video_block(Windowing w, const SessionEnv& env);
// This process's.
VideoBlock video_block();

}  // namespace velmora::platform
