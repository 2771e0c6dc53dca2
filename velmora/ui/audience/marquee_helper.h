#pragma once
// The marquee helper process: a second copy of the program, started by an audience screen's
// marquee strip with "--marquee <server> <strip window id>", that does nothing but draw the
// strip's scrolling text in a ticker window of its own and follow the strip's messages (the
// wire format is velmora/marquee/protocol.h). It has its own event loop, so the text keeps
// gliding while the host window is busy.
//
// On Windows the ticker's window is hung into the strip's native window and kept over it; on
// other systems the helper only runs for tests ("VELMORA_MARQUEE_TEST" set), with its ticker
// shown as a free-standing window, never embedded or fitted.
//
// Runs on the helper process's GUI thread only.

#include "velmora/marquee/protocol.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class QLocalSocket;

namespace velmora::ui {

class MarqueeWidget;

namespace marquee_proc {

// The whole life of a helper process; returns its exit status: 2 for a command line without a
// server name and a numeric window id, 3 when the strip cannot be reached within 5000 ms, 4 when
// the ticker could not take its place in the strip (after sending "fail"), else the event
// loop's result (0 once the strip hung up or its window went). Call before any other start-up
// step but the program's folders; it makes its own application object and log ("marquee.log").
int run_helper(const QStringList& argv);

// Hangs the ticker's window into the strip's window (Windows); true when it took.
bool _embed(QWidget* widget, WId strip);
// Keeps the ticker's window over the strip's client area (Windows), logging a move; false once
// the strip's window is gone.
bool _fit(QWidget* widget, WId strip);

// The helper's side of the conversation: its ticker, its connection and its read buffer.
class MarqueeHelper : public QObject {
    Q_OBJECT
public:
    // The ticker is made here, a window of its own, not shown yet.
    explicit MarqueeHelper(WId strip, QObject* parent = nullptr);
    ~MarqueeHelper() override;

    // Writes one message on the connection and flushes it.
    void say(const marquee::Json& msg);
    // Applies one message to the ticker: colours, speed, text, visibility, then (Windows) a fit.
    // Throws on a member it cannot read; the steps before it stay applied.
    void apply(const marquee::Json& msg);
    // Reads what arrived on the connection and handles each whole line.
    void incoming();
    // Handles bytes as they arrived: every whole line is parsed and applied under one guard; a
    // line that fails is logged ("marquee helper: message") and the next one is handled.
    void take_line(const QByteArray& bytes);

    // The helper's waits, in ms: the connection, the "fail" line going out, the re-fit tick.
    int connect_ms = 5000;
    int fail_write_ms = 1000;
    int refit_ms = 250;

    MarqueeWidget* widget() const { return _widget.get(); }
    QLocalSocket* socket() const { return _sock; }
    bool shown() const { return _shown; }
    WId strip() const { return _strip; }

private:
    std::unique_ptr<MarqueeWidget> _widget;
    QLocalSocket* _sock = nullptr;  // a child
    marquee::LineBuffer _buf;
    bool _shown = true;
    WId _strip = 0;
};

}  // namespace marquee_proc
}  // namespace velmora::ui
