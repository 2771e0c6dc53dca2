#pragma once
// The host window's sign-up sheet requests: reading the published sheet (the window's 30 s
// timer asks), matching its new rows with tonight's singers on a "form-requests" worker and
// storing them, the sheet's last good read and last error, the count on the Requests button, the
// sheet link's setup, the Requests Inbox, made on its first opening and kept, and how the sheet
// and the phone link stand for the inbox's status line. The window makes it after the phone
// requests and hands it only what it uses (SheetRequests::Host).
//
// GUI thread only; the sheet's download and its matching run on workers and answer here queued.

#include "velmora/ui/main_window/probe.h"
#include "velmora/ui/main_window/host_context.h"
#include "velmora/ui/main_window/host_widgets.h"
#include "velmora/ui/requests_inbox/requests_host.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QPushButton;
class QVariant;
class QWidget;

namespace velmora::config { class Settings; }
namespace velmora::db { class ShowDB; }
namespace velmora::requests { class Fetcher; }

namespace velmora::ui {

namespace requests_inbox { class RequestsDialog; }
class PhoneRequestsHost;

class SheetRequests : public HostObject {
    Q_OBJECT
public:
    // What the sheet's requests use of the host window; the objects named outlive them.
    struct Host {
        // The show's objects, the window, the status line, the guard and the notices.
        HostContext& ctx;
        // Its widget: the Requests button, which shows the count.
        const RequestWidgets& ui;
        // The phone requests: while their client is on, the inbox opens without a sheet link.
        PhoneRequestsHost& phone;
        // The display names of tonight's rotation, in rotation order.
        std::function<QStringList()> singer_names;
        // Makes the Requests Inbox over the window (called once, at its first opening).
        std::function<requests_inbox::RequestsDialog*()> make_inbox;
    };

    // The sheet's last successful read (seconds since the epoch; 0 never) and its last error.
    struct RequestsState {
        double last_ok = 0.0;
        QString error;
    };

    // The host window owns it and gives no parent; `parent` is for tests that make one alone.
    SheetRequests(Host host, QObject* parent);

    // Starts reading the sheet unless a read runs; without a link, a form to read shows the
    // not-connected warning once.
    void poll_requests();
    // The sheet's text (or its download's error) from the address `url`.
    void on_requests_fetched(const QString& text, const QString& err, const QString& url);
    // The worker's new requests (rows seen `n`, counted from `seen_at_start`) or its error.
    void on_requests_prepared(const QVariant& prepared, int n, int seen_at_start, const QString& err);
    // The button and a visible inbox follow the stored requests.
    void requests_updated();
    // The count of waiting requests (or the not-connected look) on the Requests button.
    void update_requests_badge();
    // Opens the Requests Inbox, asking for the sheet's link first when neither it nor phone
    // requests are set up.
    void open_requests();
    // Asks for the sheet's link and stores it; true when a link is set.
    bool setup_requests();
    // Reloads the Requests Inbox when it is made and visible.
    void refresh_inbox();

    // How the sheet and the phone link stand, for the Requests Inbox's status line: the sheet's
    // last good read and last error, whether phone requests are on and the client's failure.
    requests_inbox::RequestLinks request_links() const;

Q_SIGNALS:
    // The "form-requests" worker's result, delivered on the GUI thread.
    void req_prepared(const QVariant& prepared, int n, int seen_at_start, const QString& err);

private:
    // ---- what tests read and set through their probe (tests/support/probes.h) ----
    friend class test::Probe<SheetRequests>;
    // As if the last read had failed with `error`.
    void set_requests_error(const QString& error) { _state.error = error; }
    // Whether a "form-requests" run is under way; the setter as if one ran.
    bool req_matching() const { return _req_matching; }
    void set_req_matching(bool on) { _req_matching = on; }

    // ---- its own steps ----------------------------------------------------------------
    // Starts matching the sheet's rows on the "form-requests" worker; true when a run is under
    // way (this one or one before), false when none could start.
    bool _start_request_matching(const QList<QStringList>& rows);

    Host _host;
    requests::Fetcher* _req_fetcher = nullptr;
    RequestsState _state;
    // True while a "form-requests" run is under way (one at a time).
    bool _req_matching = false;
    // The Requests Inbox, made on first opening and kept.
    requests_inbox::RequestsDialog* _req_dialog = nullptr;
};

}  // namespace velmora::ui
