#include "velmora/ui/audience/marquee_strip.h"

#include "velmora/base/log.h"
#include "velmora/base/threads.h"
#include "velmora/config/paths.h"
#include "velmora/mpvplayer/process_reaper.h"
#include "velmora/platform/processes/child_process.h"
#include "velmora/platform/peers/local_peer.h"
#include "velmora/ui/audience/marquee.h"
#include "velmora/ui/guard.h"

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace velmora::ui {
namespace {

VELMORA_LOGGER(lcMarquee, "velmora.marquee_proc")

using marquee::Json;

// How often in a row a helper may be started without reporting "ready".
constexpr int MAX_STARTS = 3;

bool helper_enabled() { return qEnvironmentVariableIsEmpty("VELMORA_NO_MARQUEE_HELPER"); }

Json one(const char* key, Json value) {
    Json msg = Json::object();
    msg[key] = std::move(value);
    return msg;
}

QString reason_text(const Json& v) {
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    return QString::fromStdString(json::dumps(v));
}

}  // namespace

MarqueeStrip::MarqueeStrip(QWidget* parent) : QWidget(parent) {
    _wait = new QTimer(this);
    _wait->setSingleShot(true);
    window_guard().connect(_wait, &QTimer::timeout, this, "helper_failed",
                           [this](auto&&...) { helper_failed(QStringLiteral("didn't answer")); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // A native window of its own from the start: the helper's window is hung into it.
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_DontCreateNativeAncestors);

    if (auto* app = QCoreApplication::instance())
        window_guard().connect(app, &QCoreApplication::aboutToQuit, this, "shutdown",
                               [this](auto&&...) { shutdown(); });

    if (!helper_enabled())
        _use_inner(QStringLiteral("off"));
    else if (!config::IS_WINDOWS && qEnvironmentVariableIsEmpty("VELMORA_MARQUEE_TEST"))
        _use_inner(QStringLiteral("not Windows"));
}

MarqueeStrip::~MarqueeStrip() {
    _closed = true;
    _wait->stop();
    QProcess* proc = std::exchange(_proc, nullptr);
    QLocalSocket* sock = std::exchange(_sock, nullptr);
    QLocalServer* server = std::exchange(_server, nullptr);
    if (sock) {
        sock->disconnect(this);
        sock->abort();  // the helper sees the strip hang up and ends its loop
    }
    if (server) server->close();
    if (proc) {
        // Left to end by itself; it is killed if it is still there after end_wait_ms.
        proc->disconnect(this);
        proc->setParent(nullptr);
        window_guard().connect(proc, &QProcess::finished, proc, "deleteLater", &QObject::deleteLater);
        window_guard().later(end_wait_ms, proc, "~MarqueeStrip", [proc] { proc->kill(); });
    }
}

// ---- ticker calls ---------------------------------------------------------------------------

void MarqueeStrip::set_text(const QString& new_text) {
    if (new_text != text) {
        text = new_text;
        send(one("text", text.toStdString()));
    }
    if (_inner) _inner->set_text(new_text);
    _maybe_start();
}

void MarqueeStrip::set_colors(const QString& bg_name, const QString& fg_name) {
    const QColor new_bg(bg_name);
    const QColor new_fg(fg_name);
    if (new_bg != bg || new_fg != fg) {
        bg = new_bg;
        fg = new_fg;
        Json msg = Json::object();
        msg["bg"] = bg.name().toStdString();
        msg["fg"] = fg.name().toStdString();
        send(msg);
        update();
    }
    if (_inner) _inner->set_colors(bg_name, fg_name);
}

void MarqueeStrip::set_speed(double value) {
    if (!(std::abs(value - _speed) > 1e-6)) return;
    _speed = value;
    if (_inner) _inner->speed = value;
    send(one("speed", value));
}

void MarqueeStrip::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    send(one("on", true));
    _maybe_start();
}

void MarqueeStrip::hideEvent(QHideEvent* e) {
    send(one("on", false));
    QWidget::hideEvent(e);
}

void MarqueeStrip::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    send(one("fit", true));
}

void MarqueeStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), bg);
}

// ---- the helper ---------------------------------------------------------------------------

std::pair<QString, QStringList> MarqueeStrip::_helper_command() {
    return {QCoreApplication::applicationFilePath(), {}};
}

bool MarqueeStrip::waiting() const { return _wait->isActive(); }

void MarqueeStrip::_maybe_start() {
    if (_closed || _inner || _proc || text.isEmpty() || !isVisible()) return;
    try {
        const QString name = marquee::new_server_name(QCoreApplication::applicationPid());
        _server = new QLocalServer(this);
        // Only this user may connect; the one connection is checked further in _connected.
        _server->setSocketOptions(QLocalServer::UserAccessOption);
        window_guard().connect(_server, &QLocalServer::newConnection, this, "_connected",
                               [this](auto&&...) { _connected(); });
        if (!_server->listen(name)) {
            helper_failed(QStringLiteral("couldn't open a connection"));
            return;
        }
        const auto [program, before] = helper_command();
        auto* proc = new QProcess(this);
        _proc = proc;
        proc->setProcessChannelMode(QProcess::MergedChannels);
        platform::end_with_program(*proc);
        // A helper that could not sit in the strip also says so by its status: its "fail" line
        // can be lost when its connection is seen closed before the line is read.
        window_guard().connect(proc, &QProcess::finished, this, "_maybe_start",
                               [this](int code, QProcess::ExitStatus status) {
                    if (status == QProcess::NormalExit && code == marquee::EXIT_NOT_PLACED)
                        _process_gone(marquee::FAIL_TEXT, false);
                    else
                        _process_gone(QStringLiteral("stopped"));
                });
        window_guard().connect(proc, &QProcess::errorOccurred, this, "_process_gone",
                               [this](auto&&...) { _process_gone(QStringLiteral("couldn't start")); });
        ++_starts;
        proc->start(program, QStringList(before) << marquee::FLAG << name << QString::number(quint64(winId())));
        if (_proc == proc) _pid = proc->processId();
        if (_proc == proc) _wait->start(answer_ms);  // not when the start failed at once
    } catch (...) {
        log::exception(lcMarquee(), QStringLiteral("marquee helper start"));
        helper_failed(QStringLiteral("error"));
    }
}

