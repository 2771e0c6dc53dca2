// The client of the time-synced lyrics service: only a song's title, artist and length leave
// the computer, as GET queries; the replies' synced lyrics come back as timed lines.

#include "velmora/base/errors.h"
#include "velmora/base/text.h"
#include "velmora/bgm/lyrics.h"
#include "velmora/net/https.h"

#include <QUrl>

#include <cmath>

namespace velmora::bgm_lyrics {

namespace {

// Starting point for the nearest-entry search: an entry must be strictly closer than this, so
// lengths of ordinary songs qualify.
constexpr double NEAREST_START = 1000000000.0;
// How far a found song's length may differ from the wanted one. The search by title and artist
// fields gets the widest margin, the free-text search less, and least when no artist narrows it.
// For a song of length 200, an entry of 206 passes the field search but neither free one.
constexpr double FIELDS_TOLERANCE = 8.0;
constexpr double FREE_TOLERANCE = 3.0;
constexpr double FREE_TOLERANCE_NO_ARTIST = 2.0;

// A member of an object, null when absent.
json::Json member(const json::Json& obj, const char* key) {
    const auto it = obj.find(key);
    return it == obj.end() ? json::Json() : *it;
}

// The LRC text of a reply's "syncedLyrics", which must be text when it is not empty.
QString lyrics_text(const json::Json& v) {
    if (!v.is_string()) throw ValueError(QStringLiteral("syncedLyrics is not text"));
    return json::to_qstring(v);
}

// An entry's "duration": a number or a text that spells one; nothing counts as 0.
double length_of(const json::Json& v) {
    // A missing length becomes 0 instead of an error. Against a wanted length of 200 it is then
    // 200 off, which fails every tolerance.
    if (!json::truthy(v)) return 0.0;
    if (const std::optional<double> d = json::number(v, json::Flags::as_numbers)) return *d;
    throw ValueError(QStringLiteral("duration is not a number: %1").arg(QString::fromStdString(json::dumps(v)).left(40)));
}

// The timed lines of synced lyrics; `unreadable` set when the text gave none.
Lines synced_lines(const json::Json& v, bool* unreadable) {
    Lines lines = parse_lrc(lyrics_text(v));
    // The flag is set here but not cleared, so the caller has to start it at false.
    if (lines.empty() && unreadable) *unreadable = true;
    return lines;
}

QString ask(const char* what, const std::vector<std::pair<QString, QString>>& pairs) {
    return API() + QLatin1String(what) + _query(pairs);
}

}  // namespace

QString API() {
    // Read again for each request; unset and empty both give the default.
    const QString env = qEnvironmentVariable("VELMORA_LYRICS_API");
    return env.isEmpty() ? QString::fromLatin1(DEFAULT_API) : env;
}

QString _query(const std::vector<std::pair<QString, QString>>& pairs) {
    QByteArray out;
    // Blanks become "+", while a real plus is already "%2B" by then, so the two stay apart: "A +
    // B" is sent as "A+%2B+B".
    for (const auto& [key, value] : pairs) {
        if (!out.isEmpty()) out += '&';
        out += QUrl::toPercentEncoding(key).replace("%20", "+");
        out += '=';
        out += QUrl::toPercentEncoding(value).replace("%20", "+");
    }
    return QString::fromLatin1(out);
}

json::Json _get(const QString& url, double timeout) {
    net::Request req;
    req.url = QUrl::fromEncoded(url.toUtf8(), QUrl::StrictMode);
    req.headers = {{"User-Agent", AGENT}, {"Accept", "application/json"}};
    std::unique_ptr<net::Response> resp;
    try {
        resp = net::urlopen(req, timeout);
    } catch (const net::HttpError& e) {
        // A 404 means the service has no such song. The null it becomes is neither truthy nor an
        // array, so _online moves on to its next query; other statuses end the lookup.
        if (e.status() == 404) return nullptr;
        throw;
    }
    QByteArray body;
    for (;;) {
        // Asks for one byte past what the limit still allows. A reply of exactly MAX_REPLY_BYTES
        // therefore ends with an empty read, and one byte more shows that it is too large.
        const QByteArray chunk = resp->read(MAX_REPLY_BYTES + 1 - body.size());
        if (chunk.isEmpty()) break;
        body += chunk;
        if (body.size() > MAX_REPLY_BYTES) {
            resp->close();
            throw ValueError(QStringLiteral("The lyrics reply is larger than %1 bytes").arg(MAX_REPLY_BYTES));
        }
    }
    resp->close();
    // Bytes that are not UTF-8 become U+FFFD before the JSON is read.
    return json::loads(QString::fromUtf8(body).toUtf8());
}

Lines _closest(const json::Json& res, double dur, double tol, bool* unreadable) {
    if (!res.is_array()) return {};
    const json::Json* best = nullptr;
    double best_off = NEAREST_START;
    for (const json::Json& e : res) {
        if (!e.is_object()) throw ValueError(QStringLiteral("A search result is not an object"));
        if (!json::truthy(member(e, "syncedLyrics")) || json::truthy(member(e, "instrumental"))) continue;
        // Without a wanted length every entry is 0 off, and the strict comparison below keeps the
        // first usable one. Entry lengths are then not read at all, so a malformed one can't
        // throw.
        const double off = dur > 0 ? std::abs(length_of(member(e, "duration")) - dur) : 0.0;
        if (off < best_off) {
            best_off = off;
            best = &e;
        }
    }
    if (best == nullptr) return {};
    // With 200 wanted and entries of 195 and 203, the second wins at 3 off; that passes tolerances
    // 8 and 3 but not 2.
    if (dur <= 0 || best_off <= tol) return synced_lines(member(*best, "syncedLyrics"), unreadable);
    return {};
}

// Tries the strictest query first: exact match, then search by fields, then free text. An
// exception from one query skips the rest.
Lines _online(const QString& title, const QString& artist, double dur, bool* unreadable) {
    const QString name = clean_title(title);
    const QString who = text::strip(artist);
    if (name.isEmpty()) return {};
    if (!who.isEmpty()) {
        std::vector<std::pair<QString, QString>> exact{{QStringLiteral("track_name"), name},
                                                       {QStringLiteral("artist_name"), who}};
        if (dur > 0) exact.emplace_back(QStringLiteral("duration"), QString::number(text::round_half_even_int(dur)));
        const json::Json got = _get(ask("/get?", exact));
        if (json::truthy(got)) {
            if (!got.is_object()) throw ValueError(QStringLiteral("The exact-match reply is not an object"));
            const json::Json synced = member(got, "syncedLyrics");
            // An exact match with synced text settles the lookup without a length check, even when
            // no line of it could be parsed.
            if (json::truthy(synced)) return synced_lines(synced, unreadable);
        }
        const json::Json found =
            _get(ask("/search?", {{QStringLiteral("track_name"), name}, {QStringLiteral("artist_name"), who}}));
        Lines lines = _closest(found, dur, FIELDS_TOLERANCE, unreadable);
        if (!lines.empty()) return lines;
    }
    // Free text matches loosely and only the length can confirm a result, so without one this
    // query is not sent.
    if (dur <= 0) return {};
    const QString q = text::strip(who + QLatin1Char(' ') + name);
    const json::Json found = _get(ask("/search?", {{QStringLiteral("q"), q}}));
    return _closest(found, dur, who.isEmpty() ? FREE_TOLERANCE_NO_ARTIST : FREE_TOLERANCE, unreadable);
}

}  // namespace velmora::bgm_lyrics
