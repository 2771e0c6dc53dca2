/*
 * Builds the closing page of the onboarding and runs its optional e-mail sign-up. The sign-up
 * panel appears only while no address is stored in the settings. A valid address is saved together
 * with a pending record, then a detached worker sends it and reports through a bridge object that
 * the page and the worker share. That report clears the pending record on success and updates the
 * page's note if the page is still there. The page itself can close at any moment without waiting
 * for the worker.
 */
#include "velmora/ui/onboarding/finish.h"

#include "velmora/base/json.h"
#include "velmora/base/log.h"
#include "velmora/base/text.h"
#include "velmora/base/threads.h"
#include "velmora/config/settings.h"
#include "velmora/net/service.h"
#include "velmora/ui/onboarding/onboarding_host.h"
#include "velmora/ui/onboarding/optin.h"
#include "velmora/ui/guard.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora::ui::onboarding {

VELMORA_LOGGER(lcOnboarding, "velmora.ui.onboarding")

FinishDialog::FinishDialog(OnboardingHost* main, std::shared_ptr<const net::ServiceClient> client)
    : FinishDialog(main->services().window, main->services().settings, _theme(main), std::move(client)) {
    // A delegating constructor can't initialise members of its own, so this is set only once the
    // whole page is built; the constructor below can't rely on it.
    win = main->services().window;
}

// The colours are read only while the page is built. The settings are held by reference and must
// outlive the page; a null client is allowed and is replaced by the shared one when a sign-up is
// sent.
FinishDialog::FinishDialog(QWidget* parent, config::Settings& settings, const Colours& t,
                           std::shared_ptr<const net::ServiceClient> client)
    : QDialog(parent), kind(SIGNUP_KIND), _settings(settings), _client(std::move(client)) {
    setWindowTitle(QStringLiteral("You're ready"));
    setMinimumWidth(500);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(30, 24, 30, 18);
    lay->setSpacing(10);

    auto* heading = new QLabel(QStringLiteral("You're ready for your first show 🎤"));
    heading->setStyleSheet(QStringLiteral("font-size:16pt; font-weight:bold; color:") + t.value(QStringLiteral("accent")) +
                           QStringLiteral(";"));
    lay->addWidget(heading);
    auto* body = new QLabel(QStringLiteral("Add singers as they come in, give them songs, and press Play. The tour and "
                                           "the video tutorials are always in <b>Help → Getting Started</b>."));
    body->setTextFormat(Qt::RichText);
    body->setWordWrap(true);
    lay->addWidget(body);

    // The address is stored as soon as a sign-up starts, so a later showing leaves this panel out
    // even if that send failed. Without the panel there is no field, button or note, which is why
    // _sign_up and _sent test for null.
    if (_settings.get(config::setting::OptinEmail).isEmpty()) {
        auto* panel = new QFrame;
        panel->setObjectName(QStringLiteral("panel"));
        auto* pl = new QVBoxLayout(panel);
        pl->setContentsMargins(14, 12, 14, 12);
        auto* title = new QLabel(QStringLiteral("📧  Want setup tips and news when new features come out?"));
        title->setWordWrap(true);
        title->setStyleSheet(QStringLiteral("font-weight:bold;"));
        pl->addWidget(title);
        auto* small = new QLabel(QStringLiteral("Optional: a few short e-mails from the author of Velmora Host at "
                                                "Velmora. No spam, unsubscribe any time."));
        small->setWordWrap(true);
        small->setStyleSheet(QStringLiteral("color:") + t.value(QStringLiteral("muted_text")) +
                             QStringLiteral("; font-size:9pt;"));
        pl->addWidget(small);
        auto* row = new QHBoxLayout;
        email = new QLineEdit;
        email->setPlaceholderText(QStringLiteral("you@example.com"));
        email->setAccessibleName(QStringLiteral("Your email address"));
        btn_sign = new QPushButton(QStringLiteral("Sign me up"));
        // Enter in the field signs up and nothing else: no button of the page is a default one.
        btn_sign->setAutoDefault(false);
        row->addWidget(email, 1);
        row->addWidget(btn_sign);
        pl->addLayout(row);
        note = new QLabel;
        note->setWordWrap(true);
        note->setTextFormat(Qt::PlainText);
        pl->addWidget(note);
        lay->addWidget(panel);
        window_guard().connect(email, &QLineEdit::returnPressed, this, "_sign_up", [this] { _sign_up(); });
        window_guard().connect(btn_sign, &QPushButton::clicked, this, "_sign_up", [this](bool) { _sign_up(); });
    }
    lay->addSpacing(4);

    auto* buttons = new QHBoxLayout;
    btn_videos = _link_btn(QStringLiteral("Watch the video tutorials"), t);
    btn_go = _accent_btn(QStringLiteral("Let's go"), t);
    // Push buttons in a QDialog are auto-default unless told otherwise. Left so, Enter in the
    // address field could also press one of these, and both close the page.
    btn_videos->setAutoDefault(false);
    btn_go->setAutoDefault(false);
    buttons->addWidget(btn_videos);
    buttons->addStretch(1);
    buttons->addWidget(btn_go);
    lay->addLayout(buttons);
    window_guard().connect(btn_videos, &QPushButton::clicked, this, "_videos", [this](bool) { _videos(); });
    window_guard().connect(btn_go, &QPushButton::clicked, this, "accept", &QDialog::accept);

    _bridge = detail::make_bridge();
    // A taken sign-up is no longer pending, also when the page has gone meanwhile: the settings'
    // owner (the parent window), or else the bridge, keeps this connection alive. It runs before
    // the page's own note changes.
    QObject* keeper = parent ? static_cast<QObject*>(parent) : static_cast<QObject*>(_bridge.get());
    // The handler captures this pointer rather than the page, because it may run after the page is
    // destroyed.
    config::Settings* s = &_settings;
    window_guard().connect(_bridge.get(), &detail::Bridge::done, keeper, "FinishDialog", [s](bool ok) {
                // After a failed send the pending record stays as it was saved, ready for the
                // retry.
                if (!ok) return;
                s->set(config::setting::OptinPending, json::Json::object());
                s->save_async();
            });
    window_guard().connect(_bridge.get(), &detail::Bridge::done, this, "_sent", [this](bool ok) { _sent(ok); });
}

