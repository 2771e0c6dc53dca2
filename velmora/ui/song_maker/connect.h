#pragma once
// The dialog that links this computer to the host's studio account with a one-time device link
// (approved in the browser; no password is typed here), shows the linked account with its song
// credits and undoes the link; and how the Song Maker brings its windows to the front.
//
// The link's requests run on a worker thread each and the dialog goes on when the answer is
// back, so the window never freezes; the dialog may be closed (and deleted) meanwhile.

#include "velmora/base/json.h"

#include <QDialog>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QTimer;

namespace velmora::config { class Settings; }
namespace velmora::song_maker { class CreditsFetch; }

namespace velmora::ui::song_maker {

// One device-link request: POST of `body` as JSON to base + path; the decoded reply. StudioError
// with the service's "error" text, "<site> said <status>", or "Can't reach <site>. Check the
// internet connection."; a success reply that is not JSON passes on as ValueError. Blocks its
// thread up to 20 s per network wait.
json::Json link_post(const QString& base, const QString& path, const json::Json& body);

// `text` as an address the dialog may open: strictly parsed http(s) with a host, https unless
// `allow_http` (a studio on this computer). Empty when not.
QUrl checked_url(const QString& text, bool allow_http);

// The credits line added under the linked account: "🎟 N song credit(s) left" and the buy link.
QString credits_line(double n);

class ConnectStudioDialog : public QDialog {
    Q_OBJECT
public:
    // `win`: the host window (parent unless `parent` is given); `settings`: the program's
    // settings; `then` runs once, 0 ms after the dialog closed itself on a successful link.
    ConnectStudioDialog(QWidget* win, config::Settings& settings, QWidget* parent = nullptr,
                        std::function<void()> then = {});

    // studio_cloud_url, else CLOUD_STUDIO, without trailing "/".
    QString base_url() const;
private:
    // The linked or not-linked state from the settings; the linked one starts a credits fetch.
    void _show_state();
public:
    // link_post to base_url(), on the calling thread.
    json::Json post(const QString& path, const json::Json& body) const;
    // The main button: Connect, or Disconnect after a question.
    void go();
    // One look whether the host approved (the timer's action).
    void poll();
    // Every way of closing ends here: stops polling and abandons a request in flight.
    void done(int r) override;

    QWidget* win;
    config::Settings& settings;
    std::function<void()> then;
    // Has the host show or hide its Song Maker menu entries again after the link changed (set
    // by open_connect; none: nothing to refresh).
    std::function<void()> refresh_menu;
    std::optional<json::Json> link;  // the start reply while a link waits
    double started = 0.0;            // when the link started, seconds since the epoch
    QLabel* lbl;
    QPushButton* btn;
    QTimer* timer;
    velmora::song_maker::CreditsFetch* _cf = nullptr;

    // Seams: the wall clock (seconds since the epoch) and the browser.
    std::function<double()> clock;
    std::function<void(const QUrl&)> open_url;

private:
    struct Outcome {
        json::Json value;
        std::exception_ptr error;
    };
    // Runs `work` on a worker thread; `on_answer` gets its outcome on the GUI thread, never when
    // the dialog ended (or was deleted) meanwhile. request_finished follows `on_answer`.
    void _request(std::function<json::Json()> work, std::function<void(Outcome)> on_answer);
    // A poll's answer: waits on, ends on "ran out", or stores the approved link.
    void _polled(Outcome result);
    void _open_link(const QString& href);
    void _warn(const QString& text);
    bool _loopback_base() const;

    int _generation = 0;       // counts endings, so a wait knows the dialog ended under it
    bool _requesting = false;  // a request is in flight
    std::optional<bool> _btn_back;  // the button's state to put back when the dialog ends meanwhile

Q_SIGNALS:
    // A request's answer has been acted on (an error's box closed too).
    void request_finished();
};

// The window to open a new one over: the active modal widget, else the active window, else win.
QWidget* _top(QWidget* win);
// Shows the window, raised and active, without a nested event loop.
void _show_on_top(QWidget* d);
// Runs `refresh` (the host's Song Maker menu entries follow the link) when there is one; errors
// are ignored.
void _refresh_songmaker_ui(const std::function<void()>& refresh);

}  // namespace velmora::ui::song_maker
