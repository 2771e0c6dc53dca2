/*
 * Links this computer to a studio account through the browser, and unlinks it again. go() asks the
 * studio for a code, a secret and a page address, opens that page and starts a timer; poll() then
 * sends code and secret until _polled() sees an approval and saves the key and email in the
 * settings. Whether a key is saved decides what _show_state() displays and what go() does.
 * Requests run on a worker thread and their answers come back to the dialog, where _requesting
 * holds off a second one and _generation drops answers that arrive after done().
 */
#include "velmora/ui/song_maker/connect.h"

#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/base/run_then.h"
#include "velmora/base/threads.h"
#include "velmora/config/settings.h"
#include "velmora/net/https.h"
#include "velmora/net/service.h"
#include "velmora/song_maker/credits.h"
#include "velmora/song_maker/frame.h"
#include "velmora/song_maker/jobs.h"
#include "velmora/song_maker/studio.h"
#include "velmora/ui/rich_text.h"
#include "velmora/ui/song_maker/maker_windows.h"
#include "velmora/ui/song_maker/song_maker.h"
#include "velmora/ui/guard.h"

#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

VELMORA_LOGGER(lcConnect, "velmora.ui.song_maker")

namespace velmora::ui::song_maker {

using velmora::song_maker::StudioError;

namespace {

constexpr int POLL_EVERY_MS = 2500;
constexpr double LINK_TIMEOUT = 20.0;
// The studio link's answers are small JSON records: a longer one is refused.
constexpr qint64 LINK_REPLY_CAP = 64 * 1024;

// For a value inside a single- or double-quoted HTML attribute.
QString attr_esc(const QString& s) {
    // The quotes are replaced after _esc has run, so that it never sees the entities made here.
    QString out = _esc(s);
    out.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    out.replace(QLatin1Char('\''), QStringLiteral("&#39;"));
    return out;
}

// A required text field of a reply (ValueError when missing or not text).
QString text_field(const json::Json& reply, const char* name) {
    // Callers use this both to fetch a field and merely to insist on it, as go() does with the
    // secret.
    if (!reply.is_object() || !reply.contains(name) || !reply[name].is_string())
        throw ValueError(QStringLiteral("The studio's reply has no %1").arg(QLatin1String(name)));
    return json::to_qstring(reply[name]);
}

// Seconds the link stays valid: expires_in as a whole number (truncated), 600 when absent.
qint64 expires_of(const json::Json& link) {
    if (!link.is_object() || !link.contains("expires_in")) return 600;
    // A value that whole_number can't turn into a number also counts as 600.
    return json::whole_number(link["expires_in"]).value_or(600);
}

QString not_linked_text() {
    return QStringLiteral("Let this computer make karaoke tracks with your <b>Velmora Studio</b> account (Song Maker)."
                          "<br><br>Click <b>Connect</b>. Your browser opens ") +
           velmora::song_maker::studio_site() +
           QStringLiteral("; sign in if it asks, then click <b>Connect</b> there. No password is typed into Host."
                          "<br><br>No account yet? <a href='") +
           attr_esc(velmora::song_maker::CLOUD_STUDIO + QStringLiteral("/studio")) +
           QStringLiteral("'>Try Velmora Studio</a>.");
}

}  // namespace

// Posts one JSON body and returns the parsed reply; it blocks, so the dialog calls it from worker
// threads. A bad address, an error status and a network failure all become a StudioError whose
// message can be shown to the user. A reply that isn't valid JSON raises a different error, which
// callers treat separately.
json::Json link_post(const QString& base, const QString& path, const json::Json& body) {
    const QString site = velmora::song_maker::studio_site();
    net::Request req;
    req.url = QUrl(base + path);
    // The account's address rule: https, plain http only to this computer.
    const bool local = net::is_loopback_host(req.url.host());
    if (req.url.scheme() != QLatin1String("https") && !(req.url.scheme() == QLatin1String("http") && local))
        throw StudioError(QStringLiteral("The studio_cloud_url setting must be an https address."));
    req.method = "POST";
    req.headers = {{"Content-Type", "application/json"},
                   {"User-Agent", "VelmoraHost/" + velmora::song_maker::_host_version().toUtf8()}};
    req.body = QByteArray::fromStdString(json::dumps(body, json::COMPACT));
    QByteArray text;
    try {
        auto r = net::urlopen(req, LINK_TIMEOUT);
        text = net::read_capped(*r, LINK_REPLY_CAP);
        r->close();
    } catch (const net::HttpError& e) {
        QString message;
        // The studio's own "error" text is preferred, and _polled() looks for words in it. Without
        // such a text the message is built from the status, such as the site's name followed by
        // "said 503".
        auto parsed = json::try_loads(QString::fromUtf8(e.body()).toUtf8());  // undecodable bytes replaced
        if (parsed && parsed->is_object() && parsed->contains("error") && (*parsed)["error"].is_string())
            message = json::to_qstring((*parsed)["error"]);
        throw StudioError(message.isEmpty() ? site + QStringLiteral(" said %1").arg(e.status()) : message);
    } catch (const net::NetError& e) {
        log::warning(lcConnect(), QStringLiteral("studio link request %1 failed: %2").arg(path, e.message()));
        throw StudioError(QStringLiteral("Can't reach ") + site + QStringLiteral(". Check the internet connection."));
    }
    return json::loads(text);  // strict UTF-8 JSON; anything else passes on
}

// Gives back an empty, invalid QUrl for whatever may not be opened, so callers need only test
// isValid(). Schemes other than https are refused, file: among them, except http when allow_http
// is set.
QUrl checked_url(const QString& text, bool allow_http) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return {};
    if (url.scheme() == QLatin1String("https")) return url;
    if (allow_http && url.scheme() == QLatin1String("http")) return url;
    return {};
}

