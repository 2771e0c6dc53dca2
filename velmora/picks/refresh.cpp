// refresh, upload and fingerprint: the picks built on a connection of their own and sent to the
// maker's service when they changed, every 12 hours, or when the caller insists.

#include "velmora/picks/picks.h"

#include <atomic>

#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/base/text.h"
#include "velmora/base/threads.h"
#include "velmora/config/settings.h"
#include "velmora/db/connection.h"

#include <QCryptographicHash>
#include <QDateTime>

#include <algorithm>

namespace velmora::picks {

VELMORA_LOGGER(lcPicks, "velmora.picks")

namespace {

const QString PICKS_PATH = QStringLiteral("/v1/songbook/picks");
constexpr double RESEND_AFTER_S = 43200.0;  // unchanged picks go again after 12 hours

// A copy with every object's keys in code-point order (UTF-8 byte order is the same order).
json::Json sorted_copy(const json::Json& v) {
    if (v.is_array()) {
        json::Json out = json::Json::array();
        for (const auto& e : v) out.push_back(sorted_copy(e));
        return out;
    }
    if (!v.is_object()) return v;
    std::vector<std::string> keys;
    for (auto it = v.begin(); it != v.end(); ++it) keys.push_back(it.key());
    std::sort(keys.begin(), keys.end());
    json::Json out = json::Json::object();
    for (const auto& k : keys) out[k] = sorted_copy(v.at(k));
    return out;
}

// A reply value as the log line shows it.
QString shown(const json::Json& v) {
    if (v.is_string()) return json::to_qstring(v);
    if (v.is_number_float()) return QString::fromStdString(json::float_repr(v.get<double>()));
    return QString::fromStdString(json::dumps(v));
}

double now_s() { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }

}  // namespace

QString fingerprint(const json::Json& picks) {
    const std::string doc = json::dumps(sorted_copy(picks));
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArrayView(doc.data(), qsizetype(doc.size())), QCryptographicHash::Sha256).toHex());
}

std::pair<bool, QString> upload(const net::ServiceClient& client, const QString& slug, const json::Json& picks) {
    json::Json body = json::Json::object();
    body["token"] = client.token.toStdString();
    body["mid"] = client.mid.toStdString();
    body["slug"] = slug.toStdString();
    body["picks"] = picks;
    const net::PostResult r = client.post(PICKS_PATH, body, 30.0);
    if (!r.reply.is_object()) throw ValueError(QStringLiteral("The picks reply is not a JSON object"));
    if (r.status == 200 && r.reply.contains("ok") && json::truthy(r.reply["ok"])) {
        const QString seeds = r.reply.contains("seeds") ? shown(r.reply["seeds"]) : QStringLiteral("0");
        return {true, seeds + QStringLiteral(" songs with picks")};
    }
    if (r.reply.contains("message") && json::truthy(r.reply["message"])) return {false, shown(r.reply["message"])};
    return {false, QStringLiteral("error ") + QString::number(r.status)};
}

namespace {

// Sends the picks built for the page `slug` when they are due, and remembers the send.
void send_when_due(config::Settings& settings, const QString& slug, const json::Json& picks,
                   std::shared_ptr<const net::ServiceClient> client, bool force) {
    const QString fp = fingerprint(picks);
    using namespace config;
    if (!force && settings.get(setting::SongbookPicksHash) == fp &&
        now_s() - settings.get(setting::SongbookPicksAt) < RESEND_AFTER_S)
        return;

    if (!client) client = net::ServiceClient::shared();
    if (client->token.isEmpty()) return;
    const auto [ok, message] = upload(*client, slug, picks);
    log::info(lcPicks(), QStringLiteral("songbook picks: %1 %2").arg(ok ? QStringLiteral("sent") : QStringLiteral("not sent"), message));
    if (!ok) return;
    settings.set(setting::SongbookPicksHash, fp);
    settings.set(setting::SongbookPicksAt, now_s());
    try {
        settings.save();
    } catch (...) {
        log::exception(lcPicks(), QStringLiteral("saving picks state"), std::current_exception());
    }
}

}  // namespace

void refresh(config::Settings& settings, const SongList& songs, std::shared_ptr<const net::ServiceClient> client,
             bool force) {
    try {
        if (!settings.get(config::setting::SongbookPicks)) return;
        const QString slug = text::strip(settings.get(config::setting::SongbookSlug)).toLower();
        if (slug.isEmpty() || songs.empty()) return;

        json::Json picks;
        {
            // Closed before the send, also when the build fails.
            const std::unique_ptr<SQLite::Database> con = db::connect();
            picks = build(*con, songs);
        }
        send_when_due(settings, slug, picks, std::move(client), force);
        // The whole book of this list, made after the send, so that the next build finds it.
        kept_book(songs);
    } catch (...) {
        log::exception(lcPicks(), QStringLiteral("songbook picks failed"), std::current_exception());
    }
}

namespace {

std::atomic<int> running_in_background{0};

}  // namespace

int background_runs() { return running_in_background.load(); }

void refresh_in_background(config::Settings& settings, SongList songs, bool force) {
    ++running_in_background;
    try {
        threads::start_thread(QStringLiteral("SongbookPicks"), [&settings, songs = std::move(songs), force] {
            struct Done {
                ~Done() { --running_in_background; }
            } done;
            refresh(settings, songs, nullptr, force);
        }).detach();
    } catch (...) {
        --running_in_background;
        throw;
    }
}

}  // namespace velmora::picks
