#include "velmora/net/https.h"

#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/base/guard.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslSocket>
#include <QTimer>

#include <cmath>
#include <functional>
#include <mutex>
#include <optional>

namespace velmora::net {

VELMORA_LOGGER(lcNet, "velmora.net")

HttpError::HttpError(int status, QByteArray body, const QString& message)
    : Error(message), _status(status), _body(std::move(body)) {}

// ---- the TLS configuration ----------------------------------------------------------------

namespace {

QString ca_list_path() {
    QString path = qEnvironmentVariable("VELMORA_CA_FILE");
    if (!path.isEmpty()) return path;
#ifdef Q_OS_LINUX
    return QStringLiteral("/etc/ssl/certs/ca-certificates.crt");
#else
    return config::join(config::ASSETS_DIR(), QStringLiteral("cacert.pem"));
#endif
}

// The certificates of the PEM file; throws with the reason when there are none to use.
QList<QSslCertificate> load_ca_list(const QString& path) {
    QFileInfo info(path);
    if (!info.isFile()) throw OSError(QStringLiteral("no file at %1").arg(path));
    if (!info.isReadable()) throw OSError(QStringLiteral("cannot read %1").arg(path));
    QList<QSslCertificate> certs =
        QSslCertificate::fromPath(path, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
    if (certs.isEmpty()) throw ValueError(QStringLiteral("no certificates in %1").arg(path));
    return certs;
}

QSslConfiguration build_context() {
    if (!QSslSocket::supportsSsl()) throw NetError(QStringLiteral("TLS is not available on this computer"));
    QSslConfiguration cfg = QSslConfiguration::defaultConfiguration();
    cfg.setPeerVerifyMode(QSslSocket::VerifyPeer);
    cfg.setProtocol(QSsl::SecureProtocols);
    // Adding certificates turns off loading the system's roots on demand: add them first.
    if (cfg.caCertificates().isEmpty()) cfg.addCaCertificates(QSslConfiguration::systemCaCertificates());
    try {
        cfg.addCaCertificates(load_ca_list(ca_list_path()));
    } catch (const std::exception& e) {
        log::warning(lcNet(), QStringLiteral("bundled certificate list not loaded: %1").arg(QString::fromUtf8(e.what())));
    }
    return cfg;
}

// The most of a body the network layer holds before the reader takes it.
constexpr qint64 READ_BUFFER_BYTES = 4 * 1024 * 1024;

QString seconds_text(double s) {
    return QString::number(s, 'g', 3);
}

// An address as it may appear in an error text: no query, fragment or user name.
QString shown_url(const QUrl& url) {
    return url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
}

}  // namespace

QSslConfiguration ssl_context() {
    // Built once per certificate list: a list named later (VELMORA_CA_FILE) gets its own.
    static std::mutex mutex;
    static std::optional<QSslConfiguration> ctx;
    static QString built_for;
    const std::lock_guard<std::mutex> lock(mutex);
    const QString list = ca_list_path();
    if (!ctx || built_for != list) {
        ctx = build_context();  // a throw leaves the last one in place
        built_for = list;
    }
    return *ctx;
}

bool loopback_only() { return qEnvironmentVariable("VELMORA_NET_LOOPBACK_ONLY") == QLatin1String("1"); }

bool is_loopback_host(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    QHostAddress addr;
    return addr.setAddress(host) && addr.isLoopback();
}

// ---- the reply ---------------------------------------------------------------------------------

struct Response::Impl {
    std::unique_ptr<QNetworkAccessManager> nam;
    QNetworkReply* reply = nullptr;  // owned by nam
    int wait_ms = 0;
    double timeout = 0;
    bool timed_out = false;
    QString refused;  // why a redirect was refused
    bool final_headers = false;  // the status line of the last reply (after redirects) is in
    QUrl at;                     // the address asked last

    ~Impl() {
        if (reply) {
            reply->disconnect();
            if (!reply->isFinished()) reply->abort();
            delete reply;
        }
    }

