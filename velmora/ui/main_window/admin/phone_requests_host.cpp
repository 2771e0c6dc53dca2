// The host window's side of the phone requests: the client it starts and is the host of, and the
// Phone Requests dialog.

#include "velmora/ui/main_window/admin/phone_requests_host.h"

#include "velmora/phone_requests/live_requests.h"
#include "velmora/ui/phone_requests/live_settings.h"

#include <QWidget>

namespace velmora::ui {

PhoneRequestsHost::PhoneRequestsHost(Host host) : _host(std::move(host)) {}

PhoneRequestsHost::~PhoneRequestsHost() { delete _client.data(); }

velmora::phone_requests::LiveRequests* PhoneRequestsHost::client() const { return _client.data(); }

void PhoneRequestsHost::start() {
    if (_client) return;
    _client = new velmora::phone_requests::LiveRequests(*this, &_host.ctx.window);
    _client->startup();
}

void PhoneRequestsHost::open_live_settings() {
    phone_requests::open_settings(&_host.ctx.window, _host.ctx.settings, _client.data(), _host.status_target);
}

}  // namespace velmora::ui
