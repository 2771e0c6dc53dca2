#pragma once
// The marquee strip at the bottom of an audience window, driven with the ticker's own calls
// (text, set_text, set_colors, speed, showing, hiding, resizing).
//
// Where the system allows it the strip does not draw the scrolling text itself: while it is
// shown and has text it runs a marquee helper process (a second copy of the program, see
// marquee_helper.h) that draws the ticker in a window hung into the strip's native window, and
// tells it every change over a private local socket; so the text keeps gliding while the host
// window is busy. A helper that fails is started again (three starts in a row without a "ready"
// at most); after that, when the helper reports that it cannot sit in the strip, when it is
// switched off ("VELMORA_NO_MARQUEE_HELPER") or on a system without window embedding, the strip
// draws the ticker inside itself with a MarqueeWidget, for good. On Linux helpers only run for
// tests ("VELMORA_MARQUEE_TEST").
//
// GUI thread only.

#include "velmora/marquee/protocol.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <utility>

class QLocalServer;
class QLocalSocket;
class QProcess;
class QTimer;

namespace velmora::ui {

class MarqueeWidget;

class MarqueeStrip : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double speed READ speed WRITE set_speed)
public:
    explicit MarqueeStrip(QWidget* parent = nullptr);
    // A running helper is hung up on and left to end by itself (killed if it has not after 1 s).
    ~MarqueeStrip() override;

    // A new text: sent to the helper when it changed, handed to the in-window ticker, and the
    // first non-empty text on a shown strip starts the helper.
    void set_text(const QString& new_text);
    // Background and text colours as colour names ("#rrggbb"); a changed pair goes to the helper
    // and repaints; the in-window ticker gets the names on every call.
    void set_colors(const QString& bg_name, const QString& fg_name);
    // The ticker's scroll speed (pixels per 1/60 s); a change beyond 1e-6 is handed on.
    double speed() const { return _speed; }
    void set_speed(double value);

    // The in-window ticker, or null while a helper draws (or once the application is quitting).
    MarqueeWidget* ticker() const { return _inner; }

    // The current text (empty when none).
    QString text;
    QColor bg{QStringLiteral("#000000")};
    QColor fg{QStringLiteral("#ffd54f")};

    // The strip's waits in ms: for a started helper's "ready", before a retry, for a killed
    // helper to end, for the helper of a strip that is gone to end by itself before it is killed.
    int answer_ms = 6000;
    int retry_ms = 500;
    int stop_wait_ms = 150;
    int end_wait_ms = 1000;
    // The program that runs a helper and the words that go before "--marquee".
    std::function<std::pair<QString, QStringList>()> helper_command = _helper_command;

    // The application is quitting: the helper is killed and the in-window ticker goes, while the
    // window exists; nothing is started any more.
    void shutdown();

private:
    // ---- the helper's life (the strip's own; public for the tests) ----
    // The running executable, nothing before "--marquee".
    static std::pair<QString, QStringList> _helper_command();
    // Starts a helper when none runs, the strip has not fallen back, has text and is shown.
    void _maybe_start();
    // The helper connected: only the process this strip started, run by this user, is taken.
    void _connected();
public:
    // A failure of the helper under way: stopped, then started again 500 ms later or, without
    // `again` or after three starts without a "ready", the in-window ticker for good.
    void helper_failed(const QString& why, bool again = true);
private:
    // Switches to the in-window ticker for good.
    void _use_inner(const QString& why);
    void _stop_helper();
public:
    // One message to a connected helper; dropped when none is connected.
    void send(const marquee::Json& msg);
private:
    marquee::Json _state() const;
    // Reads the helper's lines: "ready" ends the wait, "fail" falls back.
    void _from_helper();

public:
    QProcess* helper_process() const { return _proc; }
    QLocalSocket* helper_socket() const { return _sock; }
    int starts() const { return _starts; }
    bool waiting() const;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    // Takes the helper's connection; with `greet`, the full state goes out.
    void _accept(bool greet);
    // The process ended or could not start: a "fail" it wrote just before still counts. Without
    // `again` it is not started again (its status said it could not sit in the strip).
    void _process_gone(const QString& why, bool again = true);

    double _speed = 2.0;
    MarqueeWidget* _inner = nullptr;
    QProcess* _proc = nullptr;
    qint64 _pid = 0;  // of _proc, kept for the peer check once it has ended
    QLocalServer* _server = nullptr;
    QLocalSocket* _sock = nullptr;
    int _starts = 0;
    QTimer* _wait = nullptr;
    marquee::LineBuffer _buf;
    bool _closed = false;
};

}  // namespace velmora::ui