void FinishDialog::_videos() {
    // Set before accept(), which ends the dialog, so that whoever reacts to the closing already
    // finds the choice.
    want_videos = true;
    accept();
}

void FinishDialog::_sign_up() {
    if (!email || !email->isEnabled()) return;  // one sign-up per showing
    const QString address = text::strip(email->text());
    // A rejected address leaves the field enabled and nothing saved, so the host can correct it
    // and try again.
    if (!is_email(address)) {
        note->setText(QStringLiteral("That doesn't look like an email address. Check it and try again."));
        return;
    }
    email->setEnabled(false);
    btn_sign->setEnabled(false);
    note->setText(QStringLiteral("Signing you up..."));
    // Kept before anything goes out, so a send cut off now is sent again at a later start.
    _settings.set(config::setting::OptinEmail, address);
    json::Json pending = json::Json::object();
    pending["email"] = address.toStdString();
    pending["kind"] = kind.toStdString();
    _settings.set(config::setting::OptinPending, pending);
    _settings.save();
    // The worker owns copies of all it uses, including a share of the bridge, and never touches
    // the page. That is what allows it to be detached and to outlive the dialog.
    threads::start_thread(QStringLiteral("optin"), [relay = _bridge, address, kind_ = kind, client = _client] {
        bool ok = false;
        try {
            // Fetched inside the try, so a failure to get the shared client counts as a failed
            // send too.
            const auto c = client ? client : net::ServiceClient::shared();
            ok = send_optin(*c, address, kind_).first;
        } catch (...) {
            log::exception(lcOnboarding(), QStringLiteral("email sign-up"));
        }
        // Outside the try, so the result is reported after an exception as well, with ok still
        // false.
        Q_EMIT relay->done(ok);
    }).detach();
}

// The field and button stay disabled after either result; a failed send is left to the pending
// record, not to a second press.
void FinishDialog::_sent(bool ok) {
    if (!note) return;
    note->setText(ok ? QStringLiteral("✓ You're signed up. Thanks!")
                     : QStringLiteral("✓ Saved. It'll be sent the next time this computer is online."));
}

}  // namespace velmora::ui::onboarding

#include "moc_finish.cpp"
