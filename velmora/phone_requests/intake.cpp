// Reading the phone requests that a sync's reply carries.
#include "velmora/base/log.h"
#include "velmora/phone_requests/log.h"
#include "velmora/base/text.h"
#include "velmora/db/showdb.h"
#include "velmora/db/sql.h"
#include "velmora/db/value_caps.h"
#include "velmora/phone_requests/live_requests.h"
#include "velmora/requests/keys.h"
#include "velmora/requests/tables.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora::phone_requests {

namespace {

constexpr int NAME_CUT = 40;
constexpr int PHONE_CUT = 40;
constexpr int NOTE_CUT = 140;
constexpr int ERROR_CUT = 140;

double now_seconds() { return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }

const json::Json& field(const json::Json& entry, const char* key) {
    static const json::Json none;
    if (!entry.is_object()) return none;
    const auto it = entry.find(key);
    return it == entry.end() ? none : *it;
}

// A whole number from a number or a text of digits; nullopt otherwise.
std::optional<long long> whole_number(const json::Json& v) {
    if (v.is_number_integer()) return v.get<long long>();
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (!std::isfinite(d) || std::fabs(d) > 9e15) return std::nullopt;
        return static_cast<long long>(std::trunc(d));
    }
    if (v.is_string()) {
        const QString s = QString::fromStdString(v.get<std::string>());
        if (s.isEmpty()) return std::nullopt;
        for (const QChar c : s)
            if (c < u'0' || c > u'9') return std::nullopt;
        bool ok = false;
        const long long n = s.toLongLong(&ok);
        if (ok) return n;
    }
    return std::nullopt;
}

// A singer id: a whole number above 0, or a text made only of digits naming one.
std::optional<qint64> singer_id(const json::Json& v) {
    if (!json::truthy(v)) return std::nullopt;
    if (!v.is_number_integer() && !v.is_string()) return std::nullopt;  // 17.5 is no id
    const auto n = whole_number(v);
    if (!n || *n <= 0) return std::nullopt;
    return *n;
}

}  // namespace

QString reply_text(const json::Json& value) {
    if (!json::truthy(value)) return QString();
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (value.is_number_integer()) return QString::number(value.get<long long>());
    if (value.is_number_unsigned()) return QString::number(value.get<unsigned long long>());
    if (value.is_number_float()) return QString::fromStdString(json::float_repr(value.get<double>()));
    return QString();
}

QString collapse_space(const QString& s) { return text::split_ws(s).join(u' '); }

QString cut_code_points(const QString& s, int n) {
    int units = 0;
    for (int points = 0; points < n && units < s.size(); ++points) {
        const bool pair = s.at(units).isHighSurrogate() && units + 1 < s.size() && s.at(units + 1).isLowSurrogate();
        units += pair ? 2 : 1;
    }
    return s.left(units);
}

IncomingRequest read_request(const json::Json& entry, double now) {
    IncomingRequest r;
    if (const auto id = whole_number(field(entry, "id")); id && json::truthy(field(entry, "id"))) r.id = *id;

    const QString name = cut_code_points(collapse_space(reply_text(field(entry, "name"))), NAME_CUT);
    const QString artist = db::hold_field(collapse_space(reply_text(field(entry, "artist"))));
    const QString title = db::hold_field(collapse_space(reply_text(field(entry, "title"))));
    if (title.isEmpty()) return r;
    r.store = true;

    qint64 at = static_cast<qint64>(std::trunc(now));
    const json::Json& at_field = field(entry, "at");
    if (json::truthy(at_field)) {
        // A time beyond the dates that can be shown counts as unreadable: the arrival time stands.
        if (const auto n = whole_number(at_field); n && *n > 0 && *n < 253402300799LL) at = *n;
    }
    r.ts = QDateTime::fromSecsSinceEpoch(at).toString(QStringLiteral("MM/dd/yyyy HH:mm:ss"));

    r.query = artist.isEmpty() ? title : artist + QStringLiteral(" - ") + title;
    r.raw = QStringLiteral("\U0001F4F1 ") + name + QStringLiteral(" - ") + title;
    if (!artist.isEmpty()) r.raw += QStringLiteral(" - ") + artist;
    if (!json::truthy(field(entry, "in_book"))) r.raw += QStringLiteral("  (not in songbook)");

    r.phone = cut_code_points(reply_text(field(entry, "phone")), PHONE_CUT);
    r.sid = singer_id(field(entry, "sid"));
    r.note = cut_code_points(reply_text(field(entry, "note")), NOTE_CUT);
    r.name = name;

    // A key change typed into the song or the name belongs in the note; a failure keeps the
    // texts as far as they were worked out.
    try {
        std::tie(r.query, r.note) = requests::move_key_to_note(r.query, r.note);
    } catch (...) {
        // Kept as worked out so far, as said above.
    }
    try {
        std::tie(r.name, r.note) = requests::key_out_of_name(r.name, r.note);
    } catch (...) {
        // Kept as worked out so far, as said above.
    }
    return r;
}

