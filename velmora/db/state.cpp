// ShowDB: show state values and queue look-ups.
#include "velmora/db/showdb.h"
#include "velmora/db/sql.h"
#include "velmora/db/value_caps.h"
#include "velmora/base/json.h"

#include <string>

namespace velmora::db {

// The fallback stands in only for a missing row. A row whose v is NULL still goes through
// opt_text, so a key stored without a value does not turn into the fallback.
std::optional<QString> ShowDB::get_state(const QString& k, const std::optional<QString>& fallback) const {
    return guarded([&]() -> std::optional<QString> {
        const KeptStatements::Use st = _kept.use("SELECT v FROM state WHERE k=?");
        bind_all(*st, k);
        if (!st->executeStep()) return fallback;
        return opt_text(st->getColumn("v"));
    });
}

namespace {

// A value past the kept state's cap would make every later backup one its restore refuses.
void hold_to_cap(const QString& k, const std::optional<QString>& v) {
    // cut_bytes gives back the whole string when it fits, so a shorter result means the value is
    // past the cap. A missing value passes.
    if (v && cut_bytes(*v, KEPT_BYTES_MAX).size() != v->size())
        throw ValueError(QStringLiteral("the show state %1 is larger than %2 bytes").arg(k).arg(KEPT_BYTES_MAX));
}

}  // namespace

// The check comes before the write, so a refused value leaves the stored row as it was.
void ShowDB::set_state(const QString& k, const std::optional<QString>& v) {
    hold_to_cap(k, v);
    exec(_kept, "INSERT OR REPLACE INTO state(k, v) VALUES (?, ?)", k, v);
}

void ShowDB::set_states(const QList<StateValue>& values) {
    // With no values the SQL below would still hold one pair of placeholders, with nothing bound
    // to them.
    if (values.isEmpty()) return;
    // Every value is checked before the statement runs: one that is too large keeps the whole list
    // from being written.
    for (const StateValue& value : values) hold_to_cap(value.k, value.v);
    std::string sql = "INSERT OR REPLACE INTO state(k, v) VALUES (?, ?)";
    // Starts at 1 because the text already holds the first pair: three values give three pairs in
    // one statement, which SQLite applies whole or not at all.
    for (qsizetype i = 1; i < values.size(); ++i) sql += ", (?, ?)";
    guarded([&] {
        const KeptStatements::Use st = _kept.use(sql);
        // SQLite numbers placeholders from 1, hence the increment before each bind: the second
        // value takes 3 and 4.
        int index = 0;
        for (const StateValue& value : values) {
            bind_value(*st, ++index, value.k);
            bind_value(*st, ++index, value.v);
        }
        st->exec();
    });
}

void ShowDB::set_state(const QString& k, double v) {
    set_state(k, QString::fromStdString(json::float_repr(v)));
}

// Skips hold_to_cap, since a 64-bit integer has at most 20 characters.
void ShowDB::_set_state_int(const QString& k, qint64 v) {
    exec(_kept, "INSERT OR REPLACE INTO state(k, v) VALUES (?, ?)", k, v);
}

QList<QueueRow> ShowDB::queue(qint64 singer_id) const {
    return guarded([&] {
        // Rows that share a pos come in the order of their id, so the result is the same on each
        // call.
        const KeptStatements::Use st = _kept.use("SELECT * FROM queue WHERE singer_id=? ORDER BY pos, id");
        bind_all(*st, singer_id);
        QList<QueueRow> rows;
        while (st->executeStep()) rows << read_queue_row(*st);
        return rows;
    });
}

std::optional<QueueRow> ShowDB::queue_item(qint64 item_id) const {
    return guarded([&]() -> std::optional<QueueRow> {
        const KeptStatements::Use st = _kept.use("SELECT * FROM queue WHERE id=?");
        bind_all(*st, item_id);
        if (!st->executeStep()) return std::nullopt;
        return read_queue_row(*st);
    });
}

qint64 ShowDB::queue_count(qint64 singer_id) const {
    return guarded([&] {
        const KeptStatements::Use st = _kept.use("SELECT COUNT(*) FROM queue WHERE singer_id=?");
        bind_all(*st, singer_id);
        // COUNT(*) without grouping yields exactly one row, 0 for a singer with no entries, so the
        // step's result needs no check.
        st->executeStep();
        return static_cast<qint64>(st->getColumn(0).getInt64());
    });
}

void ShowDB::remove_queue_item(qint64 item_id) { exec(con(), "DELETE FROM queue WHERE id=?", item_id); }

}  // namespace velmora::db