    // Runs the event loop until `done` holds or the reply finished; each wait for news from
    // the reply is limited to wait_ms.
    void wait_until(const std::function<bool()>& done) {
        while (!done() && !reply->isFinished()) {
            QEventLoop loop;
            QTimer timer;
            timer.setSingleShot(true);
            auto wake = [&loop] { loop.quit(); };
            const Guard& guard = logged_guard();
            guard.connect(reply, &QNetworkReply::readyRead, &loop, "wake", wake);
            guard.connect(reply, &QNetworkReply::finished, &loop, "wake", wake);
            guard.connect(reply, &QNetworkReply::metaDataChanged, &loop, "wake", wake);
            guard.connect(reply, &QNetworkReply::uploadProgress, &loop, "wake", wake);
            guard.connect(reply, &QNetworkReply::encrypted, &loop, "wake", wake);
            guard.connect(&timer, &QTimer::timeout, &loop, "abort", [this, &loop] {
                timed_out = true;
                reply->abort();
                loop.quit();
            });
            if (done() || reply->isFinished()) break;
            timer.start(wait_ms);
            loop.exec();
        }
    }

    bool has_status() const { return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid(); }
    int status() const { return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); }

    // The failure of a finished reply as a NetError.
    NetError failure() const {
        if (!refused.isEmpty()) return NetError(refused);
        if (timed_out || reply->error() == QNetworkReply::TimeoutError ||
            reply->error() == QNetworkReply::OperationCanceledError)
            return NetError(QStringLiteral("No answer from %1 within %2 seconds")
                                .arg(reply->url().host(), seconds_text(timeout)));
        if (reply->error() == QNetworkReply::InsecureRedirectError)
            return NetError(QStringLiteral("Refused a redirect from https to a less safe address"));
        if (reply->error() == QNetworkReply::NoError) return NetError(QStringLiteral("The reply ended early"));
        QString text = reply->errorString();
        text.replace(reply->url().toString(), shown_url(reply->url()));
        return NetError(text);
    }
};

Response::Response(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
Response::~Response() = default;

int Response::status() const { return d->status(); }

QByteArray Response::header(const QByteArray& name) const { return d->reply->rawHeader(name); }

QUrl Response::url() const { return d->reply->url(); }

QByteArray Response::read(qint64 max) {
    if (max <= 0 || !d->reply) return {};
    // Never more than the network layer holds unread, which may stop a little short of its limit.
    const qint64 want = std::min(max, READ_BUFFER_BYTES / 2);
    d->wait_until([this, want] { return d->reply->bytesAvailable() >= want; });
    if (d->reply->isFinished() && d->reply->error() != QNetworkReply::NoError) throw d->failure();
    return d->reply->read(max);
}

QByteArray read_capped(Response& reply, qint64 cap) {
    QByteArray out;
    for (;;) {
        const QByteArray piece = reply.read(std::max<qint64>(1, std::min<qint64>(cap + 1 - out.size(), 256 * 1024)));
        if (piece.isEmpty()) return out;
        out += piece;
        if (out.size() > cap) {
            reply.close();
            throw NetError(QStringLiteral("The reply is larger than %1 bytes").arg(cap));
        }
    }
}

void Response::close() {
    if (!d->reply) return;
    d->reply->disconnect();
    if (!d->reply->isFinished()) d->reply->abort();
    delete d->reply;
    d->reply = nullptr;
}

// ---- opening a request ---------------------------------------------------------------------

std::unique_ptr<Response> urlopen(const Request& req, double timeout) {
    const QUrl url = req.url;
    if (!url.isValid() || url.host().isEmpty()) throw NetError(QStringLiteral("Not a web address: %1").arg(shown_url(url)));
    const bool local_only = loopback_only();
    if (local_only && !is_loopback_host(url.host()))
        throw NetError(QStringLiteral("Refused %1: this process may reach only this computer").arg(url.host()));

    QSslConfiguration cfg = ssl_context();
    auto impl = std::make_unique<Response::Impl>();
    impl->timeout = timeout;
    impl->wait_ms = std::max(1, int(std::lround(timeout * 1000.0)));
    impl->nam = std::make_unique<QNetworkAccessManager>();
    if (is_loopback_host(url.host())) {
        impl->nam->setProxy(QNetworkProxy::NoProxy);
    } else {
        QList<QNetworkProxy> proxies = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url));
        if (!proxies.isEmpty()) impl->nam->setProxy(proxies.first());
    }