QString credits_line(double n) {
    // Format 'g' drops needless zeros: 12.0 reads "12 song credits", 2.5 reads "2.5 song credits"
    // and 1.0 reads "1 song credit".
    return QStringLiteral("<br><br><b style='color:#f0b429'>🎟 ") + QString::number(n, 'g', 6) +
           QStringLiteral(" song credit") + (n == 1.0 ? QString() : QStringLiteral("s")) +
           QStringLiteral(" left</b> &nbsp;<a href='") + attr_esc(velmora::song_maker::BUY_CREDITS_URL) +
           QStringLiteral("'>Buy more credits</a>");
}

ConnectStudioDialog::ConnectStudioDialog(QWidget* w, config::Settings& s, QWidget* parent, std::function<void()> t)
    : QDialog(parent ? parent : w), win(w), settings(s), then(std::move(t)) {
    // Seconds, the same unit as the lifetime from expires_of(), since poll() compares the two
    // directly.
    clock = [] { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; };
    open_url = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    setWindowTitle(QStringLiteral("Connect to Velmora Studio"));
    setMinimumWidth(460);
    auto* lay = new QVBoxLayout(this);
    lbl = new QLabel(this);
    lbl->setTextFormat(Qt::RichText);
    lbl->setWordWrap(true);
    // Were this true, QLabel would open links by itself and not emit linkActivated, so
    // _open_link() and its address check would be passed by.
    lbl->setOpenExternalLinks(false);
    lbl->setTextInteractionFlags(Qt::TextBrowserInteraction);
    window_guard().connect(lbl, &QLabel::linkActivated, this, "_open_link",
                           [this](const QString& href) { _open_link(href); });
    lay->addWidget(lbl);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    btn = new QPushButton(this);
    window_guard().connect(btn, &QPushButton::clicked, this, "go", [this](bool) { go(); });
    row->addWidget(btn);
    auto* close_btn = new QPushButton(QStringLiteral("Close"), this);
    window_guard().connect(close_btn, &QPushButton::clicked, this, "close", &QDialog::close);
    row->addWidget(close_btn);
    lay->addLayout(row);
    timer = new QTimer(this);
    // Only the interval is set here; the timer first starts when go() has received a code.
    timer->setInterval(POLL_EVERY_MS);
    window_guard().connect(timer, &QTimer::timeout, this, "poll", [this](auto&&...) { poll(); });
    _show_state();
}

QString ConnectStudioDialog::base_url() const {
    QString base = settings.get(config::setting::StudioCloudUrl);
    if (base.isEmpty()) base = velmora::song_maker::CLOUD_STUDIO;
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    return base;
}

