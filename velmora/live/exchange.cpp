// The body of a sync: which page, whether requests are open, who is up and rough waits.
#include "velmora/base/text.h"
#include "velmora/config/settings.h"
#include "velmora/live/live_requests.h"

#include <cmath>

namespace velmora::live {

namespace {

// A setting counts as set when it is true, a non-zero number or a non-empty text.
bool setting_set(const json::Json& v) {
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number()) return v.get<double>() != 0.0;
    // Only emptiness counts for a text, so "0" and "false" are both set.
    if (v.is_string()) return !v.get<std::string>().empty();
    return false;
}

// A number read from a setting that may be a number or a decimal text.
std::optional<double> setting_number(const json::Json& v) {
    if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
    if (v.is_number()) return v.get<double>();
    if (v.is_string()) {
        bool ok = false;
        const double d = text::strip(QString::fromStdString(v.get<std::string>())).toDouble(&ok);
        if (ok && std::isfinite(d)) return d;
    }
    return std::nullopt;
}

}  // namespace

// All three settings are needed; a slug of blanks alone strips to empty and keeps requests off.
bool requests_enabled(const config::Settings& settings) {
    return setting_set(settings.get("live_requests", false)) && setting_set(settings.get("songbook_enabled", false)) &&
           !sync_slug(settings.get("songbook_slug", "")).isEmpty();
}

QString sync_slug(const json::Json& slug_setting) {
    return text::strip(json::to_qstring(slug_setting)).toLower();
}

int notify_at_of(const json::Json& setting) {
    if (!setting_set(setting)) return DEFAULT_NOTIFY_AT;
    const auto n = setting_number(setting);
    // A large number such as 1e12 takes the default here, before the cast to int could overflow.
    if (!n || std::fabs(*n) > 1e9) return DEFAULT_NOTIFY_AT;
    const int whole = static_cast<int>(std::trunc(*n));
    // Fractions are cut toward zero: 2.9 gives 2, while 0.5 gives 0 and so the default. The text
    // "0" passes setting_set and ends up here too. Negative numbers are kept.
    return whole == 0 ? DEFAULT_NOTIFY_AT : whole;
}

double changeover_of(const json::Json& setting) {
    if (!setting_set(setting)) return DEFAULT_CHANGEOVER;
    const auto n = setting_number(setting);
    // The zero test is for texts such as "0", which setting_set counts as set.
    return (!n || *n == 0.0) ? DEFAULT_CHANGEOVER : *n;
}

double remaining_of(bool loaded, bool playing_item, std::optional<double> duration, std::optional<double> time_pos) {
    if (!loaded || !playing_item) return 0.0;
    // An unknown duration gives 0 left; an unknown position counts as the start, so the full
    // duration is left. With 200 and 45.5 the result is 154.5, and a position past the end gives
    // 0.
    const double d = duration && std::isfinite(*duration) ? *duration : 0.0;
    const double p = time_pos && std::isfinite(*time_pos) ? *time_pos : 0.0;
    return std::max(0.0, d - p);
}

json::Json queue_json(const QList<QueueEntry>& queue) {
    json::Json out = json::Json::array();
    for (const QueueEntry& e : queue) {
        json::Json item = json::Json::object();
        item["n"] = e.name.toStdString();
        item["w"] = static_cast<long long>(std::trunc(e.seconds));
        out.push_back(std::move(item));
    }
    return out;
}

json::Json sync_body(const config::Settings& settings, bool open_, const QString& now, const QList<QueueEntry>& queue,
                     qint64 ack) {
    json::Json body = json::Json::object();
    body["slug"] = sync_slug(settings.get("songbook_slug", "")).toStdString();
    body["open"] = open_;
    // While closed, the name and the queue go out empty, but every key is still present.
    body["now"] = open_ ? now.toStdString() : std::string();
    body["queue"] = open_ ? queue_json(queue) : json::Json::array();
    body["ack"] = static_cast<long long>(ack);
    body["notify_at"] = notify_at_of(settings.get("live_notify_at", DEFAULT_NOTIFY_AT));
    body["accepts"] = setting_set(settings.get("live_book_only", false)) ? "book" : "all";
    return body;
}

}  // namespace velmora::live