    QNetworkRequest request(url);
    request.setSslConfiguration(cfg);
    request.setTransferTimeout(impl->wait_ms);
    // Each redirect is checked here: never from https to a less safe scheme, and never off this
    // computer when the process is kept on loopback.
    impl->nam->setRedirectPolicy(req.follow_redirects ? QNetworkRequest::UserVerifiedRedirectPolicy
                                                      : QNetworkRequest::ManualRedirectPolicy);
    const bool follow = req.follow_redirects;
    for (const auto& h : req.headers) request.setRawHeader(h.first, h.second);

    QNetworkReply* reply = nullptr;
    if (req.method == "GET" && req.body.isEmpty())
        reply = impl->nam->get(request);
    else if (req.method == "POST")
        reply = impl->nam->post(request, req.body);
    else
        reply = impl->nam->sendCustomRequest(request, req.method, req.body);
    // The network layer holds at most this much of a body that nobody has read yet. A request
    // with a body starts only from the event loop, and the limit set before it started never
    // reaches the layer that reads the socket: so it is set once more, queued behind the start.
    reply->setReadBufferSize(READ_BUFFER_BYTES);
    logged_guard().post(reply, "urlopen", [reply] { reply->setReadBufferSize(READ_BUFFER_BYTES); });
    impl->reply = reply;
    impl->at = url;
    Response::Impl* raw = impl.get();
    logged_guard().connect(reply, &QNetworkReply::redirected, reply, "urlopen", [raw, reply](const QUrl& to) {
        const QUrl from = raw->at;  // the reply's url() already names the target here
        if (from.scheme() == QLatin1String("https") && to.scheme() != QLatin1String("https"))
            raw->refused = QStringLiteral("Refused a redirect from https to %1").arg(to.scheme());
        else if (loopback_only() && !is_loopback_host(to.host()))
            raw->refused = QStringLiteral("Refused a redirect to %1: this process may reach only this computer").arg(to.host());
        raw->final_headers = false;
        if (raw->refused.isEmpty()) {
            raw->at = to;
            Q_EMIT reply->redirectAllowed();
        } else {
            reply->abort();
        }
    });

    logged_guard().connect(reply, &QNetworkReply::metaDataChanged, reply, "urlopen", [raw, reply, follow] {
        if (!raw->has_status()) return;
        if (!follow) {
            raw->final_headers = true;
            return;
        }
        int s = raw->status();
        // A redirect (its target attribute is set only after this signal) is followed or refused next.
        const bool redirect = (s == 301 || s == 302 || s == 303 || s == 305 || s == 307 || s == 308) &&
                              !reply->rawHeader("Location").isEmpty();
        raw->final_headers = !redirect;
    });

    // Wait for the final reply's status line (redirects are followed meanwhile).
    impl->wait_until([raw] { return raw->final_headers; });
    if (!impl->final_headers || !impl->refused.isEmpty() || impl->timed_out) throw impl->failure();
    int status = impl->status();
    if (status < 200 || status > 299) {
        // The error body up to its cap; the rest is never fetched.
        impl->wait_until([reply] { return reply->bytesAvailable() >= ERROR_BODY_CAP; });
        if (impl->timed_out) throw impl->failure();
        QByteArray body = reply->read(ERROR_BODY_CAP);
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        reply->abort();
        throw HttpError(status, body,
                        QStringLiteral("HTTP Error %1: %2").arg(status).arg(reason.isEmpty() ? QStringLiteral("error") : reason));
    }
    return std::unique_ptr<Response>(new Response(std::move(impl)));
}

}  // namespace velmora::net
