#pragma once
// A real Wayland compositor for tests: sway on its headless back end with two outputs drawn in
// software, XWayland on or off, run by an account of its own when the test runs as root (sway
// refuses root), in a folder of that account's own. Programs started through it run as the
// same account in its session, and its tools read it back: grim (an output's picture),
// swaymsg (the compositor's tree of windows) and wtype (keys, as a keyboard types them).

#include "tests/support/other_account.h"

#include <QImage>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace velmora::test {

class Compositor {
public:
    // Two outputs of `width` x `height`, HEADLESS-1 at (0, 0) with the focus (new windows open
    // there) and HEADLESS-2 right of it.
    explicit Compositor(bool xwayland, int width = 1280, int height = 720);
    ~Compositor();
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    // Running, with its session's names known; otherwise why() says why not.
    bool ok() const { return _ok; }
    const QString& why() const { return _why; }

    // A folder of the session's account (mode 0700) for the test's files.
    const QString& folder() const { return _folder; }
    // Gives `path` and everything in it to the session's account.
    void give(const QString& path) const;
    // A copy of the build's program (velmorahost with the assets it reads beside itself) in
    // folder(), given to the session's account, which may not enter the checkout's folders (a
    // clone under root's home or a `mktemp -d` folder is 0700); the copy's path, or nothing
    // when it could not be made.
    QString copy_of_program() const;
    // The session's environment as a desktop starts a program in it: the Wayland display,
    // XDG_SESSION_TYPE=wayland and XWayland's DISPLAY when it runs; HOME and the runtime
    // folder in folder(). No QT_QPA_PLATFORM.
    QProcessEnvironment session_env() const;
    // Makes `p` start as the session's account (as this one when the test is not root), ended
    // with the test process should that be killed.
    void run_as(QProcess& p) const;

    // Runs one of the session's tools (grim, swaymsg, wtype) to its end; its output, or nothing
    // when it failed or took over 30 s.
    std::optional<QByteArray> tool(const QString& name, const QStringList& args) const;
    // The picture of one output, in its pixels; a null image when it could not be read.
    QImage grab(const QString& output) const;
    // The compositor's tree of windows (swaymsg -t get_tree); empty when it could not be read.
    QJsonObject tree() const;
    // Types `keys` as wtype's arguments (e.g. {"-M", "ctrl", "n", "-m", "ctrl"}). False when
    // wtype failed.
    bool type(const QStringList& keys) const;

private:
    std::unique_ptr<OtherAccount> _account;
    QProcess _sway;
    QString _folder, _runtime;
    QString _wayland, _x11, _swaysock;
    bool _ok = false;
    QString _why;
};

// A window of the compositor's tree: its title, its app id (Wayland) or class (X11), which
// output it is on, its place, whether it has the keyboard, and whether it is full screen.
struct TreeWindow {
    QString title;
    QString app;
    QString output;
    QRect rect;
    bool focused = false;
    bool fullscreen = false;
};
QList<TreeWindow> tree_windows(const QJsonObject& tree);

}  // namespace velmora::test
