#pragma once
// The client of the maker's web service: one JSON object goes out by POST over HTTPS and a status
// and a reply record come back; no failure of the exchange reaches the caller as an error.
//
// Thread-safe: the fields never change after construction; post blocks the thread that calls it
// (run it on a worker thread) and may run on several threads at once.

#include "velmora/base/json.h"

#include <QString>

#include <memory>
#include <utility>

namespace velmora::net {

// The maker's web address as people type it (shown on posted pictures), and its service address
// below it. The service itself is not part of this build: point VELMORA_SERVICE_URL at one to
// reach it.
inline const QString WEB_ADDRESS = QStringLiteral("velmorahost.invalid");
inline const QString DEFAULT_SERVICE_URL = QStringLiteral("https://service.") + WEB_ADDRESS;

// The computer's network name; "PC" when empty; at most 60 characters.
QString machine_name();
// The same rule for a given host name.
QString machine_name_of(const QString& host);

struct PostResult {
    int status = 0;  // the HTTP status, 0 when no reply came or the address was refused
    json::Json reply;
};

class ServiceClient {
public:
    // `server` loses its trailing "/" characters.
    ServiceClient(QString server, QString mid, QString token);

    // The program's one client, made on first use: VELMORA_SERVICE_URL or DEFAULT_SERVICE_URL,
    // the installation id and the account token of the data folder.
    static std::shared_ptr<const ServiceClient> shared();
    // A client for the data folder `dir`: the id from "install-id" (made and kept there on the
    // first call), the token from "service-token" (owner-only access; empty when missing).
    static std::shared_ptr<const ServiceClient> from_data_dir(const QString& dir, const QString& server);

    // Posts `body` (a JSON object) to server + path, adding "mid", "machine_name" and "ver".
    // Only a body that is not an object throws (ValueError).
    PostResult post(const QString& path, const json::Json& body, double timeout = 12.0) const;

    // The bytes post sends for `body` on `path`.
    QByteArray request_body(const QString& path, const json::Json& body) const;

    const QString server;
    const QString mid;
    const QString token;
};

// How a caller reads a reply: taken when the status is 200 and the reply's "ok" is true (a
// present, non-zero, non-empty value); otherwise not, with why: the reply's "message" as text
// when it has a non-empty one, else "error " and the status ("error 503").
std::pair<bool, QString> outcome(const PostResult& r);

// The name a report on "/v1/crash" carries instead of the computer's name: "pc-" and the first 16
// hex digits of SHA-256 of mid + ":" + host name, the same on every run.
QString machine_pseudonym(const QString& mid, const QString& host);

}  // namespace velmora::net