QString intake_status(int count, const json::Json& last) {
    const json::Json& name = field(last, "name");
    const json::Json& title = field(last, "title");
    QString who = json::truthy(name) ? reply_text(name) : QStringLiteral("?");
    QString song = title.is_string() ? QString::fromStdString(title.get<std::string>()) : reply_text(title);
    return QStringLiteral("\U0001F4F1 ") + QString::number(count) + QStringLiteral(" phone request") +
           (count > 1 ? QStringLiteral("s") : QString()) + QStringLiteral(": ") + who + QStringLiteral(" - ") + song;
}

void LiveRequests::on_synced(const SyncResult& result) {
    // The marks came with this sync's result: a later sync started meanwhile has its own.
    if (result.err.isEmpty() && result.marks.is_object()) {
        try {
            const json::Json none;
            mark_phone_updates(result.marks.value("phones", none), result.marks.value("sigs", none),
                                result.marks.value("unlinks", none));
        } catch (...) {
            log::exception(lcLive(), QStringLiteral("phone history mark"));
        }
    }
    if (!result.err.isEmpty()) {
        const QString cut = cut_code_points(result.err, ERROR_CUT);
        if (cut != state.error) log::warning(lcLive(), QStringLiteral("phone requests: ") + log::plain(result.err));
        state.error = cut;
        return;
    }
    state.last_ok = now_seconds();
    state.error.clear();
    state.push = result.push;
    if (result.requests.empty()) return;

    SQLite::Database& con = _host.live_db().con();
    requests::ensure_table(con);
    qint64 new_ack = ack;
    int added = 0;
    {
        db::Transaction batch(con);
        for (const json::Json& entry : result.requests) {
            const double now = now_seconds();
            const IncomingRequest r = read_request(entry, now);
            new_ack = std::max(new_ack, r.id);
            if (!r.store) continue;
            added += db::exec(con,
                              "INSERT OR IGNORE INTO form_requests(ts, raw, name, query, note, got_at, phone, phone_sid) "
                              "VALUES (?,?,?,?,?,?,?,?)",
                              r.ts, r.raw, r.name, r.query, r.note, now, r.phone, r.sid);
            // A link to a singer who is not saved would pass to whoever gets that id next.
            if (!r.phone.isEmpty() && r.sid && _singer_exists(*r.sid))
                db::exec(con, "INSERT OR IGNORE INTO phone_links(phone, singer_id, linked_at, pushed) VALUES (?,?,?,1)",
                         r.phone, *r.sid, now);
        }
        batch.commit();
    }
    // Acknowledged only once stored: after a failed batch the service sends it again.
    const bool acked_more = new_ack > ack;
    ack = new_ack;

    if (added > 0) {
        _host.live_status(intake_status(added, result.requests.back()));
        _host.live_update_badge();
        _host.live_refresh_inbox();
    }
    // More may be waiting only when this reply brought something new; a service that keeps
    // sending back what is stored waits for the timer.
    if (added > 0 || acked_more) tick();
}

bool LiveRequests::_singer_exists(qint64 sid) {
    return db::guarded([&] {
        SQLite::Statement st(_host.live_db().con(), "SELECT 1 FROM singers WHERE id=?");
        st.bind(1, static_cast<int64_t>(sid));
        return st.executeStep();
    });
}

}  // namespace velmora::phone_requests
