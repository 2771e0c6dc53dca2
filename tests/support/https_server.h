#pragma once
// A scripted HTTPS server on 127.0.0.1 for tests, with a test certificate authority made once per
// test process by the openssl program. The server runs on a thread of its own, so a test may block
// in a request while it answers.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QString>

#include <memory>

namespace velmora::test {

// The test authority and two server certificates: one for 127.0.0.1 and localhost, one for
// another host name only. Made on first use; VELMORA_CA_FILE then names the authority, so the
// program trusts it through its certificate list.
struct TestPki {
    QString ca_cert;
    QString server_cert, server_key;
    QString other_cert, other_key;
    bool ok = false;
};
const TestPki& test_pki();

// One scripted answer.
struct Reply {
    int status = 200;
    QByteArray body = "{}";
    int delay_ms = 0;           // wait before answering
    bool silent = false;        // never answer
    bool held = false;          // answer only once the test calls HttpsServer::release()
    QString redirect_to;        // answer 302 with this Location
    QByteArray content_type = "application/json";
    int chunk_bytes = 0;        // > 0: send the body in pieces of this size...
    int chunk_delay_ms = 0;     // ...with this pause before each piece after the first
    int cut_after = -1;         // >= 0: announce the whole body, send this many bytes, hang up
    qint64 filler_bytes = 0;    // > 0: instead of `body`, this many filler bytes, written only as
                                // fast as the client takes them (nothing that size is held)

    static Reply with(int status, const QByteArray& body, int delay_ms = 0) {
        Reply r;
        r.status = status;
        r.body = body;
        r.delay_ms = delay_ms;
        return r;
    }
    // A body sent slowly: `chunk_bytes` at a time, `chunk_delay_ms` apart.
    static Reply slow(const QByteArray& body, int chunk_bytes, int chunk_delay_ms) {
        Reply r;
        r.body = body;
        r.content_type = "application/octet-stream";
        r.chunk_bytes = chunk_bytes;
        r.chunk_delay_ms = chunk_delay_ms;
        return r;
    }
    // A reply that breaks off after `sent` bytes of the announced body.
    static Reply cut(const QByteArray& body, int sent) {
        Reply r;
        r.body = body;
        r.content_type = "application/octet-stream";
        r.cut_after = sent;
        return r;
    }
    // A huge body of `bytes` filler bytes with the given status.
    static Reply huge(int status, qint64 bytes) {
        Reply r;
        r.status = status;
        r.body.clear();
        r.content_type = "application/octet-stream";
        r.filler_bytes = bytes;
        return r;
    }
    // `reply`, kept back until the test releases it.
    static Reply held_back(Reply reply) {
        reply.held = true;
        return reply;
    }
    static Reply silence() {
        Reply r;
        r.silent = true;
        return r;
    }
    static Reply redirect(const QString& to) {
        Reply r;
        r.redirect_to = to;
        r.body.clear();
        return r;
    }
};

// One request as it arrived.
struct Received {
    QByteArray method;
    QByteArray path;
    QMap<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;
};

class HttpsServer {
public:
    // `other_host`: present the certificate made for another host name. `plain`: speak plain
    // HTTP without TLS (url() then starts with "http://").
    explicit HttpsServer(bool other_host = false, bool plain = false);
    ~HttpsServer();
    HttpsServer(const HttpsServer&) = delete;
    HttpsServer& operator=(const HttpsServer&) = delete;

    bool ok() const { return _port != 0; }
    // "https://127.0.0.1:<port>"
    QString url() const;
    // Answers in order; when none is left, `fallback` answers.
    void push(const Reply& reply);
    void set_fallback(const Reply& reply);
    QList<Received> received() const;
    // The filler bytes handed to the sockets so far (Reply::huge), in all and per huge reply in
    // the order they were answered.
    qint64 filler_sent() const;
    QList<qint64> filler_per_reply() const;
    // The most filler one huge reply can take from this server once its client stops reading:
    // the client's read buffer (4 MiB), a receive queue its HTTP layer drains in one read and the
    // queue refilled before the client's close reaches the socket, the server's send queue and
    // the 1 MiB this server keeps queued. The kernel grows both queues on its own, up to tcp_rmem
    // and tcp_wmem, and how far they fill depends on when the client gets the processor.
    static qint64 unread_filler_bound();
    // True when at least n requests arrived within ms.
    bool wait_for_requests(int n, int ms = 30000) const;
    // Sends the replies held back so far (Reply::held_back), each to its request; returns
    // how many went out.
    int release();

    struct State;

private:
    std::shared_ptr<State> _state;
    quint16 _port = 0;
    bool _plain = false;
    class Worker;
    Worker* _worker = nullptr;
    class Thread;
    std::unique_ptr<Thread> _thread;
};

}  // namespace velmora::test
