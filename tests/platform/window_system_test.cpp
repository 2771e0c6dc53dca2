/*
 * Checks the decisions made from the session's environment: which Qt platform plug-ins to ask for
 * at the start, and what the running plug-in then means for players and video. The second part is
 * a chain, in which windowing_of sorts the plug-in and environment into a Windowing value that
 * player_windows and video_block take. The tests pass plain values in SessionEnv, so they neither
 * read nor change the real environment.
 */
#include "velmora/platform/windows/window_system.h"

#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora::platform;

namespace {

// The arguments are four strings in a fixed order: plug-in, Wayland display, session type, X11
// display. An empty string stands for a variable that isn't set.
SessionEnv env(const char* qpa, const char* wayland, const char* type, const char* x11) {
    return SessionEnv{QString::fromLatin1(qpa), QString::fromLatin1(wayland), QString::fromLatin1(type),
                      QString::fromLatin1(x11)};
}

}  // namespace

TEST(WindowSystem, AWaylandSessionWithXWaylandStartsOnXcbUnlessTheHostChose) {
    struct Case { SessionEnv env; const char* choice; };
    // A choice is made only when no plug-in is set, an X11 display is there, and either the
    // Wayland display or the session type points to Wayland. The second and third rows leave out
    // one of those two signs each. An empty answer leaves the plug-in alone.
    const Case cases[] = {
        // GNOME, KDE, sway: a Wayland display and XWayland's.
        {env("", "wayland-0", "wayland", ":0"), "xcb;wayland"},
        {env("", "wayland-0", "", ":1"), "xcb;wayland"},
        {env("", "", "wayland", ":0"), "xcb;wayland"},
        // No XWayland: Qt's own choice (Wayland).
        {env("", "wayland-0", "wayland", ""), ""},
        // The host's own plug-in, whatever it is.
        {env("wayland", "wayland-0", "wayland", ":0"), ""},
        {env("xcb", "wayland-0", "wayland", ":0"), ""},
        // An X11 session, a console.
        {env("", "", "x11", ":0"), ""},
        {env("", "", "", ""), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qt_platform_choice(c.env), QByteArray(c.choice))
            << c.env.qt_qpa_platform.toStdString() << "|" << c.env.wayland_display.toStdString() << "|"
            << c.env.session_type.toStdString() << "|" << c.env.x11_display.toStdString();
}

TEST(WindowSystem, WhatThePlayersAndVideoSongsGetOnEachWindowSystem) {
    const SessionEnv x11 = env("", "", "x11", ":0");
    const SessionEnv wayland = env("", "wayland-0", "wayland", ":0");
    const SessionEnv no_xwayland = env("", "wayland-0", "wayland", "");
    const SessionEnv host_wayland = env("wayland", "wayland-0", "wayland", ":0");
    struct Case { QString plugin; SessionEnv env; Windowing windowing; PlayerWindows players; VideoBlock video; };
    // The plug-in name alone isn't enough: "xcb" is X11 in one session and XWayland in the other.
    // "offscreen" is Other even in a Wayland session, and "wayland-egl" counts as Wayland. Both
    // Wayland rows block video, but for different reasons: the first has no X11 display, while the
    // second has one and the host set the plug-in.
    const Case cases[] = {
        {QStringLiteral("xcb"), x11, Windowing::X11, PlayerWindows::Native, VideoBlock::None},
        {QStringLiteral("xcb"), wayland, Windowing::XWayland, PlayerWindows::X11InWayland, VideoBlock::None},
        {QStringLiteral("offscreen"), wayland, Windowing::Other, PlayerWindows::Native, VideoBlock::None},
        {QStringLiteral("windows"), x11, Windowing::Other, PlayerWindows::Native, VideoBlock::None},
        {QStringLiteral("wayland"), no_xwayland, Windowing::Wayland, PlayerWindows::None, VideoBlock::NoXWayland},
        {QStringLiteral("wayland-egl"), host_wayland, Windowing::Wayland, PlayerWindows::None, VideoBlock::HostPlugin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plugin.toStdString());
        const Windowing w = windowing_of(c.plugin, c.env);
        EXPECT_EQ(w, c.windowing);
        // The computed value is passed on, not the expected one, so a wrong windowing can show up
        // in the next two checks as well.
        EXPECT_EQ(player_windows(w, true), c.players);
        EXPECT_EQ(video_block(w, c.env), c.video);
    }
    // Without a GPU's render node only the players through XWayland draw otherwise.
    EXPECT_EQ(player_windows(Windowing::XWayland, false), PlayerWindows::X11InWaylandNoGpu);
    // XWayland is left out because it is the one case where the flag changes the answer.
    for (Windowing w : {Windowing::X11, Windowing::Wayland, Windowing::Other})
        EXPECT_EQ(player_windows(w, false), player_windows(w, true)) << int(w);
}
}  // namespace VELMORA_UNITY_ID
