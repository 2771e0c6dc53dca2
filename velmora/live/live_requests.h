#pragma once
// Phone requests: singers send requests from the online songbook on their phones, the program
// syncs with the maker's service and the requests wait in the Requests Inbox.
//
// Built so far: whether phone requests are on, the sync's state, and the pure pieces of the
// exchange (the body sent: who is up and the rough waits, the host's choices) and of the intake
// (how one received request becomes a stored row). The periodic sync itself is not wired yet, so
// `startup` and `shutdown` still do nothing.

#include "velmora/base/json.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>
#include <utility>

namespace velmora::config { class Settings; }

namespace velmora::live {

// Interval of the sync timer, in milliseconds.
inline constexpr int SYNC_MS = 5000;
// The changeover between two singers when the setting gives none.
inline constexpr double DEFAULT_CHANGEOVER = 75.0;
// The distance (singers ahead) at which a singer who turned alerts on gets one, by default.
inline constexpr int DEFAULT_NOTIFY_AT = 2;

// ---- the exchange: what is sent ----

// Whether phone requests are on: `live_requests`, `songbook_enabled` and a non-blank
// `songbook_slug` all set.
bool requests_enabled(const config::Settings& settings);
// The songbook page's name as sent: trimmed, lower case.
QString sync_slug(const json::Json& slug_setting);
// `live_notify_at` as a whole number; absent, 0, empty or unreadable give DEFAULT_NOTIFY_AT.
int notify_at_of(const json::Json& setting);
// `changeover_seconds` in seconds; absent, 0, empty or unreadable give DEFAULT_CHANGEOVER.
double changeover_of(const json::Json& setting);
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

// A reply value that counts as set: true, a non-zero number, a non-empty text, array or object.
bool reply_value_set(const json::Json& value);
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

class LiveRequests : public QObject {
    Q_OBJECT
public:
    // `settings` may be null (then phone requests count as off).
    explicit LiveRequests(QObject* parent = nullptr, const config::Settings* settings = nullptr);
    // Whether phone requests are switched on with a songbook to take them from.
    bool enabled() const;

    // The last sync: when it last worked (seconds since the epoch, 0 before the first) and the
    // text of its problem when it failed (empty after a good one).
    struct State {
        double last_ok = 0.0;
        QString error;
        bool push = false;
    } state;
    // The highest phone-request id received since start.
    qint64 ack = 0;

    // Starts the periodic sync when phone requests are on; the sync is not wired yet.
    void startup();
    // Stops the sync and sends the closing one when phone requests are on; not wired yet.
    void shutdown();

private:
    const config::Settings* _settings = nullptr;
};

}  // namespace velmora::live