// Decides whether checked_url() may accept plain http: only while the studio address itself is
// this computer.
bool ConnectStudioDialog::_loopback_base() const { return net::is_loopback_host(QUrl(base_url()).host()); }

json::Json ConnectStudioDialog::post(const QString& path, const json::Json& body) const {
    return link_post(base_url(), path, body);
}

void ConnectStudioDialog::_show_state() {
    const QString key = settings.get(config::setting::StudioKey);
    const QString email = settings.get(config::setting::StudioEmail);
    // Only the newest fetch may add its line.
    if (_cf) _cf->deleteLater();
    // Cleared at once, as the old fetch is about to be deleted and the unlinked branch below makes
    // no new one.
    _cf = nullptr;
    if (key.isEmpty()) {
        lbl->setText(not_linked_text());
        btn->setText(QStringLiteral("Connect"));
        return;
    }
    lbl->setText(QStringLiteral("✅ Connected to <b>") + _esc(email) +
                 QStringLiteral("</b>.<br><br>Song Maker makes songs with this Velmora Studio account and uses its "
                                "song credits, the same as the website."));
    btn->setText(QStringLiteral("Disconnect"));
    _cf = new velmora::song_maker::CreditsFetch(this);
    window_guard().connect(_cf, &velmora::song_maker::CreditsFetch::got, this, "_show_state",
                           [this](std::optional<double> n) {
                // Appends to the text set above, so the account line is readable before the
                // credits arrive and simply stays as it is when no number comes.
                if (n) lbl->setText(lbl->text() + credits_line(*n));
            });
    _cf->start(key, base_url());
}

// Runs work on a worker thread and hands its result to on_answer back on the dialog's side. An
// exception from work travels as an exception_ptr inside the Outcome, so on_answer decides what it
// means. The work must carry its own copies of what it needs, as the callers here do, rather than
// read widgets or settings.
void ConnectStudioDialog::_request(std::function<json::Json()> work, std::function<void(Outcome)> on_answer) {
    const int generation = _generation;
    _requesting = true;
    threads::run_then<Outcome>(
        QStringLiteral("StudioLink"), this,
        [work = std::move(work)] {
            Outcome out;
            try {
                out.value = work();
            } catch (...) {
                out.error = std::current_exception();
            }
            return out;
        },
        [this, generation, on_answer = std::move(on_answer)](Outcome out) {
            if (_generation != generation) return;  // the dialog ended meanwhile
            // Cleared before on_answer runs, so the handler may start the timer or another
            // request.
            _requesting = false;
            try {
                on_answer(std::move(out));
            } catch (...) {
                // request_finished is emitted whether or not the handler throws, but not for an
                // answer dropped by the generation test.
                Q_EMIT request_finished();
                throw;
            }
            Q_EMIT request_finished();
        });
}

void ConnectStudioDialog::_warn(const QString& text) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Connect to Velmora Studio"), text, QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);  // the service's words, never markup
    box.exec();
}

void ConnectStudioDialog::_open_link(const QString& href) {
    const QUrl url = checked_url(href, _loopback_base());
    if (url.isValid()) open_url(url);
}

