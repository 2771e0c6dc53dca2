#pragma once
// The program's one road to HTTPS addresses: one TLS client configuration for the whole process
// (the system's roots plus the certificate list) and a blocking request on the calling thread.
//
// Runs on the thread that calls it: urlopen spins a local event loop there, so call it from a
// worker thread, never the GUI thread. A Response is read and closed on the thread that opened it.

#include "velmora/base/errors.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <memory>

namespace velmora::net {

// Any failure without an HTTP status: host not found, refused or dropped connection, TLS or
// certificate failure, time-out, a refused redirect or an address this process may not reach.
class NetError : public Error {
public:
    using Error::Error;
    const char* type_name() const override { return "NetError"; }
};

// The most of an error reply's body that is kept (HttpError::body); the rest is never read.
inline constexpr qint64 ERROR_BODY_CAP = 64 * 1024;

// A reply whose status lies outside 200 to 299; carries the status and at most ERROR_BODY_CAP
// bytes of the error body.
class HttpError : public Error {
public:
    HttpError(int status, QByteArray body, const QString& message);
    const char* type_name() const override { return "HttpError"; }
    int status() const { return _status; }
    const QByteArray& body() const { return _body; }

private:
    int _status;
    QByteArray _body;
};

// A prepared request.
struct Request {
    QUrl url;
    QByteArray method = "GET";
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Off: a 3xx reply is final and throws HttpError like any other error status, so headers
    // such as a bearer key never reach the address it names.
    bool follow_redirects = true;
};

// An open reply with a success status; its body streams in as it is read.
class Response {
public:
    ~Response();
    Response(const Response&) = delete;
    Response& operator=(const Response&) = delete;

    int status() const;
    // A reply header by name (any case); empty when absent.
    QByteArray header(const QByteArray& name) const;
    // The address after redirects.
    QUrl url() const;
    // At most `max` bytes of the body, waiting for data; empty at its end. Throws NetError
    // when the transfer fails or no data comes within the time limit.
    QByteArray read(qint64 max);
    void close();

    struct Impl;

private:
    friend std::unique_ptr<Response> urlopen(const Request& req, double timeout);
    explicit Response(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

// The process's TLS client configuration: peer and host-name checks on, the system's roots plus
// the certificate list (VELMORA_CA_FILE, else the system bundle). Built once per list; a list that
// cannot be loaded is warned about once and the system's roots serve alone.
QSslConfiguration ssl_context();

// Opens the request (any method; a body goes with every method but a bodiless GET). `timeout`
// (seconds) bounds the connection and each wait for data, never the whole transfer. Redirects
// are followed unless the request says otherwise, never from https to a less safe scheme; the
// system proxy is used (never for this computer). An error status
// throws HttpError (with at most ERROR_BODY_CAP bytes of its body, the rest left unread), every
// other failure NetError. With VELMORA_NET_LOOPBACK_ONLY=1 in the
// environment any host but this computer is refused before a connection is made.
std::unique_ptr<Response> urlopen(const Request& req, double timeout);

// The whole body of an open reply when it holds at most `cap` bytes. A longer body is not read
// on: the reply is closed and NetError thrown, so a reply never grows past the cap in memory.
QByteArray read_capped(Response& reply, qint64 cap);

// Whether the environment keeps this process on loopback addresses.
bool loopback_only();
// Whether the host names this computer ("localhost", 127.0.0.0/8, ::1).
bool is_loopback_host(const QString& host);

}  // namespace velmora::net
