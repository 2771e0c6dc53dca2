#pragma once
// The last page of the tour, "You're ready": where the tour and the tutorials are found again, a
// way to the video tutorials and, while the host has given no address yet, the optional
// mailing-list sign-up. A sign-up is stored before it is sent on a daemon thread "optin", so an
// offline one is sent again at a later start.

#include "velmora/ui/onboarding/style.h"

#include <QDialog>
#include <QString>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora::config {
class Settings;
}
namespace velmora::net {
class ServiceClient;
}
namespace velmora::ui::onboarding {

class OnboardingHost;

namespace detail {
class Bridge;
}

class FinishDialog : public QDialog {
    Q_OBJECT
public:
    // Over the host's window, with its settings and colours. `client` null: the program's shared
    // service client, obtained on the worker thread.
    explicit FinishDialog(OnboardingHost* win, std::shared_ptr<const net::ServiceClient> client = nullptr);
    // The same page over any parent with the given settings and colours.
    FinishDialog(QWidget* parent, config::Settings& settings, const Colours& t,
                 std::shared_ptr<const net::ServiceClient> client = nullptr);

private:
    void _videos();
    void _sign_up();
    void _sent(bool ok);

public:
    // The host's window when opened over it, else none.
    QWidget* win = nullptr;
    bool want_videos = false;
    const QString kind;
    // The sign-up panel's widgets; null when the host has signed up before.
    QLineEdit* email = nullptr;
    QPushButton* btn_sign = nullptr;
    QLabel* note = nullptr;
    QPushButton* btn_videos = nullptr;
    QPushButton* btn_go = nullptr;
private:
    std::shared_ptr<detail::Bridge> _bridge;

    config::Settings& _settings;
    std::shared_ptr<const net::ServiceClient> _client;
};

}  // namespace velmora::ui::onboarding