void ConnectStudioDialog::go() {
    // One request at a time, for connecting and disconnecting alike.
    if (_requesting) return;
    const QString key = settings.get(config::setting::StudioKey);
    if (!key.isEmpty()) {
        if (QMessageBox::question(this, QStringLiteral("Disconnect?"),
                                  QStringLiteral("Stop making songs with this Velmora Studio account on this computer?"),
                                  QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return;
        // The computer is unlinked once the studio was told, even when it can't be told, or the
        // dialog is closed while it is being told. The settings are the host window's: the
        // answer is taken while that window lives.
        config::Settings* s = &settings;
        QPointer<QWidget> host(win);
        std::function<void()> refresh = refresh_menu;
        // The answer may come after the dialog is gone, so the lambda holds a guarded pointer to
        // it and its own copy of the menu callback instead of this.
        QPointer<ConnectStudioDialog> self(this);
        const int generation = _generation;
        btn->setEnabled(false);
        _requesting = true;
        threads::run_then<bool>(
            QStringLiteral("StudioLink"), win ? static_cast<QObject*>(win) : this,
            [key, base = base_url()] {
                try {
                    velmora::song_maker::CloudStudio studio(key, base);
                    studio.json("POST", QStringLiteral("/worker/host/disconnect"), json::Json::object());
                } catch (...) {
                    // Telling the studio is a courtesy: the link is dropped here whatever it answers.
                }
                return true;
            },
            [s, host, refresh, self, generation](bool) {
                // Reached after success and failure alike, since the worker swallows its errors
                // and returns true. Both values go together, so no email is left beside an empty
                // key.
                s->set(config::setting::StudioKey, QString());
                s->set(config::setting::StudioEmail, QString());
                s->save_async();
                if (!self) {
                    // With the dialog gone only the menus are left to update, and only while the
                    // host window still exists.
                    if (host) _refresh_songmaker_ui(refresh);
                    return;
                }
                // If the dialog was ended meanwhile, done() has already cleared the flag, and it
                // may now belong to a newer request that must not be released here.
                if (self->_generation == generation) self->_requesting = false;
                self->btn->setEnabled(true);
                _refresh_songmaker_ui(self->refresh_menu);
                self->_show_state();
                Q_EMIT self->request_finished();
            });
        return;
    }

    // From here on no key is saved, so the button means Connect. The machine name is sent as the
    // device name, with a fixed name when it can't be read or is empty.
    QString name;
    try {
        name = net::machine_name();
    } catch (...) {
        name.clear();
    }
    if (name.isEmpty()) name = QStringLiteral("Velmora Host");
    const bool was_enabled = btn->isEnabled();
    btn->setEnabled(false);
    // The answer handler normally restores the button, but an answer after done() is dropped;
    // done() then uses this value instead.
    _btn_back = was_enabled;  // also when the dialog ends meanwhile, for its next showing
    _request(
        [base = base_url(), name] {
            return link_post(base, QStringLiteral("/worker/host/link/start"), json::Json{{"device", name.toStdString()}});
        },
        [this, was_enabled](Outcome result) {
            _btn_back.reset();
            btn->setEnabled(was_enabled);
            if (result.error) {
                try {
                    // Only a StudioError is told in a message box. Any other error leaves this
                    // handler and passes on through _request().
                    std::rethrow_exception(result.error);
                } catch (const StudioError& e) {
                    _warn(e.message());
                    return;
                }
            }
            const json::Json& reply = result.value;
            const QString code = text_field(reply, "code");
            const QString url_text = text_field(reply, "url");
            // The value isn't needed yet, but poll() will read it from the stored reply, so a
            // reply without it is refused now.
            text_field(reply, "secret");
            const QUrl url = checked_url(url_text, _loopback_base());
            if (!url.isValid()) {
                _warn(velmora::song_maker::studio_site() + QStringLiteral(" sent a sign-in link this program won't open."));
                return;
            }
            // Stored only after the fields and the address have passed, because a set link is what
            // lets poll() send requests. The lifetime counts from this moment on the local clock.
            link = reply;
            started = clock();
            open_url(url);
            lbl->setText(QStringLiteral("Your browser opened <b>") + velmora::song_maker::studio_site() +
                         QStringLiteral("</b>.<br><br>Sign in if it asks, then click <b>Connect</b>. Code: <b>") +
                         _esc(code) + QStringLiteral("</b><br><br>Waiting... <a href='") + attr_esc(url_text) +
                         QStringLiteral("'>Open the page again</a>"));
            // Stays disabled while waiting, so no second code is requested; expiry, a "ran out"
            // answer or an approval enables it again.
            btn->setEnabled(false);
            timer->start(POLL_EVERY_MS);
        });
}

void ConnectStudioDialog::poll() {
    if (!link || _requesting) return;
    // With a lifetime of 600 seconds a poll at exactly 600 still goes out, and one after that ends
    // the wait without asking the studio.
    if (clock() - started > double(expires_of(*link))) {
        timer->stop();
        btn->setEnabled(true);
        lbl->setText(QStringLiteral("That took too long and the code ran out. Click <b>Connect</b> to try again."));
        return;
    }
    // One poll at a time: the timer waits while this one is out.
    timer->stop();
    const json::Json body{{"code", (*link)["code"]}, {"secret", (*link)["secret"]}};
    _request([base = base_url(), body] { return link_post(base, QStringLiteral("/worker/host/link/poll"), body); },
             [this](Outcome result) { _polled(std::move(result)); });
}

void ConnectStudioDialog::_polled(Outcome result) {
    if (result.error) {
        try {
            std::rethrow_exception(result.error);
        } catch (const StudioError& e) {
            // The studio's wording is the only sign that the code has expired, so this test
            // depends on that text. Other StudioErrors, such as a lost connection, leave the timer
            // running for another try until the local time limit ends it.
            if (e.message().contains(QLatin1String("ran out"))) {
                btn->setEnabled(true);
                lbl->setText(_esc(e.message()));
                return;
            }
            timer->start(POLL_EVERY_MS);
            return;
        } catch (...) {
            // An unexpected error is passed on, but the timer is started first so that one bad
            // reply doesn't end the wait.
            timer->start(POLL_EVERY_MS);
            throw;
        }
    }
    const json::Json& reply = result.value;
    // A reply without a status, or with a different one, counts as still waiting.
    const bool approved = reply.is_object() && reply.contains("status") && reply["status"] == "approved";
    if (!approved) {
        timer->start(POLL_EVERY_MS);
        return;
    }
    btn->setEnabled(true);
    // A missing key throws here, before any setting has changed. The email is optional and becomes
    // empty when absent.
    const QString key = text_field(reply, "key");
    const QString email = reply.contains("email") && reply["email"].is_string() ? json::to_qstring(reply["email"]) : QString();
    settings.set(config::setting::StudioKey, key);
    settings.set(config::setting::StudioEmail, email);
    settings.save_async();
    // Without a link poll() returns at once, so the used code isn't sent again.
    link.reset();
    log::info(lcConnect(), QStringLiteral("connected to Velmora Studio as %1").arg(email));
    _refresh_songmaker_ui(refresh_menu);
    _show_state();
    if (then) {
        // Moved out and set to null so that it runs once; a moved-from std::function isn't
        // guaranteed to be empty.
        auto next = std::move(then);
        then = nullptr;
        close();
        // Tied to the application rather than to this dialog, because close() can lead to its
        // deletion before the next turn of the event loop.
        window_guard().later(0, QCoreApplication::instance(), "_polled", std::move(next));
        return;
    }
    raise();
    activateWindow();
}

void ConnectStudioDialog::done(int r) {
    timer->stop();
    // Makes answers still on their way stale. _requesting can then be cleared at once, so a dialog
    // shown again may start a new request.
    ++_generation;
    _requesting = false;
    if (_btn_back) btn->setEnabled(*_btn_back);
    _btn_back.reset();
    // Comes last because it hides the dialog and emits finished, by which time the state above is
    // settled.
    QDialog::done(r);
}

// A modal window comes first because it blocks input to windows that aren't its children. The
// given window is used when the application has no active one, and may be null.
QWidget* _top(QWidget* win) {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    if (QWidget* active = QApplication::activeWindow()) return active;
    return win;
}

void _show_on_top(QWidget* d) {
    d->show();
    d->raise();
    d->activateWindow();
}

void _refresh_songmaker_ui(const std::function<void()>& refresh) {
    try {
        if (refresh) refresh();
    } catch (...) {
        // Only the menus' look: a failure there must not undo the link just made.
    }
}

void open_connect(MakerWindowHost& host, QWidget* parent, std::function<void()> then) {
    // Given no separate parent, the dialog takes the first argument both as its Qt parent and as
    // the window that outlives it during a disconnect.
    auto* d = new ConnectStudioDialog(parent, host.maker_host().maker_settings(), nullptr, std::move(then));
    // Holds host by reference, so host must live as long as the dialog can call this; a disconnect
    // may call a copy of it later, while the window still exists.
    d->refresh_menu = [&host] { host.refresh_songmaker_menu(); };
    d->setAttribute(Qt::WA_DeleteOnClose);
    // Returns without waiting for the user. The callback in then runs later, and only if an
    // account gets linked.
    _show_on_top(d);
}

}  // namespace velmora::ui::song_maker

#include "moc_connect.cpp"
