#pragma once
// The Phone Requests dialog: phone requests on or off tonight, the alert distance, songbook
// songs only, how the last sync went, and the songbook page in the browser.

#include <QString>

class QWidget;

namespace velmora::config { class Settings; }
namespace velmora::phone_requests { class LiveRequests; }

namespace velmora::ui {
class StatusTarget;
}

namespace velmora::ui::phone_requests {

// The explanation at the top: the page address (shown without its scheme) in bold. Rich text;
// the address is escaped.
QString explanation_html(const QString& page_address);
// The connection line: an orange warning with the last failure, else "✔ Connected" (and
// " · phone alerts available"), else empty. Rich text; the failure text is escaped.
QString connection_html(const QString& error, double last_ok, bool push);
// The status line after OK.
QString saved_status(bool on);

// Runs the dialog modally over `parent`. Refuses with an information box while the online
// songbook is off or has no address. On OK saves the three settings, makes `client` (may be
// null) follow them and shows the status line through `status`.
void open_settings(QWidget* parent, config::Settings& settings, velmora::phone_requests::LiveRequests* client,
                   StatusTarget& status);

}  // namespace velmora::ui::phone_requests
