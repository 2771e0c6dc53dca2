/*
 * Runs a scripted HTTP or HTTPS server on the loopback address in a thread of its own. The first
 * request of a connection is read whole, recorded, and given the next scripted reply or the
 * fallback, which decides whether the answer is sent, delayed, held back, cut short or sent in
 * pieces. The worker touches the sockets only in its thread; the test's thread reaches it by
 * blocking queued calls and shares the script and the records under one mutex. For TLS, a test
 * authority and two server certificates are made once per process.
 */
#include "tests/support/https_server.h"

#include "tests/support/profile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <deque>
#include <utility>
#include <vector>

namespace velmora::test {

// ---- the certificates ------------------------------------------------------------------------

namespace {

// Runs in `dir`, so the bare file names in the arguments land there. Also false when the program
// cannot be started or takes over 30 s, after which it is killed.
bool openssl(const QStringList& args, const QString& dir) {
    QProcess p;
    p.setWorkingDirectory(dir);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), args);
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished(3000);
        return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A server key and certificate signed by the test authority for the given names.
bool make_server_cert(const QString& dir, const QString& name, const QString& san) {
    // x509 -req does not carry the request's extensions over by default, so the names reach the
    // certificate through this file.
    write_file(dir + QStringLiteral("/%1.ext").arg(name),
               QStringLiteral("subjectAltName=%1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n"
                              "keyUsage=digitalSignature,keyEncipherment\n")
                   .arg(san)
                   .toUtf8());
    return openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                    name + ".key", "-out", name + ".csr", "-subj", "/CN=" + name},
                   dir) &&
           openssl({"x509", "-req", "-in", name + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                    "-out", name + ".pem", "-days", "2", "-sha256", "-extfile", name + ".ext"},
                   dir);
}

}  // namespace

// A static local is initialised once even when threads meet here, as the worker's thread calls
// this from listen(). The paths are filled in even on failure, so `ok` is to be looked at first.
const TestPki& test_pki() {
    static const TestPki pki = [] {
        TestPki p;
        QString dir = make_temp_dir(QStringLiteral("pki"));
        // The authority comes first because it signs the other two. "server" names the loopback
        // address that url() uses, "other" only a host that url() never gives, so a client that
        // checks names refuses it.
        bool ok = openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                           "-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-sha256", "-subj",
                           "/CN=Velmora Test Authority", "-addext", "basicConstraints=critical,CA:TRUE",
                           "-addext", "keyUsage=critical,keyCertSign,cRLSign"},
                          dir) &&
                  make_server_cert(dir, QStringLiteral("server"), QStringLiteral("IP:127.0.0.1,DNS:localhost")) &&
                  make_server_cert(dir, QStringLiteral("other"), QStringLiteral("DNS:other-host.invalid"));
        p.ca_cert = dir + QStringLiteral("/ca.pem");
        p.server_cert = dir + QStringLiteral("/server.pem");
        p.server_key = dir + QStringLiteral("/server.key");
        p.other_cert = dir + QStringLiteral("/other.pem");
        p.other_key = dir + QStringLiteral("/other.key");
        p.ok = ok;
        if (ok && qEnvironmentVariableIsEmpty("VELMORA_CA_FILE")) qputenv("VELMORA_CA_FILE", p.ca_cert.toUtf8());
        return p;
    }();
    return pki;
}

// ---- the server ----------------------------------------------------------------------------

struct HttpsServer::State {
    // Guards the script, the fallback and the records, which the test's thread and the worker both
    // use; filler_sent is atomic and read without it.
    mutable QMutex mutex;
    std::deque<Reply> script;
    Reply fallback;
    QList<Received> received;
    std::atomic<qint64> filler_sent{0};
    QList<qint64> filler_per_reply;  // under mutex
};

class HttpsServer::Thread : public QThread {
public:
    using QThread::QThread;
};

class HttpsServer::Worker : public QObject {
public:
    Worker(std::shared_ptr<State> state, bool other, bool plain)
        : _state(std::move(state)), _other(other), _plain(plain) {}

