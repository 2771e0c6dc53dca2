#pragma once
// Phone requests: singers send requests from the online songbook on their phones, the program
// syncs with the maker's service every 5 seconds and the requests wait in the Requests Inbox;
// nothing is queued without the host.
//
//   exchange.cpp       what a sync sends: the page, who is up and the rough waits, the choices
//   phone_updates.cpp  phone links, unlinks and song histories not yet sent, marked after a sync
//   intake.cpp         the reply's requests read and stored, the sync's outcome recorded
//   client.cpp         LiveRequests: the timer, one sync at a time on a worker, closing syncs
//
// LiveRequests lives on the main thread (its parent is the host window) and reaches the window
// only through LiveHost. Each sync posts on a detached "LiveRequests" thread and hands its
// result back through a relay that outlives the client.

#include "velmora/base/json.h"
#include "velmora/phone_requests/live_host.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>
#include <utility>

class QTimer;

namespace velmora::config { class Settings; }
namespace velmora::db { class ShowDB; }
namespace velmora::show { class ShowManager; }
namespace velmora::playback { class PlaybackEngine; }
namespace velmora::net { class ServiceClient; }


namespace velmora::phone_requests {

// Interval of the sync timer, in milliseconds.
inline constexpr int SYNC_MS = 5000;

// ---- the exchange: what is sent ----

// Whether phone requests are on: `live_requests`, `songbook_enabled` and a non-blank
// `songbook_slug` all set.
bool requests_enabled(const config::Settings& settings);
// The songbook page's name as sent: trimmed, lower case.
QString sync_slug(const QString& slug_setting);
// Seconds left of the song playing: 0 unless a song is loaded and the show has a playing item;
// a missing or zero duration or position counts as 0, and the result is never below 0.
double remaining_of(bool loaded, bool playing_item, std::optional<double> duration, std::optional<double> time_pos);

// One waiting singer as the phones see them: a display name and whole seconds until they go up.
struct QueueEntry {
    QString name;
    double seconds = 0.0;
};
// The "queue" array: {"n": name, "w": seconds with the fraction dropped}, in the given order.
json::Json queue_json(const QList<QueueEntry>& queue);

// The body of one sync without the phone keys and the account keys: "slug", "open", "now",
// "queue", "ack", "notify_at", "accepts", in that order, read afresh from the settings. The
// closing body (`open_` false) carries no one on stage and an empty queue whatever is passed.
json::Json sync_body(const config::Settings& settings, bool open_, const QString& now, const QList<QueueEntry>& queue,
                     qint64 ack);

// ---- the intake: one received request ----

// A reply text: not set reads as "", a number as its decimal text.
QString reply_text(const json::Json& value);
// Every run of white space becomes one blank; the ends are trimmed.
QString collapse_space(const QString& s);
// The first `n` code points of `s` (a character outside the basic plane is never split).
QString cut_code_points(const QString& s, int n);

// One phone request read from a reply, ready to store.
struct IncomingRequest {
    qint64 id = 0;         // the service's id (0 when not readable); raises the acknowledged id
    bool store = false;    // false when the title is empty: acknowledged, not stored
    QString ts;            // local time "MM/dd/yyyy HH:mm:ss"
    QString raw;           // what the singer sent, as one line
    QString name;          // the name, a typed key change moved to the note
    QString query;         // artist - title (or the title), a key change moved to the note
    QString note;
    QString phone;
    std::optional<qint64> sid;  // the saved singer the service names
};
// Reads one entry of the reply's "requests". `now` (seconds since the epoch) stands in for a
// missing "at".
IncomingRequest read_request(const json::Json& entry, double now);
// The status line after `count` new rows; `last` is the last entry received.
QString intake_status(int count, const json::Json& last);

// ---- phone links and song histories ----

// At most this many links and unlinks, and this many histories of at most HISTORY_SONGS songs,
// go in one sync.
inline constexpr int LINKS_PER_SYNC = 50;
inline constexpr int HISTORIES_PER_SYNC = 10;
inline constexpr int HISTORY_SONGS = 200;

// A singer's history signature: "<rows>|<latest sung_at or None>|<name>". It changes when they
// sing, a history row of theirs comes or goes, or their name changes.
QString history_signature(qint64 rows, const std::optional<QString>& latest, const QString& name);

// What the phone step gathered: the "links" and "histories" arrays, and the marks of what they
// carry ("phones" as [phone, singer id] pairs of the links, "sigs" as [singer id, signature]
// pairs).
struct PhoneUpdates {
    json::Json links = json::Json::array();
    json::Json histories = json::Json::array();
    json::Json phones = json::Json::array();
    json::Json sigs = json::Json::array();
};

// ---- the client ----

// The outcome of one sync, handed from its worker to the main thread in one piece, so that the
// marks and "push" that the intake applies are those of this sync and no other.
struct SyncResult {
    json::Json requests = json::Json::array();  // the reply's "requests" after a good sync
    QString err;                                // empty after a good sync, else the failure text
    json::Json marks;                           // the sync's "_mark" (null when it carried none)
    bool push = false;                          // the reply's "push" (after a good sync only)
};

namespace detail {
// Carries each sync's result from its worker to the main thread and tells whether a sync is in
// flight. Made on the main thread, shared by the client and each worker it starts, deleted on
// the main thread; a worker that ends after the client has gone reaches only this.
class SyncRelay : public QObject {
    Q_OBJECT
public:
    std::atomic<bool> busy{false};
Q_SIGNALS:
    void synced(const velmora::phone_requests::SyncResult& result);
};
}  // namespace detail

class LiveRequests : public QObject {
    Q_OBJECT
public:
    // Starts nothing. `host` outlives the object (it is normally its parent too).
    explicit LiveRequests(LiveHost& host, QObject* parent = nullptr);
    ~LiveRequests() override;

