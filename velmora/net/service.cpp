/*
 * Sends one JSON object to the web service and turns each exchange, good or failed, into a status
 * and a reply record. A client gets its id and token from the data folder, then post has
 * request_body add the identity, passes the bytes to urlopen and reads the reply back as JSON.
 * outcome then reduces that result to a yes, or a no with a reason. Status 0 stands for an
 * exchange without a usable reply, so callers need no handler for network errors.
 */
#include "velmora/net/service.h"

#include "velmora/base/errors.h"
#include "velmora/platform/files/cache_files.h"
#include "velmora/base/log.h"
#include "velmora/base/version.h"
#include "velmora/config/paths.h"
#include "velmora/net/https.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSaveFile>
#include <QSysInfo>
#include <QUuid>

namespace velmora::net {

VELMORA_LOGGER(lcService, "velmora.net")

namespace {

// A success reply longer than this is cut here, and JSON cut short fails to parse, so post then
// reports status 0.
constexpr qint64 MAX_REPLY_BYTES = 65536;
// Compared as a whole in request_body: only this exact path swaps the computer's name for the
// pseudonym.
const QString CRASH_PATH = QStringLiteral("/v1/crash");

json::Json message_record(const QString& text) {
    json::Json r = json::Json::object();
    r["message"] = text.toStdString();
    return r;
}

// At most `max` bytes of the reply body.
QByteArray read_upto(Response& resp, qint64 max) {
    QByteArray out;
    // A read may return less than asked. Each pass asks for the remainder only: after 1000 of
    // 65536 bytes the next asks for 64536, so the result never exceeds max.
    while (out.size() < max) {
        QByteArray piece = resp.read(max - out.size());
        if (piece.isEmpty()) break;
        out += piece;
    }
    return out;
}

json::Json decode(const QByteArray& data) {
    // An empty body is not valid JSON; taking it as an empty object lets a bodiless reply keep its
    // status.
    if (data.isEmpty()) return json::Json::object();
    return json::loads(data);
}

QString read_trimmed(const QString& path) {
    QFile f(path);
    // A file that can't be opened and a blank one look the same to the caller: both give an empty
    // string.
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(f.read(4096)).trimmed();
}

}  // namespace

QString machine_name_of(const QString& host) {
    QString name = host.isEmpty() ? QStringLiteral("PC") : host;
    return name.left(60);
}

QString machine_name() { return machine_name_of(QSysInfo::machineHostName()); }

QString machine_pseudonym(const QString& mid, const QString& host) {
    // Changing the order, separator or encoding here would give every computer a new pseudonym.
    QByteArray digest = QCryptographicHash::hash((mid + QLatin1Char(':') + host).toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("pc-") + QString::fromLatin1(digest.toHex().left(16));
}

ServiceClient::ServiceClient(QString server_, QString mid_, QString token_)
    : server([&] {
          while (server_.endsWith(QLatin1Char('/'))) server_.chop(1);
          return server_;
      }()),
      mid(std::move(mid_)),
      token(std::move(token_)) {}

std::shared_ptr<const ServiceClient> ServiceClient::from_data_dir(const QString& dir, const QString& server_) {
    QString id_path = config::join(dir, QStringLiteral("install-id"));
    QString id = read_trimmed(id_path);
    if (id.isEmpty()) {
        id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        QSaveFile f(id_path);
        // A failed save is only logged: this client still uses the new id, but the next call finds
        // none stored and makes another.
        if (!(f.open(QIODevice::WriteOnly) && f.write(id.toUtf8()) >= 0 && platform::commit_save_file(f)))
            log::warning(lcService(), QStringLiteral("installation id not kept: %1").arg(f.errorString()));
    }
    // The token is a secret: only its owner may read the file.
    QString token_path = config::join(dir, QStringLiteral("service-token"));
    QString tok;
    if (QFile::exists(token_path)) {
        const auto owner_only = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        // Owner and user bits are both masked out, so mode 0600 leaves nothing, while 0644 leaves
        // group and other read and is reset before the token is read.
        if (QFile::permissions(token_path) & ~(owner_only | QFileDevice::ReadUser | QFileDevice::WriteUser))
            QFile::setPermissions(token_path, owner_only);
        tok = read_trimmed(token_path);
    }
    return std::make_shared<const ServiceClient>(server_, id, tok);
}

std::shared_ptr<const ServiceClient> ServiceClient::shared() {
    // Initialised once even when threads race here; later changes to the environment variable have
    // no effect.
    static const std::shared_ptr<const ServiceClient> client = [] {
        QString server_ = qEnvironmentVariable("VELMORA_SERVICE_URL");
        if (server_.isEmpty()) server_ = DEFAULT_SERVICE_URL;
        return from_data_dir(config::DATA_DIR(), server_);
    }();
    return client;
}

QByteArray ServiceClient::request_body(const QString& path, const json::Json& body) const {
    if (!body.is_object()) throw ValueError(QStringLiteral("A service request body must be a JSON object"));
    json::Json out = body;  // an existing key keeps its place and takes the client's value
    out["mid"] = mid.toStdString();
    out["machine_name"] = (path == CRASH_PATH ? machine_pseudonym(mid, QSysInfo::machineHostName()) : machine_name())
                              .toStdString();
    out["ver"] = std::string(APP_VERSION);
    return QByteArray::fromStdString(json::dumps(out));
}

PostResult ServiceClient::post(const QString& path, const json::Json& body, double timeout) const {
    const QString address = server + path;
    if (!address.startsWith(QLatin1String("https://")))
        return {0, message_record(QStringLiteral("The service address must start with https://, so nothing was sent."))};

    Request req;
    req.url = QUrl(address);
    req.method = "POST";
    req.headers = {{"content-type", "application/json"},
                   {"user-agent", QByteArray("VelmoraHost/") + APP_VERSION}};
    // Built outside the try, so the ValueError for a body that is not an object reaches the
    // caller.
    req.body = request_body(path, body);

    try {
        std::unique_ptr<Response> resp = urlopen(req, timeout);
        QByteArray data = read_upto(*resp, MAX_REPLY_BYTES);
        // Must come before close(), which deletes the reply that status() reads.
        int status = resp->status();
        resp->close();
        // The NetError thrown below lands in the last handler, so a 200 with broken JSON comes
        // back as status 0.
        try {
            return {status, decode(data)};
        } catch (const std::exception&) {
            // The parser's message quotes the body: keep it out of the log.
            throw NetError(QStringLiteral("the reply (status %1) is not valid JSON").arg(status));
        }
    } catch (const HttpError& e) {
        // The status survives an unreadable body: a 503 with an HTML page gives 503 and "Server
        // error 503".
        try {
            return {e.status(), decode(e.body().left(MAX_REPLY_BYTES))};
        } catch (const std::exception&) {
            return {e.status(), message_record(QStringLiteral("Server error %1").arg(e.status()))};
        }
    } catch (const std::exception& e) {
        log::info(lcService(), QStringLiteral("service unreachable: %1").arg(QString::fromUtf8(e.what())));
        return {0, message_record(QStringLiteral(
                       "Couldn't reach the Velmora Host server. Please check your internet connection and try again."))};
    }
}

namespace {

}  // namespace

std::pair<bool, QString> outcome(const PostResult& r) {
    const bool record = r.reply.is_object();
    // Only 200 counts: a 201 with a true "ok" and no message gives "error 201". The reply may be
    // any JSON value, hence the object test before the key lookups.
    if (r.status == 200 && record && r.reply.contains("ok") && json::truthy(r.reply["ok"])) return {true, QString()};
    if (record && r.reply.contains("message") && json::truthy(r.reply["message"])) {
        const json::Json& m = r.reply["message"];
        return {false, m.is_string() ? json::to_qstring(m) : QString::fromStdString(json::dumps(m))};
    }
    return {false, QStringLiteral("error ") + QString::number(r.status)};
}

}  // namespace velmora::net