    // The QTcpServer is made here and not in the constructor, as a child must be made in its
    // parent's thread. Returns 0 on failure; listening on port 0 lets the system pick a free one.
    quint16 listen() {
        if (_plain) {
            _server = new QTcpServer(this);
            QObject::connect(_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
                while (QTcpSocket* s = _server->nextPendingConnection()) _serve(s);
            });
            if (!_server->listen(QHostAddress::LocalHost, 0)) return 0;
            return _server->serverPort();
        }
        const TestPki& pki = test_pki();
        if (!pki.ok) return 0;
        QSslConfiguration cfg = QSslConfiguration::defaultConfiguration();
        QFile cert(_other ? pki.other_cert : pki.server_cert), key(_other ? pki.other_key : pki.server_key);
        if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly)) return 0;
        cfg.setLocalCertificate(QSslCertificate(&cert, QSsl::Pem));
        cfg.setPrivateKey(QSslKey(&key, QSsl::Ec, QSsl::Pem));
        cfg.setPeerVerifyMode(QSslSocket::VerifyNone);  // the server asks no client certificate
        auto* ssl = new QSslServer(this);
        ssl->setSslConfiguration(cfg);
        ssl->setHandshakeTimeout(10000);
        _server = ssl;
        // For QSslServer this signal comes after the TLS handshake, when the socket is ready to be
        // taken.
        QObject::connect(_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* s = _server->nextPendingConnection()) _serve(s);
        });
        if (!_server->listen(QHostAddress::LocalHost, 0)) return 0;
        return _server->serverPort();
    }

    int release() {
        int sent = 0;
        // The list is emptied before the answers go out, and delay_ms plays no part. A socket
        // already deleted is a null pointer here and is not counted: two held with one gone give
        // 1.
        for (auto& [sock, reply] : std::exchange(_held, {})) {
            if (!sock) continue;
            _answer(sock, reply, _state);
            ++sent;
        }
        return sent;
    }

    void stop() {
        if (_server) _server->close();
        // abort() leads to deleteLater, which acts only back in the event loop, so the pointers in
        // this list stay valid through it.
        for (QTcpSocket* s : findChildren<QTcpSocket*>()) s->abort();
    }