    // Whether phone requests are switched on with a songbook to take them from.
    bool enabled() const;
    // Syncs every SYNC_MS from now, the first after 1.5 s, when enabled.
    void startup();
    // Call after the setting changes: enabled, the timer runs and a sync goes at once; otherwise
    // the timer stops and one closing sync tells the service that requests are closed.
    void apply();
    // The program closes: when enabled, stops the timer and sends the closing sync, waiting at
    // most CLOSE_TIMEOUT_S for it on a helper thread (no event loop runs meanwhile).
    void shutdown();
    // One sync when enabled.
    void tick();

    // The last syncs: when one last worked (seconds since the epoch, 0 before the first), the
    // failure text of the last (at most 140 characters, empty after a good one), and whether
    // the service can alert phones (from the last good reply).
    struct State {
        double last_ok = 0.0;
        QString error;
        bool push = false;
    } state;
    // The highest phone-request id received and stored since start.
    qint64 ack = 0;
    // True from the start of a sync until its worker has its answer.
    bool busy() const;
    QTimer* timer() const { return _timer; }

    // The service client of every sync; null: the program's shared one, fetched at each sync.
    std::shared_ptr<const net::ServiceClient> client;

    // ---- the sync, one step at a time (main thread unless said) ----
    // The record to send: the phone keys and "_mark" (regular syncs with something to send),
    // then "slug", "open", "now", "queue", "ack", "notify_at", "accepts".
    json::Json payload_json(bool open_ = true);
    // "now" and "queue": who is on stage and the waiting singers with their waits.
    std::pair<QString, QList<QueueEntry>> rotation_now();
private:
    // Phone links, changed histories and their marks not yet sent.
    PhoneUpdates _phone_updates();
public:
    // After a good sync: what it carried counts as sent.
    void mark_phone_updates(const json::Json& phones, const json::Json& sigs, const json::Json& unlinks);
    // Starts one sync on a worker, or drops a regular payload / retries a closing one in 1.5 s
    // while a sync is in flight.
    void send(json::Json payload);
    // Posts "token" and the payload to "/v1/live/sync" on the calling thread.
    std::pair<int, json::Json> post(const json::Json& payload, double timeout = SYNC_TIMEOUT_S) const;
    // The end of every sync, on the main thread: marks, state, stored requests, ack, next sync.
    void on_synced(const SyncResult& result);

    // The worker's part of a sync, on any thread: post and read the reply. Never throws.
    static SyncResult run_sync(const std::shared_ptr<const net::ServiceClient>& client, json::Json payload,
                               double timeout = SYNC_TIMEOUT_S);
    // The body posted: "token" first, then the payload's entries in order.
    static json::Json wire_body(const net::ServiceClient& client, const json::Json& payload);

    inline static constexpr double SYNC_TIMEOUT_S = 10.0;
    inline static constexpr double CLOSE_TIMEOUT_S = 4.0;
    inline static constexpr int FIRST_SYNC_MS = 1500;
    inline static constexpr int CLOSE_RETRY_MS = 1500;

Q_SIGNALS:
    // Each finished sync, on the main thread; `_on_synced` is connected to it.
    void synced(const velmora::phone_requests::SyncResult& result);

private:
    std::shared_ptr<const net::ServiceClient> _client() const;
    bool _singer_exists(qint64 sid);

    LiveHost& _host;
    QTimer* _timer = nullptr;
    std::shared_ptr<detail::SyncRelay> _relay;
};

}  // namespace velmora::phone_requests

Q_DECLARE_METATYPE(velmora::phone_requests::SyncResult)