void MarqueeStrip::_connected() { _accept(true); }

void MarqueeStrip::_accept(bool greet) {
    while (_server) {
        QLocalSocket* s = _server->nextPendingConnection();
        if (!s) break;
        const std::optional<platform::LocalPeer> peer = platform::local_peer(s->socketDescriptor(), true);
        const bool ours = !_sock && _proc && peer && peer->pid == _pid && peer->uid == platform::current_user();
        if (!ours) {
            if (!_sock)
                log::warning(lcMarquee(), QStringLiteral("Marquee helper connection refused: not the helper this strip started"));
            s->abort();
            s->deleteLater();
            continue;
        }
        _server->close();  // one connection per helper
        _sock = s;
        window_guard().connect(_sock, &QLocalSocket::readyRead, this, "_from_helper",
                               [this](auto&&...) { _from_helper(); });
        _buf.clear();
        // What the helper has said already is read before anything is written to it: a write to
        // a helper that has just ended drops the connection with its unread "fail".
        s->waitForReadyRead(0);
        if (_sock != s) return;
        _from_helper();
        if (_sock != s) return;
        if (greet) send(_state());
    }
}

void MarqueeStrip::send(const Json& msg) {
    if (!_sock || _sock->state() != QLocalSocket::ConnectedState) return;
    _sock->write(marquee::encode(msg));
    _sock->flush();
}

Json MarqueeStrip::_state() const {
    return marquee::full_state(text, bg.name(), fg.name(), _speed, isVisible());
}

void MarqueeStrip::_from_helper() {
    if (!_sock) return;
    _buf.append(_sock->readAll());
    while (_sock) {
        std::optional<QByteArray> line = _buf.take_line();
        if (!line) break;
        std::optional<Json> msg = marquee::parse_line(*line);
        if (!msg || !msg->is_object()) continue;
        if (marquee::member_true(*msg, "ready")) {
            _wait->stop();
            _starts = 0;
            log::info(lcMarquee(), QStringLiteral("Marquee helper running (its own process: stays smooth while Host is busy)"));
        } else if (marquee::member_true(*msg, "fail")) {
            helper_failed(reason_text(msg->at("fail")), false);
        }
    }
}

void MarqueeStrip::_process_gone(const QString& why, bool again) {
    // A helper that could not sit in the strip says so and ends at once: its "fail" may still
    // wait unread when the process's end is seen first.
    if (_server && !_sock) {
        // The connection may be waiting unaccepted too.
        {
            const QSignalBlocker quiet(_server);
            _server->waitForNewConnection(0);
        }
        _accept(false);
    }
    if (_sock) {
        QPointer<QLocalSocket> sock = _sock;
        sock->waitForReadyRead(0);
        if (sock && _sock == sock) _from_helper();
    }
    helper_failed(why, again);
}

void MarqueeStrip::helper_failed(const QString& why, bool again) {
    if (!_proc && !_server) return;  // about a helper already stopped
    _stop_helper();
    if (again && _starts < MAX_STARTS) {
        log::info(lcMarquee(), QStringLiteral("Marquee helper %1 - starting it again").arg(why));
        window_guard().later(retry_ms, this, "_maybe_start", [this](auto&&...) { _maybe_start(); });
    } else {
        _use_inner(why);
    }
}

void MarqueeStrip::_use_inner(const QString& why) {
    if (_inner) return;
    if (why != QLatin1String("off") && why != QLatin1String("not Windows"))
        log::warning(lcMarquee(), QStringLiteral("Marquee helper not used (%1): drawing the marquee inside Host instead").arg(why));
    _inner = new MarqueeWidget(this);
    layout()->addWidget(_inner);
    _inner->speed = _speed;
    _inner->set_colors(bg.name(), fg.name());
    _inner->set_text(text);
    if (isVisible()) _inner->show();
}

void MarqueeStrip::_stop_helper() {
    _wait->stop();
    QProcess* proc = std::exchange(_proc, nullptr);
    QLocalSocket* sock = std::exchange(_sock, nullptr);
    QLocalServer* server = std::exchange(_server, nullptr);
    if (proc) proc->blockSignals(true);
    if (sock) sock->blockSignals(true);
    try {
        if (sock) sock->abort();
        if (server) server->close();
        if (proc) {
            proc->kill();
            if (_closed) {
                // The program's end: the helper is gone before the window is.
                proc->waitForFinished(stop_wait_ms);
                proc->deleteLater();
            } else {
                // Mid-show (the strip falls back to drawing inside): the window does not wait.
                proc->blockSignals(false);
                mpvplayer::ProcessReaper::take(proc, nullptr, 0);
            }
        }
        if (server) server->deleteLater();  // the accepted socket with it
    } catch (...) {
        log::debug(lcMarquee(), QStringLiteral("marquee helper stop"));
    }
}

void MarqueeStrip::shutdown() {
    _closed = true;
    _stop_helper();
    // The in-window ticker and its clock go while the window still exists.
    delete std::exchange(_inner, nullptr);
}

}  // namespace velmora::ui

#include "moc_marquee_strip.cpp"
