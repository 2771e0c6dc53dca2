#pragma once
// The mailing-list sign-up: one sign-up sent to the maker's web service, and a sign-up that could
// not be delivered sent again at a later start. No widgets.
//
// Threads: send_optin blocks (worker threads only); retry_pending_optin runs on the GUI thread
// and sends on a daemon thread "optin-retry". Settings are written on the GUI thread only.

#include <QObject>
#include <QRegularExpression>
#include <QString>

#include <memory>
#include <utility>

namespace velmora::config {
class Settings;
}
namespace velmora::net {
class ServiceClient;
}

namespace velmora::ui::onboarding {

// The consent every sign-up carries, unchanged.
inline const QString CONSENT_TEXT = QStringLiteral(
    "I agree to receive occasional e-mails from Velmora with setup tips and news about new features "
    "of Velmora Host, and I can unsubscribe any time.");

// An address: something without "@" or white space, "@", the same again, a dot and two or more
// ASCII letters, over the whole (already stripped) text. White space is Unicode's.
extern const QRegularExpression EMAIL_RE;
bool is_email(const QString& stripped);

// The one kind of sign-up the program sends.
inline const QString SIGNUP_KIND = QStringLiteral("tips");

inline const QString OPTIN_PATH = QStringLiteral("/v1/optin");

// Posts {"email", "kind", "consent"} to OPTIN_PATH with the client's default time-out. Returns
// (true, "") when the service took it, else (false, why). Blocks; errors the client throws pass on.
std::pair<bool, QString> send_optin(const net::ServiceClient& client, const QString& email, const QString& kind);

// Sends again the sign-up kept in "optin_pending", when there is one, on a daemon thread
// "optin-retry"; returns at once. Taken: the record is emptied and saved on the GUI thread and
// "pending email sign-up sent" logged; not taken: nothing changes. `client` null: the shared one.
// The settings must outlive the answer (the program's live until the process ends).
void retry_pending_optin(config::Settings& settings, std::shared_ptr<const net::ServiceClient> client);

namespace detail {

// Carries a sign-up worker's outcome to the GUI thread. Made on the GUI thread without a
// parent and shared by the worker and whoever listens; it is deleted (later, on the GUI
// thread) when both have let go, so a listener closed meanwhile is never reached.
class Bridge : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void done(bool ok);
};

std::shared_ptr<Bridge> make_bridge();

}  // namespace detail

}  // namespace velmora::ui::onboarding
