// ShowManager: the rotation order and the turns. Turns never reorder the list: whose turn comes
// next is read off the stored order after the arrow's singer; making someone next or skipping
// moves only the arrow. The list changes when singers join or leave, or when the host moves one.
#include "velmora/show/manager.h"

#include "velmora/db/names.h"

namespace velmora::show {

std::optional<qint64> ShowManager::add_singer(const QString& name) {
    const QString cleaned = db::clean_name(name);
    if (cleaned.isEmpty()) return std::nullopt;
    // Finding or creating the singer and giving them a place are one change. A singer already in
    // the rotation keeps their place, and their id is returned all the same.
    const qint64 sid = _as_one_change([&] {
        const qint64 id = _db.find_or_create_singer(cleaned);
        QList<qint64> rot = rotation();
        if (!rot.contains(id)) {
            _insert_new(rot, id);
            _db.set_rotation(rot);
        }
        return id;
    }, [&] { return cleaned + QStringLiteral(" was not added"); });
    Q_EMIT changed();
    return sid;
}

// With [1, 2, 3] and the arrow on 2, newcomer 9 gives [1, 9, 2, 3] for "fair" and [1, 2, 9, 3] for
// "next". Without an arrow in the list, "fair" appends. Only rot changes here; the caller stores
// it.
void ShowManager::_insert_new(QList<qint64>& rot, qint64 sid) const {
    const qsizetype arrow = _current_singer ? rot.indexOf(*_current_singer) : -1;
    if (_new_singer_position == QLatin1String("fair") && arrow >= 0) {
        rot.insert(arrow, sid);  // just before the arrow's singer: the newcomer's turn comes last
    } else if (_new_singer_position == QLatin1String("next")) {
        rot.insert(arrow + 1, sid);  // just after the arrow, or at the top without one
    } else {
        rot.append(sid);
    }
}

void ShowManager::set_away(qint64 sid, bool away) {
    // A break leaves the singer's place in the rotation alone; upcoming() passes over them.
    _as_one_change([&] {
        if (away) {
            _away.insert(sid);
        } else {
            _away.remove(sid);
        }
        save_away();
    }, [&] {
        return _name_for_host(sid) + (away ? QStringLiteral(" was not put on break")
                                           : QStringLiteral(" was not brought back from break"));
    });
    Q_EMIT changed();
}

void ShowManager::remove_from_rotation(qint64 sid) {
    QList<qint64> rot = rotation();
    if (!rot.contains(sid)) return;
    _as_one_change([&] {
        // The arrow moves back while sid is still listed, because singer_before looks them up in
        // rot.
        if (_current_singer == sid && rot.size() > 1) set_current(singer_before(rot, sid));
        rot.removeOne(sid);
        if (rot.isEmpty()) set_current(std::nullopt);
        _db.set_rotation(rot);
    }, [&] { return _name_for_host(sid) + QStringLiteral(" was not taken out of the rotation"); });
    Q_EMIT changed();
}

void ShowManager::set_order(const QList<qint64>& order) {
    const QList<qint64> rot = rotation();
    // Ids not in the rotation are dropped and singers the order omits go to the end: [1, 2, 3]
    // with order [3, 9, 1] becomes [3, 1, 2].
    QList<qint64> wanted;
    for (qint64 sid : order)
        if (rot.contains(sid)) wanted << sid;
    for (qint64 sid : rot)
        if (!order.contains(sid)) wanted << sid;
    _as_one_change([&] { _db.set_rotation(wanted); }, [] { return QStringLiteral("The new order of the rotation was not kept"); });
    Q_EMIT changed();
}

void ShowManager::make_next(qint64 sid) {
    if (_as_one_change([&] { return make_next_quietly(sid); },
                       [&] { return _name_for_host(sid) + QStringLiteral(" was not made next"); }))
        Q_EMIT changed();
}

// Emits no signal and opens no change itself, so undo_last() can call it within its own. False
// means nothing was touched.
bool ShowManager::make_next_quietly(qint64 sid) {
    const QList<qint64> rot = rotation();
    if (_on_stage == sid || !rot.contains(sid)) return false;
    // Being made next ends a break; otherwise upcoming() would still leave the singer out.
    if (_away.remove(sid)) save_away();
    if (rot.size() > 1) set_current(singer_before(rot, sid));
    return true;
}

QList<qint64> ShowManager::upcoming(int n, bool require_songs) const {
    QList<qint64> order;
    for (qint64 sid : cycle())
        if (!_away.contains(sid)) order << sid;
    // Whoever is singing now goes last, unless they are the only one left. removeOne fails for a
    // singer on break, so they are not added back.
    if (_on_stage && order.size() > 1 && order.removeOne(*_on_stage)) order.append(*_on_stage);
    if (require_songs) order.removeIf([&](qint64 sid) { return _db.queue_count(sid) <= 0; });
    // A negative n gives an empty list, and a large one the whole order.
    return order.first(std::min<qsizetype>(std::max(n, 0), order.size()));
}

NextUp ShowManager::next_up() const {
    const QList<qint64> next = upcoming(1);
    if (next.isEmpty()) return {};
    NextUp up{next.first(), std::nullopt};
    for (const QueueRow& row : _db.queue(next.first())) {
        // The playing song stays in the queue until finish_item() moves it to history, so it is
        // passed over here. With no other song, item stays empty.
        if (row.id != _playing_item) {
            up.item = row;
            break;
        }
    }
    return up;
}

void ShowManager::skip_next() {
    const QList<qint64> next = upcoming(1);
    if (next.isEmpty()) return;
    // Putting the arrow on the next singer counts their turn as taken, without moving them in the
    // list.
    _as_one_change([&] { set_current(next.first()); },
                   [&] { return _name_for_host(next.first()) + QStringLiteral("'s turn was not skipped"); });
    Q_EMIT changed();
}

}  // namespace velmora::show
