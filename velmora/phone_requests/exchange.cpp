// The body of a sync: which page, whether requests are open, who is up and rough waits.
#include "velmora/base/log.h"
#include "velmora/phone_requests/log.h"
#include "velmora/base/text.h"
#include "velmora/config/settings.h"
#include "velmora/db/showdb.h"
#include "velmora/phone_requests/live_requests.h"
#include "velmora/playback/engine.h"
#include "velmora/show/manager.h"

#include <SQLiteCpp/Statement.h>

#include <cmath>

namespace velmora::phone_requests {

// The slug is tested in the form it is sent in, so a setting of blanks alone counts as none and
// keeps requests off.
bool requests_enabled(const config::Settings& settings) {
    using namespace config;
    return settings.get(setting::LiveRequests) && settings.get(setting::SongbookEnabled) &&
           !sync_slug(settings.get(setting::SongbookSlug)).isEmpty();
}

QString sync_slug(const QString& slug_setting) { return text::strip(slug_setting).toLower(); }

// With a duration of 200 and a position of 185.5 this gives 14.5; a position past the end gives 0.
// NaN and infinity are treated like missing values, so they never reach the waits.
double remaining_of(bool loaded, bool playing_item, std::optional<double> duration, std::optional<double> time_pos) {
    if (!loaded || !playing_item) return 0.0;
    const double d = duration && std::isfinite(*duration) ? *duration : 0.0;
    const double p = time_pos && std::isfinite(*time_pos) ? *time_pos : 0.0;
    return std::max(0.0, d - p);
}

json::Json queue_json(const QList<QueueEntry>& queue) {
    json::Json out = json::Json::array();
    for (const QueueEntry& e : queue) {
        json::Json item = json::Json::object();
        item["n"] = e.name.toStdString();
        // Cut toward zero, not rounded: 89.9 goes out as 89.
        item["w"] = static_cast<long long>(std::trunc(e.seconds));
        out.push_back(std::move(item));
    }
    return out;
}

json::Json sync_body(const config::Settings& settings, bool open_, const QString& now, const QList<QueueEntry>& queue,
                     qint64 ack) {
    json::Json body = json::Json::object();
    using namespace config;
    body["slug"] = sync_slug(settings.get(setting::SongbookSlug)).toStdString();
    body["open"] = open_;
    body["now"] = open_ ? now.toStdString() : std::string();
    body["queue"] = open_ ? queue_json(queue) : json::Json::array();
    // on_synced raises this number only after its batch is committed, so the service is told of
    // stored requests only.
    body["ack"] = static_cast<long long>(ack);
    body["notify_at"] = settings.get(setting::LiveNotifyAt);
    body["accepts"] = settings.get(setting::LiveBookOnly) ? "book" : "all";
    return body;
}

// Reads the show, the database and the engine through the host, so it belongs on the main thread.
std::pair<QString, QList<QueueEntry>> LiveRequests::rotation_now() {
    const show::ShowManager& mgr = _host.live_show();
    const db::ShowDB& sdb = _host.live_db();
    const std::optional<qint64> on_stage = mgr.on_stage();
    const QString now = on_stage ? sdb.singer_name(*on_stage) : QString();
    // The changeover the host's own waits use (the one reading of the setting).
    const double changeover = _host.live_settings().get(config::setting::ChangeoverSeconds);
    // Stays 0 without an engine, and the waits are then worked out as if no song were playing.
    double remaining = 0.0;
    if (const playback::PlaybackEngine* e = _host.live_engine())
        remaining = remaining_of(e->loaded(), mgr.playing_item().has_value(), e->duration(), e->time_pos());
    QList<QueueEntry> queue;
    for (const show::Wait& w : mgr.wait_list(remaining, changeover)) queue.append({sdb.singer_name(w.singer_id), w.seconds});
    return {now, queue};
}

// The phone step may fail without stopping the sync: the page, queue and ack still go out, only
// without the phone keys.
json::Json LiveRequests::payload_json(bool open_) {
    QString now;
    QList<QueueEntry> queue;
    // A closing record skips this, as sync_body would discard both values anyway.
    if (open_) std::tie(now, queue) = rotation_now();

    json::Json out = json::Json::object();
    json::Json mark;
    if (open_) {
        try {
            PhoneUpdates u = _phone_updates();
            json::Json unlinks = json::Json::array();
            // Read in the same pass as the links. The limit matches LINKS_PER_SYNC, so a long list
            // is not sent in one record.
            SQLite::Statement st(_host.live_db().con(), "SELECT phone FROM phone_unlinks LIMIT 50");
            while (st.executeStep()) unlinks.push_back(st.getColumn(0).getString());
            // With nothing to report, the three keys and the mark are left out altogether.
            if (!u.links.empty() || !u.histories.empty() || !unlinks.empty()) {
                mark = json::Json::object();
                mark["phones"] = std::move(u.phones);
                mark["sigs"] = std::move(u.sigs);
                // Copied here and moved into the record below; the copy must come first, since the
                // move empties the array.
                mark["unlinks"] = unlinks;
                out["links"] = std::move(u.links);
                out["histories"] = std::move(u.histories);
                out["unlinks"] = std::move(unlinks);
            }
        } catch (...) {
            log::exception(lcLive(), QStringLiteral("phone history"));
            // Drops keys already filled in, so a half-built phone part is never sent. Clearing the
            // mark with it keeps on_synced from marking updates that did not go.
            out = json::Json::object();
            mark = nullptr;
        }
    }
    const json::Json body = sync_body(_host.live_settings(), open_, now, queue, ack);
    // Added after the phone keys, so the body's entries follow them in the record.
    for (auto it = body.begin(); it != body.end(); ++it) out[it.key()] = it.value();
    // Travels inside the payload only as far as send, which takes it out and returns it with the
    // result of this same sync.
    if (!mark.is_null()) out["_mark"] = std::move(mark);
    return out;
}

}  // namespace velmora::phone_requests
