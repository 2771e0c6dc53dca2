/*
 * Sends a mailing-list sign-up and retries one kept in the settings. A retry copies the stored
 * record on the GUI thread, posts it from a worker and brings success back through a Bridge, so
 * the worker never touches the settings. The record is emptied only after the service took it; a
 * refusal or an error leaves it in place.
 */
#include "velmora/ui/onboarding/optin.h"

#include "velmora/base/errors.h"
#include "velmora/base/json.h"
#include "velmora/base/log.h"
#include "velmora/base/threads.h"
#include "velmora/config/settings.h"
#include "velmora/net/service.h"
#include "velmora/ui/guard.h"

namespace velmora::ui::onboarding {

VELMORA_LOGGER(lcOnboarding, "velmora.ui.onboarding")

const QRegularExpression EMAIL_RE(QStringLiteral("\\A[^@\\s]+@[^@\\s]+\\.[A-Za-z]{2,}\\z"),
                                  QRegularExpression::UseUnicodePropertiesOption);

bool is_email(const QString& stripped) { return EMAIL_RE.match(stripped).hasMatch(); }

// The consent text is added here, so a stored sign-up needs to hold only the address and the kind.
std::pair<bool, QString> send_optin(const net::ServiceClient& client, const QString& email, const QString& kind) {
    json::Json body = json::Json::object();
    body["email"] = email.toStdString();
    body["kind"] = kind.toStdString();
    body["consent"] = CONSENT_TEXT.toStdString();
    return net::outcome(client.post(OPTIN_PATH, body));
}

namespace detail {

// The last owner may be the worker, so letting go only posts the deletion to the bridge's own
// thread; a done signal queued before it is delivered first.
std::shared_ptr<Bridge> make_bridge() {
    return std::shared_ptr<Bridge>(new Bridge, [](Bridge* b) { b->deleteLater(); });
}

}  // namespace detail

namespace {

// A missing key gives empty text; a value of another type, such as {"email": 5}, throws, which the
// worker catches and logs.
QString field(const json::Json& record, const char* key) {
    if (!record.contains(key)) return QString();
    const json::Json& v = record[key];
    if (!v.is_string()) throw ValueError(QStringLiteral("The pending sign-up's \"%1\" is not text").arg(QLatin1String(key)));
    return json::to_qstring(v);
}

}  // namespace

void retry_pending_optin(config::Settings& settings, std::shared_ptr<const net::ServiceClient> client) {
    const json::Json pending = settings.get(config::setting::OptinPending);
    if (!json::truthy(pending)) return;
    auto bridge = detail::make_bridge();
    window_guard().connect(bridge.get(), &detail::Bridge::done, bridge.get(), "retry_pending_optin",
                           [&settings](bool ok) {
                         if (!ok) return;
                         settings.set(config::setting::OptinPending, json::Json::object());
                         settings.save_async();
                     });
    threads::start_thread(QStringLiteral("optin-retry"), [bridge, pending, client = std::move(client)] {
        bool ok = false;
        try {
            if (!pending.is_object()) throw ValueError(QStringLiteral("The pending sign-up is not a record"));
            const QString email = field(pending, "email");
            const QString kind = field(pending, "kind");
            const auto c = client ? client : net::ServiceClient::shared();
            ok = send_optin(*c, email, kind).first;
            if (ok) log::info(lcOnboarding(), QStringLiteral("pending email sign-up sent"));
        } catch (...) {
            log::exception(lcOnboarding(), QStringLiteral("pending email sign-up"));
        }
        if (ok) Q_EMIT bridge->done(true);
    }).detach();
}

}  // namespace velmora::ui::onboarding

#include "moc_optin.cpp"