private:
    void _serve(QTcpSocket* sock) {
        sock->setParent(this);
        // A request may arrive in several reads, so the bytes gather here until it is whole;
        // `done` lets only the first request of a connection be answered.
        auto buffer = std::make_shared<QByteArray>();
        auto done = std::make_shared<bool>(false);
        QObject::connect(sock, &QTcpSocket::disconnected, sock, &QObject::deleteLater);
        QObject::connect(sock, &QTcpSocket::readyRead, this, [this, sock, buffer, done] {
            *buffer += sock->readAll();
            if (*done) return;
            qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0) return;
            Received r;
            QList<QByteArray> lines = buffer->left(end).split('\n');
            QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            r.method = first.value(0);
            r.path = first.value(1);
            for (int i = 1; i < lines.size(); ++i) {
                qsizetype colon = lines[i].indexOf(':');
                if (colon > 0) r.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
            }
            qsizetype length = r.headers.value("content-length", "0").toLongLong();
            // The 4 is the length of the \r\n\r\n after the head. With the head ending at 60 and a
            // length of 10, it waits for 74 bytes.
            if (buffer->size() < end + 4 + length) return;
            r.body = buffer->mid(end + 4, length);
            *done = true;
            Reply reply;
            {
                QMutexLocker lock(&_state->mutex);
                _state->received << r;
                if (_state->script.empty()) {
                    reply = _state->fallback;
                } else {
                    reply = _state->script.front();
                    _state->script.pop_front();
                }
            }
            // Recorded but not answered: the connection stays open until the client or stop() ends
            // it.
            if (reply.silent) return;
            if (reply.held) {
                _held.emplace_back(sock, reply);
                return;
            }
            // With the socket as context, the timer is dropped if the socket is deleted first;
            // `state` is copied so that it outlives this call.
            QTimer::singleShot(reply.delay_ms, sock, [sock, reply, state = _state] { _answer(sock, reply, state); });
        });
    }

    // The cases are tried in this order: filler, redirect, cut, pieces, whole body. The first that
    // applies wins, so a reply with filler ignores its body and its redirect.
    static void _answer(QTcpSocket* sock, const Reply& reply, const std::shared_ptr<State>& state) {
        if (reply.filler_bytes > 0) {
            _fill(sock, reply, state);
            return;
        }
        QByteArray head;
        if (!reply.redirect_to.isEmpty()) {
            head = "HTTP/1.1 302 Found\r\nLocation: " + reply.redirect_to.toUtf8() + "\r\nContent-Length: 0\r\n";
        } else {
            // Announces the whole body even when cut_after sends less: a body of 100 with
            // cut_after 40 promises 100 bytes and delivers 40. A cut_after of 0 sends the head
            // alone.
            head = "HTTP/1.1 " + QByteArray::number(reply.status) + " Scripted\r\nContent-Type: " + reply.content_type + "\r\n" +
                   "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        }
        head += "Connection: close\r\n\r\n";
        sock->write(head);
        if (reply.redirect_to.isEmpty() && reply.cut_after >= 0) {
            sock->write(reply.body.left(reply.cut_after));
            sock->disconnectFromHost();
            return;
        }
        if (reply.redirect_to.isEmpty() && reply.chunk_bytes > 0) {
            _send_piece(sock, reply, 0);
            return;
        }
        if (reply.redirect_to.isEmpty()) sock->write(reply.body);
        sock->disconnectFromHost();
    }

    // Announces filler_bytes and writes them while the socket's queue stays under 1 MiB, topping
    // it up as the client takes bytes.
    static void _fill(QTcpSocket* sock, const Reply& reply, const std::shared_ptr<State>& state) {
        sock->write("HTTP/1.1 " + QByteArray::number(reply.status) + " Scripted\r\nContent-Type: " + reply.content_type +
                    "\r\nContent-Length: " + QByteArray::number(reply.filler_bytes) + "\r\nConnection: close\r\n\r\n");
        // Shared because top_up is copied into each connection below, and the copies must count
        // down the same number.
        auto left = std::make_shared<qint64>(reply.filler_bytes);
        qsizetype index = 0;
        {
            QMutexLocker lock(&state->mutex);
            index = state->filler_per_reply.size();
            state->filler_per_reply << 0;
        }
        auto* tls = qobject_cast<QSslSocket*>(sock);
        // Bytes still queued: a TLS socket holds them once more after encrypting them.
        auto queued = [sock, tls] { return sock->bytesToWrite() + (tls ? tls->encryptedBytesToWrite() : 0); };
        auto top_up = [sock, left, state, queued, index] {
            static const QByteArray piece(256 * 1024, 'x');
            // The queue is tested before a write, so a piece may carry it past the mark by about
            // 256 KiB. A filler of 600 KiB goes out as 256, 256 and 88.
            while (*left > 0 && sock->state() == QAbstractSocket::ConnectedState && queued() < 1024 * 1024) {
                const qint64 n = std::min<qint64>(*left, piece.size());
                sock->write(piece.constData(), n);
                *left -= n;
                // Counts what is handed to the socket, which can be more than the client has read.
                state->filler_sent += n;
                QMutexLocker lock(&state->mutex);
                state->filler_per_reply[index] += n;
            }
            if (*left == 0) sock->disconnectFromHost();
        };
        QObject::connect(sock, &QTcpSocket::bytesWritten, sock, top_up);
        // The queue shrinks at two places under TLS, so both signals must refill it.
        if (tls) QObject::connect(tls, &QSslSocket::encryptedBytesWritten, sock, top_up);
        top_up();
    }

    // Writes the piece of the body at `from` and schedules the next one; a socket the client
    // dropped meanwhile takes its timers with it.
    static void _send_piece(QTcpSocket* sock, const Reply& reply, qsizetype from) {
        // A body of 10 with chunk_bytes 4 goes out as 4, 4 and 2; after the last, next is 12 and
        // the connection closes.
        if (sock->state() != QAbstractSocket::ConnectedState) return;
        sock->write(reply.body.mid(from, reply.chunk_bytes));
        const qsizetype next = from + reply.chunk_bytes;
        if (next >= reply.body.size()) {
            sock->disconnectFromHost();
            return;
        }
        QTimer::singleShot(reply.chunk_delay_ms, sock, [sock, reply, next] { _send_piece(sock, reply, next); });
    }

    std::shared_ptr<State> _state;
    bool _other;
    bool _plain;
    QTcpServer* _server = nullptr;
    std::vector<std::pair<QPointer<QTcpSocket>, Reply>> _held;
};

