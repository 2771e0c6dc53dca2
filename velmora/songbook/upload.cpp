/*
 * Uploads the song list in one blocking POST and turns the answer into a result for the host.
 * publish checks and tidies the settings, then passes the details and songs to _upload, which
 * encodes them and returns a status with a JSON record. Local failures use the same record shape
 * as the service's replies, with status 0, so publish chooses its sentence in one place.
 */
#include "velmora/base/errors.h"
#include "velmora/songbook/log.h"
#include "velmora/base/fold.h"
#include "velmora/base/log.h"
#include "velmora/base/text.h"
#include "velmora/base/version.h"
#include "velmora/net/https.h"
#include "velmora/songbook/common.h"
#include "velmora/songbook/songbook.h"

#include <cmath>

namespace velmora::songbook {

namespace {

constexpr qint64 MAX_REPLY_BYTES = 65536;
constexpr double UPLOAD_TIMEOUT = 120.0;
const QString UNREACHABLE = QStringLiteral("Couldn't reach the Velmora server. Check the internet connection.");

// Uses the key the service uses for its own sentences, so publish shows both through the same
// branch.
json::Json message_record(const QString& text) { return json::Json{{"message", text.toStdString()}}; }

// One read may bring less than was asked for, so reading goes on until an empty piece or the
// limit. With a limit of 65536, a first piece of 40000 bytes leaves 25536 to ask for.
QByteArray read_upto(net::Response& resp, qint64 max) {
    QByteArray out;
    while (out.size() < max) {
        QByteArray piece = resp.read(max - out.size());
        if (piece.isEmpty()) break;
        out += piece;
    }
    return out;
}

// An empty reply becomes an empty record instead of a parse error: status 500 without a body ends
// in publish's "error 500" sentence.
json::Json decode(const QByteArray& data) { return data.isEmpty() ? json::Json::object() : json::loads(data); }

}  // namespace

bool reply_set(const json::Json& reply, const char* key) {
    // A reply such as a list throws here; the exception passes through publish and becomes a
    // failed result in publish_work.
    if (!reply.is_object()) throw ValueError(QStringLiteral("The service's reply is not a JSON object"));
    auto it = reply.find(key);
    return it != reply.end() && json::truthy(*it);
}

QByteArray upload_body(const SongList& songs) {
    json::Json list = json::Json::array();
    // A song without an artist keeps an empty first item, so each entry has exactly two: ("", "B")
    // becomes ["", "B"].
    for (const Song& s : songs) list.push_back(json::Json::array({s.first.toStdString(), s.second.toStdString()}));
    const std::string text = json::dumps(list, json::TIGHT_UTF8);
    return QByteArray(text.data(), qsizetype(text.size()));
}

// A header value cannot carry arbitrary text, line breaks above all; this alphabet leaves only
// letters, digits, "-" and "_". An empty record, {}, becomes "e30", without the closing "=".
QByteArray meta_header(const json::Json& details) {
    const std::string text = json::dumps(details);
    return QByteArray(text.data(), qsizetype(text.size()))
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

net::PostResult _upload(const net::ServiceClient& client, const json::Json& details, const SongList& songs) {
    const QString address = client.server + QStringLiteral("/v1/songbook");
    if (!address.startsWith(QLatin1String("https://")))
        return {0, message_record(QStringLiteral("The service address must start with https://, so nothing was sent."))};

    net::Request req;
    req.url = QUrl(address);
    req.method = "POST";
    req.body = upload_body(songs);
    req.headers = {{"content-type", "application/json"},
                   {"x-vlm-meta", meta_header(details)},
                   {"user-agent", QByteArray("VelmoraHost/") + APP_VERSION}};
    try {
        std::unique_ptr<net::Response> resp = net::urlopen(req, UPLOAD_TIMEOUT);
        const QByteArray data = read_upto(*resp, MAX_REPLY_BYTES);
        const int status = resp->status();
        resp->close();
        try {
            return {status, decode(data)};
        } catch (const std::exception&) {
            // The parser's message quotes the reply: keep it out of the log.
            throw net::NetError(QStringLiteral("the reply (status %1) is not valid JSON").arg(status));
        }
    } catch (const net::HttpError& e) {
        // An error reply may carry the service's own sentence, so its body is decoded first. A 503
        // with an HTML page fails to parse and gives "Server error 503".
        try {
            return {e.status(), decode(e.body().left(MAX_REPLY_BYTES))};
        } catch (const std::exception&) {
            return {e.status(), message_record(QStringLiteral("Server error %1").arg(e.status()))};
        }
    } catch (const std::exception& e) {
        // The technical text goes to the log; the host sees only the fixed sentence.
        log::info(lcSongbook(), QStringLiteral("songbook upload failed: %1").arg(log::plain(QString::fromUtf8(e.what()))));
        return {0, message_record(UNREACHABLE)};
    }
}

PublishResult publish(const json::Json& settings, const std::optional<SongList>& songs,
                      std::shared_ptr<const net::ServiceClient> client) {
    using namespace config;
    // Trimmed before the cut, so outer blanks use up none of the 60 places; counting code points
    // keeps an emoji from being split in half.
    const QString title = detail::left_code_points(text::strip(read_in(settings, setting::SongbookTitle)), 60);
    const QString slug = text::lower(text::strip(read_in(settings, setting::SongbookSlug)));
    const QString form_url = clean_form_url(read_in(settings, setting::SongbookFormUrl));

    if (title.isEmpty()) return {false, QStringLiteral("Give your songbook a name first."), QString()};
    QString problem = slug_problem(slug);
    if (problem.isEmpty()) problem = form_problem(form_url);
    if (!problem.isEmpty()) return {false, problem, QString()};

    // Declared out here because `list` may refer to it until the end. An empty list passed in is
    // refused below, not replaced by a fresh collection.
    SongList collected;
    if (!songs) collected = collect_songs();
    const SongList& list = songs ? *songs : collected;
    if (list.empty()) return {false, QStringLiteral("Your library is empty, so there's nothing to share yet."), QString()};

    if (!client) client = net::ServiceClient::shared();
    json::Json details = json::Json::object();
    details["token"] = client->token.toStdString();
    details["mid"] = client->mid.toStdString();
    details["slug"] = slug.toStdString();
    details["title"] = title.toStdString();
    details["form_url"] = form_url.toStdString();
    details["count"] = std::int64_t(list.size());
    details["theme"] = theme_of(settings).toStdString();

    const net::PostResult r = _upload(*client, details, list);
    // Both are needed: a 200 whose "ok" is false or missing falls through to the failure
    // sentences.
    if (r.status == 200 && reply_set(r.reply, "ok")) {
        long long count = static_cast<long long>(list.size());
        auto it = r.reply.find("count");
        if (it != r.reply.end() && it->is_number()) {
            const double n = it->get<double>();
            // The service's count replaces the local one when it is a usable number. Integers are
            // read directly to avoid rounding through double; a fraction is cut, so 12.7 gives 12.
            if (std::isfinite(n)) count = it->is_number_float() ? static_cast<long long>(n) : it->get<long long>();
        }
        QString url = reply_set(r.reply, "url") && r.reply["url"].is_string() ? json::to_qstring(r.reply["url"])
                                                                                : PAGE_BASE + slug;
        return {true, QStringLiteral("Songbook updated: %1 songs.").arg(text::group_thousands(count)), url};
    }
    // The service's sentence, or the one _upload made for status 0, comes before the bare error
    // number.
    if (reply_set(r.reply, "message") && r.reply["message"].is_string())
        return {false, json::to_qstring(r.reply["message"]), QString()};
    return {false, QStringLiteral("Couldn't update the songbook (error %1).").arg(r.status), QString()};
}

}  // namespace velmora::songbook
