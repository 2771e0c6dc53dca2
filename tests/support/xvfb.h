#pragma once
// A private X server (Xvfb) for tests that look at real windows, and small xdotool helpers.

#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>

namespace velmora::test {

class Xvfb {
public:
    // screen: the size and depth of its one screen, "WIDTHxHEIGHTxDEPTH".
    explicit Xvfb(const QString& screen = QStringLiteral("1280x800x24"));
    ~Xvfb();
    bool ok() const { return !_display.isEmpty(); }
    // ":N"
    const QString& display() const { return _display; }

private:
    std::unique_ptr<QProcess> _proc;
    QString _display;
};

// A window manager on `display` for as long as it lives: openbox with its own defaults (none of
// the user's), which gives every new window the keyboard and closes the active one on Alt+F4.
class WindowManager {
public:
    explicit WindowManager(const QString& display);
    ~WindowManager();
    bool ok() const { return _ok; }

private:
    QProcess _proc;
    bool _ok = false;
};

// Runs the test `test_name` of this same program again on `display` (platform xcb) with the
// variable `marker` set to "1", so the inner run draws on the screen and the outer one, which
// skips when `marker` is set, only starts it; `extra_env` holds more "NAME=value" entries. The
// inner run must end within `timeout_ms`, exit 0 and pass its one test without skipping;
// anything else is a failure of the calling test.
void expect_passes_on_display(const QString& display, const char* marker, const QString& test_name, int timeout_ms,
                              const QStringList& extra_env = {});

// Runs xdotool with the arguments on the display; returns its standard output (trimmed).
QString xdotool(const QString& display, const QStringList& args, int timeout_ms = 10000);

// A picture of the whole screen of the current display, taken by ImageMagick's `import` into
// `png` and read back as RGB32; a null image when the grab failed or took over 30 s. The event
// loop runs while the grab is under way.
QImage screen_shot(const QString& png);

// The text of the QR code in `picture`, read by zbarimg from `png` (where the picture is saved
// first); empty when none was read or the reader took over 30 s. The event loop runs meanwhile.
QString read_qr(const QImage& picture, const QString& png);

// Ids of the visible top-level windows whose title matches the regular expression, waiting up
// to timeout_ms for one.
QStringList wait_for_windows(const QString& display, const QString& title_regex, int timeout_ms);

// Ids of the top-level windows (children of the root) shown on the display whose class matches
// the regular expression, at this moment.
QStringList shown_top_level_windows(const QString& display, const QString& class_regex);

}  // namespace velmora::test
