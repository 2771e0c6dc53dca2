// LiveRequests: the sync timer, one sync at a time on a worker thread, the hand-over of each
// result to the main thread, and the closing syncs.
#include "velmora/phone_requests/live_requests.h"
#include "velmora/phone_requests/log.h"

#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/base/threads.h"
#include "velmora/config/settings.h"
#include "velmora/net/service.h"
#include "velmora/base/guard.h"

#include <QThread>
#include <QTimer>

#include <chrono>
#include <future>

namespace velmora::phone_requests {

namespace {

const QString SYNC_PATH = QStringLiteral("/v1/live/sync");
const QString THREAD_NAME = QStringLiteral("LiveRequests");

// The last reference may be dropped by a worker, but a QObject must be deleted in the thread it
// belongs to. From another thread the deleter therefore posts the deletion to the relay's own
// event loop.
std::shared_ptr<detail::SyncRelay> make_relay() {
    return std::shared_ptr<detail::SyncRelay>(new detail::SyncRelay, [](detail::SyncRelay* r) {
        if (QThread::currentThread() == r->thread())
            delete r;
        else
            r->deleteLater();
    });
}

}  // namespace

LiveRequests::LiveRequests(LiveHost& host, QObject* parent) : QObject(parent), _host(host), _relay(make_relay()) {
    // A queued signal copies its arguments through the meta-type system, so SyncResult must be
    // registered before a worker's emit can reach this object.
    qRegisterMetaType<velmora::phone_requests::SyncResult>();
    _timer = new QTimer(this);
    logged_guard().connect(_timer, &QTimer::timeout, this, "tick", &LiveRequests::tick);
    // Results pass from the relay's signal to this object's signal and on to on_synced, so outside
    // listeners can use the same signal.
    logged_guard().connect(_relay.get(), &detail::SyncRelay::synced, this, "synced", &LiveRequests::synced);
    logged_guard().connect(this, &LiveRequests::synced, this, "on_synced", &LiveRequests::on_synced);
}

LiveRequests::~LiveRequests() = default;

bool LiveRequests::enabled() const { return requests_enabled(_host.live_settings()); }

bool LiveRequests::busy() const { return _relay->busy.load(); }

// Returned as a shared pointer, so a worker keeps its client alive even if the member is replaced
// during a sync.
std::shared_ptr<const net::ServiceClient> LiveRequests::_client() const {
    return client ? client : net::ServiceClient::shared();
}

// The repeating timer first fires after a full interval, so a separate single call brings the
// first sync forward: ticks come at about 1.5 s, 5 s, 10 s.
void LiveRequests::startup() {
    if (!enabled()) return;
    _timer->start(SYNC_MS);
    logged_guard().later(FIRST_SYNC_MS, this, "tick", [this] { tick(); });
}

void LiveRequests::apply() {
    if (enabled()) {
        // Starting a running timer would restart its interval, so it is left alone.
        if (!_timer->isActive()) _timer->start(SYNC_MS);
        tick();
        return;
    }
    _timer->stop();
    send(payload_json(false));
}

void LiveRequests::tick() {
    // Asked again here because a delayed call may arrive after requests were switched off.
    if (!enabled()) return;
    send(payload_json(true));
}

void LiveRequests::send(json::Json payload) {
    if (_relay->busy.load()) {
        // A closing record waits for the sync in flight and goes once; a regular one is dropped.
        if (!json::truthy(payload.value("open", json::Json())))
            logged_guard().later(CLOSE_RETRY_MS, this, "send", [this, payload = std::move(payload)] { send(payload); });
        // A dropped regular payload applies no marks, so nothing it carried is counted as sent;
        // the next tick builds a new one.
        return;
    }
    // "_mark" is local bookkeeping. It must come out before wire_body, which copies each entry it
    // is given into the posted record.
    json::Json marks;
    if (const auto it = payload.find("_mark"); it != payload.end()) {
        marks = std::move(*it);
        payload.erase(it);
    }
    // Set here before the thread starts and cleared by the worker, so a second send on the main
    // thread cannot slip in between.
    _relay->busy = true;
    try {
        // The thread captures the relay and the client, not this object, which may be destroyed
        // while the request is still running.
        threads::start_thread(THREAD_NAME, [relay = _relay, c = _client(), payload = std::move(payload),
                                            marks = std::move(marks)]() mutable {
            SyncResult r = run_sync(c, std::move(payload));
            r.marks = std::move(marks);
            // Cleared before the signal: on_synced may call tick at once, and a flag still set
            // would make send drop that sync.
            relay->busy = false;
            Q_EMIT relay->synced(r);
        }).detach();
    } catch (...) {
        // Without this reset a failed start would leave the flag set and block each later sync.
        _relay->busy = false;
        log::exception(lcLive(), QStringLiteral("phone requests: the sync could not start"));
    }
}

json::Json LiveRequests::wire_body(const net::ServiceClient& c, const json::Json& payload) {
    json::Json body = json::Json::object();
    body["token"] = c.token.toStdString();
    for (auto it = payload.begin(); it != payload.end(); ++it) body[it.key()] = it.value();
    return body;
}

// Exceptions from the request reach the caller here, whereas run_sync turns them into an error
// text.
std::pair<int, json::Json> LiveRequests::post(const json::Json& payload, double timeout) const {
    const std::shared_ptr<const net::ServiceClient> c = _client();
    net::PostResult r = c->post(SYNC_PATH, wire_body(*c, payload), timeout);
    return {r.status, std::move(r.reply)};
}

SyncResult LiveRequests::run_sync(const std::shared_ptr<const net::ServiceClient>& c, json::Json payload,
                                  double timeout) {
    SyncResult r;
    try {
        const net::PostResult answer = c->post(SYNC_PATH, wire_body(*c, payload), timeout);
        const json::Json& reply = answer.reply;
        if (!reply.is_object()) throw ValueError(QStringLiteral("The service's reply is not a record"));
        const json::Json none;
        const auto at = [&](const char* key) -> const json::Json& {
            const auto it = reply.find(key);
            return it == reply.end() ? none : *it;
        };
        // Success needs both status 200 and a true "ok". Otherwise the reply's message is the
        // error, or the status when there is none: a 503 without a message gives "error 503".
        if (answer.status == 200 && json::truthy(at("ok"))) {
            const json::Json& reqs = at("requests");
            if (json::truthy(reqs)) {
                if (!reqs.is_array()) throw ValueError(QStringLiteral("The service's requests are not a list"));
                r.requests = reqs;
            }
            r.push = json::truthy(at("push"));
        } else {
            r.err = reply_text(at("message"));
            if (r.err.isEmpty()) r.err = QStringLiteral("error %1").arg(answer.status);
        }
    } catch (...) {
        const std::exception_ptr e = std::current_exception();
        r.err = error_message(e);
        // An empty err means success to on_synced, so a failure without a text falls back to its
        // type name.
        if (r.err.isEmpty()) r.err = error_type_name(e);
    }
    return r;
}

void LiveRequests::shutdown() {
    if (!enabled()) return;
    _timer->stop();
    // Built before the thread starts, because it reads the settings through the host, which is for
    // the main thread only.
    const json::Json payload = payload_json(false);
    // The request runs on a helper thread; the main thread waits for it without an event loop,
    // so no tick or queued result runs meanwhile, and leaves a silent service behind.
    auto done = std::make_shared<std::promise<void>>();
    // The promise is shared with the thread, so it still exists if the request finishes after this
    // method has returned.
    std::future<void> finished = done->get_future();
    threads::start_thread(THREAD_NAME, [c = _client(), payload, done] {
        try {
            c->post(SYNC_PATH, wire_body(*c, payload), CLOSE_TIMEOUT_S);
        } catch (...) {
            // A closing sync that fails is not retried: the service times the link out itself.
        }
        // Reached after success and failure alike, so a quick failure ends the wait early.
        done->set_value();
    }).detach();
    // A future taken from a promise does not block when destroyed, so the time limit here is the
    // whole wait.
    finished.wait_for(std::chrono::duration<double>(CLOSE_TIMEOUT_S));
}

}  // namespace velmora::phone_requests

#include "moc_live_requests.cpp"
