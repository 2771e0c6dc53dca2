// Phone links, unlinked phones and song histories: gathered for a sync, marked as sent after a
// good one, so that each goes once and a history again only when it changed.
#include "velmora/db/showdb.h"
#include "velmora/db/sql.h"
#include "velmora/phone_requests/live_requests.h"
#include "velmora/requests/tables.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <vector>

namespace velmora::phone_requests {

namespace {

// The songs of a history as sent: [artist, title, times], most sung first (the more recently
// sung first among equals), at most HISTORY_SONGS.
json::Json history_songs(QList<db::HistorySong> songs) {
    std::stable_sort(songs.begin(), songs.end(),
                     [](const db::HistorySong& a, const db::HistorySong& b) { return a.times > b.times; });
    json::Json out = json::Json::array();
    for (const db::HistorySong& s : songs) {
        if (std::ssize(out) >= HISTORY_SONGS) break;
        out.push_back(json::Json::array({s.artist.toStdString(), s.title.toStdString(), s.times}));
    }
    return out;
}

}  // namespace

QString history_signature(qint64 rows, const std::optional<QString>& latest, const QString& name) {
    return QString::number(rows) + u'|' + (latest ? *latest : QStringLiteral("None")) + u'|' + name;
}

PhoneUpdates LiveRequests::_phone_updates() {
    db::ShowDB& sdb = _host.live_db();
    SQLite::Database& con = sdb.con();
    requests::ensure_table(con);
    return db::guarded([&] {
        PhoneUpdates u;
        SQLite::Statement links(con, "SELECT phone, singer_id FROM phone_links WHERE pushed=0 LIMIT 50");
        while (links.executeStep()) {
            const std::string phone = links.getColumn(0).getString();
            const qint64 sid = links.getColumn(1).getInt64();
            u.links.push_back(json::Json{{"phone", phone}, {"sid", std::to_string(sid)}});
            u.phones.push_back(json::Json::array({phone, sid}));
        }

        std::vector<qint64> singers;
        SQLite::Statement linked(con, "SELECT DISTINCT singer_id FROM phone_links");
        while (linked.executeStep()) singers.push_back(linked.getColumn(0).getInt64());

        SQLite::Statement count(con, "SELECT COUNT(*), MAX(sung_at) FROM history WHERE singer_id=?");
        SQLite::Statement sent(con, "SELECT sig FROM phone_history_sent WHERE singer_id=?");
        // The display name as ShowDB.singer_name gives it, with the statement prepared once:
        // every linked singer is looked at on every sync.
        SQLite::Statement named(con, "SELECT name FROM singers WHERE id=?");
        for (const qint64 sid : singers) {
            count.reset();
            count.bind(1, static_cast<int64_t>(sid));
            qint64 rows = 0;
            std::optional<QString> latest;
            if (count.executeStep()) {
                rows = count.getColumn(0).getInt64();
                latest = db::opt_text(count.getColumn(1));
            }
            named.reset();
            named.bind(1, static_cast<int64_t>(sid));
            const QString name = named.executeStep() ? db::text(named.getColumn(0)) : QStringLiteral("?");
            const QString sig = history_signature(rows, latest, name);

            sent.reset();
            sent.bind(1, static_cast<int64_t>(sid));
            if (sent.executeStep() && db::text(sent.getColumn(0)) == sig) continue;

            u.histories.push_back(json::Json{{"sid", std::to_string(sid)},
                                             {"name", name.toStdString()},
                                             {"songs", history_songs(sdb.history(sid))}});
            u.sigs.push_back(json::Json::array({sid, sig.toStdString()}));
            if (std::ssize(u.histories) >= HISTORIES_PER_SYNC) break;
        }
        return u;
    });
}

void LiveRequests::mark_phone_updates(const json::Json& phones, const json::Json& sigs, const json::Json& unlinks) {
    SQLite::Database& con = _host.live_db().con();
    // Each statement stands on its own: what was marked before a failure stays marked, the rest
    // goes again with a later sync.
    if (unlinks.is_array())
        for (const json::Json& p : unlinks) db::exec(con, "DELETE FROM phone_unlinks WHERE phone=?", json::to_qstring(p));
    // A link counts as sent only as it went: a phone moved to another singer while the sync was
    // in flight keeps its new link unsent.
    if (phones.is_array())
        for (const json::Json& link : phones)
            db::exec(con, "UPDATE phone_links SET pushed=1 WHERE phone=? AND singer_id=?", json::to_qstring(link.at(0)),
                     link.at(1).get<qint64>());
    if (sigs.is_array())
        for (const json::Json& pair : sigs)
            db::exec(con, "INSERT OR REPLACE INTO phone_history_sent(singer_id, sig) VALUES (?,?)",
                     pair.at(0).get<qint64>(), json::to_qstring(pair.at(1)));
}

}  // namespace velmora::phone_requests
