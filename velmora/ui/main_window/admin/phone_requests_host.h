#pragma once
// The host window's side of the phone requests: the phone-request client (live_requests.h), made
// and started with the window's wiring, what that client reads and calls of the show (it is the
// client's LiveHost), and the Phone Requests dialog. The window hands it only what it uses
// (PhoneRequestsHost::Host); what the client's new requests change elsewhere it tells by signal.
//
// GUI thread only; the client's syncs run on its own threads and answer here queued.

#include "velmora/ui/main_window/host_context.h"
#include "velmora/phone_requests/live_host.h"

#include <QObject>
#include <QPointer>
#include <QString>


class QWidget;

namespace velmora::phone_requests { class LiveRequests; }

namespace velmora::ui {

class StatusTarget;

class PhoneRequestsHost : public HostObject, public velmora::phone_requests::LiveHost {
    Q_OBJECT
public:
    // What the phone requests use of the host window; the objects named outlive them.
    struct Host {
        // The show's objects, the window, the status line, the guard and the notices.
        HostContext& ctx;
        // The window's status bar as the Phone Requests dialog reports to it.
        StatusTarget& status_target;
    };

    explicit PhoneRequestsHost(Host host);
    // Ends the client with its host (it is the window's child and would outlive this otherwise).
    ~PhoneRequestsHost() override;
    PhoneRequestsHost(const PhoneRequestsHost&) = delete;
    PhoneRequestsHost& operator=(const PhoneRequestsHost&) = delete;

    // Makes the client, a child of the window, and starts it (once).
    void start();
    // The client; null before start().
    velmora::phone_requests::LiveRequests* client() const;

    // The Phone Requests dialog over the window; the client follows what is saved.
    void open_live_settings();

    // ---- what the client reads and calls ----
    config::Settings& live_settings() override { return _host.ctx.settings; }
    show::ShowManager& live_show() override { return _host.ctx.show; }
    db::ShowDB& live_db() override { return _host.ctx.sdb; }
    const playback::PlaybackEngine* live_engine() const override { return &_host.ctx.engine; }
    void live_status(const QString& text) override { _host.ctx.status(text); }
    void live_update_badge() override { Q_EMIT badge_stale(); }
    void live_refresh_inbox() override { Q_EMIT inbox_stale(); }

Q_SIGNALS:
    // The client stored new requests: the number of waiting requests on the Requests button, and
    // the Requests Inbox when it is open and visible, should follow them.
    void badge_stale();
    void inbox_stale();

private:
    Host _host;
    QPointer<velmora::phone_requests::LiveRequests> _client;
};

}  // namespace velmora::ui
