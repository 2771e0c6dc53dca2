// ShowManager: New Night, and bringing the last cleared rotation back from the copy it keeps
// under the state key "prev_night":
//   {"rotation": [ids], "queue": [rows as stored], "current": id or null, "away": [ids],
//    "night_started": text or null}
#include "velmora/show/manager.h"
#include "velmora/show/log.h"

#include "velmora/db/connection.h"
#include "velmora/base/errors.h"
#include "velmora/base/json.h"
#include "velmora/base/log.h"

#include <algorithm>

namespace velmora::show {
namespace {

const QString PREV_NIGHT = QStringLiteral("prev_night");

json::Json id_array(const QList<qint64>& ids) {
    json::Json out = json::Json::array();
    for (qint64 id : ids) out.push_back(id);
    return out;
}

// The integer ids of a member of the copy (none when it is missing).
QList<qint64> ids_of(const json::Json& copy, const char* member) {
    QList<qint64> ids;
    const auto it = copy.find(member);
    if (it == copy.end() || it->is_null()) return ids;
    if (!it->is_array()) throw ValueError(QStringLiteral("the kept rotation is damaged (%1)").arg(member));
    for (const auto& v : *it) {
        if (!v.is_number_integer()) throw ValueError(QStringLiteral("the kept rotation is damaged (%1)").arg(member));
        ids << v.get<qint64>();
    }
    return ids;
}

}  // namespace

void ShowManager::snapshot() {
    const QList<qint64> rot = rotation();
    if (rot.isEmpty()) return;
    QList<qint64> away(_away.begin(), _away.end());
    std::sort(away.begin(), away.end());
    json::Json copy = json::Json::object();
    copy["rotation"] = id_array(rot);
    copy["queue"] = _db.queue_snapshot();
    copy["current"] = _current_singer ? json::Json(*_current_singer) : json::Json();
    copy["away"] = id_array(away);
    copy["night_started"] = _night_started.isEmpty() ? json::Json() : json::from_qstring(_night_started);
    _db.set_state(PREV_NIGHT, QString::fromStdString(json::dumps(copy)));
}

void ShowManager::new_night() {
    _play_changed();
    // The copy and the clearing are one step: tonight is never cleared without its copy.
    _as_one_change([&] {
        try {
            snapshot();
        } catch (...) {
            log::exception(lcShow(), QStringLiteral("couldn't keep a copy of the rotation"));
            throw UserError(NEW_NIGHT_NOT_KEPT);
        }
        _db.clear_tonight();
        set_current(std::nullopt);
        const QString started = velmora::db::now_str();
        _db.set_state(QStringLiteral("night_started"), started);
        _db.set_state(QStringLiteral("last_activity"), started);
        _db.set_state(QStringLiteral("away"), "");
        _night_started = started;
        _away.clear();
        _on_stage.reset();
        _last_finished.reset();
        _playing_item.reset();
    }, [] { return QStringLiteral("New Night was not done"); });
    Q_EMIT changed();
}

bool ShowManager::has_prev_night() const { return !_db.get_state(PREV_NIGHT).value_or(QString()).isEmpty(); }

int ShowManager::restore_prev_night() {
    const QString text = _db.get_state(PREV_NIGHT).value_or(QString());
    if (text.isEmpty()) return 0;
    const json::Json copy = json::loads(text.toStdString());
    if (!copy.is_object()) throw ValueError(QStringLiteral("the kept rotation is not an object"));

    const QList<qint64> cur = rotation();
    const QList<qint64> kept = ids_of(copy, "rotation");
    const QList<qint64> kept_away = ids_of(copy, "away");
    // Singers deleted since New Night do not come back.
    const QSet<qint64> existing = _db.existing_singers(kept);
    QList<qint64> back;
    for (qint64 sid : kept)
        if (!cur.contains(sid) && existing.contains(sid)) back << sid;
    if (back.isEmpty()) return 0;

    json::Json rows = json::Json::array();
    if (const auto queue = copy.find("queue"); queue != copy.end() && !queue->is_null()) {
        if (!queue->is_array()) throw ValueError(QStringLiteral("the kept rotation is damaged (queue)"));
        for (const auto& row : *queue) {
            if (!row.is_object()) throw ValueError(QStringLiteral("the kept rotation is damaged (queue)"));
            const auto sid = row.find("singer_id");
            if (sid != row.end() && sid->is_number_integer() && back.contains(sid->get<qint64>())) rows.push_back(row);
        }
    }
    // The songs, the rotation and the night's marks in one step: a failure leaves nothing to
    // duplicate and nothing half restored.
    _as_one_change([&] {
        _db.restore_tonight(rows, cur + back);
        if (!cur.isEmpty()) return;
        const auto current = copy.find("current");
        const bool arrow_back =
            current != copy.end() && current->is_number_integer() && back.contains(current->get<qint64>());
        set_current(arrow_back ? std::optional<qint64>(current->get<qint64>()) : std::nullopt);
        _away.clear();
        for (qint64 sid : kept_away)
            if (back.contains(sid)) _away.insert(sid);
        save_away();
        const auto started = copy.find("night_started");
        if (started != copy.end() && started->is_string() && !started->get<std::string>().empty()) {
            _db.set_state(QStringLiteral("night_started"), json::to_qstring(*started));
            _night_started = json::to_qstring(*started);
        }
    }, [] { return QStringLiteral("The last rotation was not brought back"); });
    Q_EMIT changed();
    return static_cast<int>(back.size());
}

}  // namespace velmora::show
