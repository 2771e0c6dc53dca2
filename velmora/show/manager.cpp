// ShowManager: construction from the saved show state, the activity clock and turn order.
#include "velmora/show/manager.h"
#include "velmora/show/log.h"
#include "velmora/show/not_kept.h"

#include "velmora/db/connection.h"
#include "velmora/base/log.h"
#include "velmora/base/text.h"
#include "velmora/base/guard.h"

#include <QDateTime>
#include <sqlite3.h>
#include <algorithm>
#include <cmath>

namespace velmora::show {
namespace {

// A stored id: non-empty and only decimal digits, else none.
std::optional<qint64> stored_id(const std::optional<QString>& v) {
    if (!v || v->isEmpty()) return std::nullopt;
    // Checked by hand because toLongLong also accepts signs and surrounding spaces, such as "-5"
    // or " 7 ".
    for (QChar c : *v)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    bool ok = false;
    const qint64 id = v->toLongLong(&ok);
    // Digits alone can still overflow: "9223372036854775808" is one past the qint64 maximum and
    // gives none.
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

// A stored position in seconds: 0.0 for none, empty or unreadable text. Only plain decimal
// numbers count: "nan" and "inf" would hand the player a position it cannot seek to.
double stored_seconds(const std::optional<QString>& v) {
    if (!v || v->isEmpty()) return 0.0;
    bool ok = false;
    const double secs = text::strip(*v).toDouble(&ok);
    return ok && std::isfinite(secs) ? secs : 0.0;
}

}  // namespace

const QString ShowManager::NEW_NIGHT_NOT_KEPT =
    QStringLiteral("Couldn't keep a copy of tonight's rotation, so nothing was cleared. Please try New Night again.");

ShowManager::ShowManager(ShowDB& sdb) : QObject(nullptr), _db(sdb) {
    db::Transaction tx(_db.con());
    _current_singer = stored_id(_db.get_state(QStringLiteral("current_singer")));
    _playing_item = std::nullopt;
    _interrupted_item = stored_id(_db.get_state(QStringLiteral("playing_item")));
    _interrupted_pos = stored_seconds(_db.get_state(QStringLiteral("playing_pos")));
    _interrupted_at = _db.get_state(QStringLiteral("playing_saved_at")).value_or(QString());
    // Cleared only after the values above were read into the _interrupted_ fields; otherwise the
    // next start would take the same song for interrupted again.
    _db.set_state(QStringLiteral("playing_item"), std::nullopt);
    _db.set_state(QStringLiteral("playing_pos"), std::nullopt);
    _new_singer_position = QStringLiteral("bottom");

    const QString away = _db.get_state(QStringLiteral("away"), QString()).value_or(QString());
    // Splitting an empty text gives one empty piece, which stored_id rejects, so nobody is away.
    // Unreadable pieces are skipped: "3,,x,12" gives 3 and 12.
    for (const QString& piece : away.split(QLatin1Char(','))) {
        if (const auto id = stored_id(piece)) _away.insert(*id);
    }

    _night_started = _db.get_state(QStringLiteral("night_started")).value_or(QString());
    // Written only when none is stored, so restarting the program in the middle of a night keeps
    // that night's start.
    if (_night_started.isEmpty()) {
        _night_started = db::now_str();
        _db.set_state(QStringLiteral("night_started"), _night_started);
    }
    _on_stage = std::nullopt;

    // Retired keys, kept in a known form.
    _db.set_state(QStringLiteral("pinned_next"), std::nullopt);
    _db.set_state(QStringLiteral("skip_once"), "");
    tx.commit();
    // Zero lies far more than 30 seconds before any present wall time, so the first `changed`
    // records activity at once.
    _last_touch = 0.0;

    logged_guard().connect(this, &ShowManager::changed, this, "_touch", &ShowManager::_touch);
}

double ShowManager::wall_time() const { return QDateTime::currentMSecsSinceEpoch() / 1000.0; }

void ShowManager::_touch() {
    const double now = wall_time();
    if (now - _last_touch < 30) return;
    _last_touch = now;  // before the write: a failing write is not retried for 30 s either
    // This runs while `changed` is being emitted, after the change itself; a failed write is
    // logged here and does not reach the code that emitted it.
    try {
        _db.set_state(QStringLiteral("last_activity"), db::now_str());
    } catch (...) {
        log::exception(lcShow(), QStringLiteral("couldn't save last activity"));
    }
}

QString ShowManager::last_activity() const {
    const QString stored = _db.get_state(QStringLiteral("last_activity")).value_or(QString());
    return stored.isEmpty() ? _night_started : stored;
}

QList<qint64> ShowManager::rotation() const { return _db.rotation(); }

QList<qint64> ShowManager::cycle() const {
    const QList<qint64> rot = rotation();
    const qsizetype i = _current_singer ? rot.indexOf(*_current_singer) : -1;
    if (i < 0) return rot;
    // With rotation 3, 5, 8 and the arrow on 5, i is 1: mid(2) gives 8 and first(2) gives 3, 5, so
    // the order is 8, 3, 5. With the arrow on 8 the first part is empty and the order is 3, 5, 8.
    return rot.mid(i + 1) + rot.first(i + 1);
}

// Memory follows the database: if set_state throws, the old arrow stays. Inside _as_one_change, a
// later failing step restores it through _put_back.
void ShowManager::set_current(std::optional<qint64> sid) {
    if (sid) {
        _db.set_state(QStringLiteral("current_singer"), *sid);
    } else {
        _db.set_state(QStringLiteral("current_singer"), std::nullopt);
    }
    _current_singer = sid;  // once stored
}

void ShowManager::save_away() {
    QList<qint64> ids(_away.begin(), _away.end());
    // A QSet has no fixed order, so the ids are sorted as numbers to store the same set as the
    // same text. An empty set is stored as "", which the constructor reads back as nobody away.
    std::sort(ids.begin(), ids.end());
    QStringList parts;
    for (qint64 id : ids) parts << QString::number(id);
    _db.set_state(QStringLiteral("away"), parts.join(QLatin1Char(',')));
}

ShowManager::Kept ShowManager::_kept() const {
    // The values are matched to Kept's fields by position, and the first four share one type, so a
    // swapped pair would still compile. A new field that a change may alter belongs in Kept, here
    // and in _put_back, or a failed change would leave it altered.
    return Kept{_current_singer, _playing_item, _on_stage, _interrupted_item, _away, _night_started, _last_finished};
}

// Called from the catch block of _as_one_change, when the transaction object has already been
// destroyed. Only memory is restored here; the stored side is the transaction's part.
void ShowManager::_put_back(Kept&& kept) {
    _current_singer = kept.current_singer;
    _playing_item = kept.playing_item;
    _on_stage = kept.on_stage;
    _interrupted_item = kept.interrupted_item;
    _away = std::move(kept.away);
    _night_started = std::move(kept.night_started);
    _last_finished = std::move(kept.last_finished);
}

QString ShowManager::_name_for_host(qint64 sid) const {
    try {
        return _db.singer_name(sid);
    } catch (...) {
        return QStringLiteral("The singer");  // the database that failed the change may not answer either
    }
}

// SQLite's autocommit is off while a transaction is open. _as_one_change asks before opening its
// own; asked later, the answer would be false for every change.
bool ShowManager::_outermost() const { return sqlite3_get_autocommit(_db.con().getHandle()) != 0; }

void ShowManager::_not_kept(const QString& what, bool outermost) {
    try {
        // Rethrows the exception being handled to get at its codes, so this may only be called
        // from within a catch block; with no exception in flight the program would terminate.
        throw;
    } catch (const DatabaseError& e) {
        const QString told = show::not_kept(what, e.code(), db::busy_timeout_ms());
        log::error(lcShow(), QStringLiteral("%1 (%2)").arg(log::plain(told), QString::fromUtf8(e.what())));
        // A change inside a larger transaction only throws; the signal is left to the outermost
        // one.
        if (outermost) Q_EMIT not_kept(told);
        throw NotKeptError(told, e.code(), e.extended_code());
    }
}

qint64 ShowManager::singer_before(const QList<qint64>& rot, qint64 sid) {
    const qsizetype i = rot.indexOf(sid);
    // In 3, 5, 8 the singer before 8 is 5, and before 3 it is 8, so an arrow put there makes
    // cycle() start with sid. An absent sid also gives the last singer; `rot` must not be empty.
    return i > 0 ? rot[i - 1] : rot.last();
}

}  // namespace velmora::show

#include "moc_manager.cpp"