HttpsServer::HttpsServer(bool other_host, bool plain) : _state(std::make_shared<State>()), _plain(plain) {
    _thread = std::make_unique<Thread>();
    _thread->setObjectName(QStringLiteral("https-test-server"));
    _worker = new Worker(_state, other_host, plain);
    _worker->moveToThread(_thread.get());
    QObject::connect(_thread.get(), &QThread::finished, _worker, &QObject::deleteLater);
    _thread->start();
    // The thread has to be started before this blocking call, which waits for its event loop to
    // run listen(). When the constructor returns, the port is known, or 0 on failure.
    QMetaObject::invokeMethod(_worker, [this] { _port = _worker->listen(); }, Qt::BlockingQueuedConnection);
}

HttpsServer::~HttpsServer() {
    // Sockets are to be closed in their own thread, so stop() runs there before the loop is told
    // to quit.
    QMetaObject::invokeMethod(_worker, [this] { _worker->stop(); }, Qt::BlockingQueuedConnection);
    _thread->quit();
    _thread->wait(10000);
}

QString HttpsServer::url() const {
    return QStringLiteral("%1://127.0.0.1:%2").arg(_plain ? QStringLiteral("http") : QStringLiteral("https")).arg(_port);
}

void HttpsServer::push(const Reply& reply) {
    QMutexLocker lock(&_state->mutex);
    _state->script.push_back(reply);
}

void HttpsServer::set_fallback(const Reply& reply) {
    QMutexLocker lock(&_state->mutex);
    _state->fallback = reply;
}

qint64 HttpsServer::filler_sent() const { return _state->filler_sent.load(); }

QList<qint64> HttpsServer::filler_per_reply() const {
    QMutexLocker lock(&_state->mutex);
    return _state->filler_per_reply;
}

qint64 HttpsServer::unread_filler_bound() {
    // The third figure of "min default max"; the kernel's own defaults where it cannot be read.
    auto most = [](const char* path, qint64 fallback) {
        QFile f(QString::fromLatin1(path));
        if (!f.open(QIODevice::ReadOnly)) return fallback;
        const QList<QByteArray> parts = f.readAll().simplified().split(' ');
        bool ok = false;
        const qint64 v = parts.value(2).toLongLong(&ok);
        return ok && v > 0 ? v : fallback;
    };
    const qint64 receive = most("/proc/sys/net/ipv4/tcp_rmem", 6LL << 20);
    const qint64 send = most("/proc/sys/net/ipv4/tcp_wmem", 4LL << 20);
    // With the fallbacks of 6 and 4 MiB: 4 + 2 * 6 + 4 + 2 = 22 MiB.
    return (4LL << 20) + 2 * receive + send + (2LL << 20);
}

QList<Received> HttpsServer::received() const {
    QMutexLocker lock(&_state->mutex);
    return _state->received;
}

int HttpsServer::release() {
    int sent = 0;
    // Capturing `sent` by reference works because the call blocks until the lambda has run.
    QMetaObject::invokeMethod(_worker, [this, &sent] { sent = _worker->release(); }, Qt::BlockingQueuedConnection);
    return sent;
}

bool HttpsServer::wait_for_requests(int n, int ms) const {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (received().size() >= n) return true;
        QThread::msleep(20);
    }
    // One more look, for a request that came during the last sleep; with ms 0 it is the only one.
    return received().size() >= n;
}

}  // namespace velmora::test
