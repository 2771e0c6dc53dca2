// ShowDB: show state values and queue look-ups.
#include "velmora/db/showdb.h"
#include "velmora/db/sql.h"
#include "velmora/db/value_caps.h"
#include "velmora/base/json.h"

namespace velmora::db {

std::optional<QString> ShowDB::get_state(const QString& k, const std::optional<QString>& fallback) const {
    return guarded([&]() -> std::optional<QString> {
        SQLite::Statement st(con(), "SELECT v FROM state WHERE k=?");
        bind_all(st, k);
        if (!st.executeStep()) return fallback;
        return opt_text(st.getColumn("v"));
    });
}

void ShowDB::set_state(const QString& k, const std::optional<QString>& v) {
    // A value past the kept state's cap would make every later backup one its restore refuses.
    if (v && cut_bytes(*v, KEPT_BYTES_MAX).size() != v->size())
        throw ValueError(QStringLiteral("the show state %1 is larger than %2 bytes").arg(k).arg(KEPT_BYTES_MAX));
    exec(con(), "INSERT OR REPLACE INTO state(k, v) VALUES (?, ?)", k, v);
}

void ShowDB::set_state(const QString& k, double v) {
    set_state(k, QString::fromStdString(json::float_repr(v)));
}

void ShowDB::_set_state_int(const QString& k, qint64 v) {
    exec(con(), "INSERT OR REPLACE INTO state(k, v) VALUES (?, ?)", k, v);
}

QList<QueueRow> ShowDB::queue(qint64 singer_id) const {
    return guarded([&] {
        SQLite::Statement st(con(), "SELECT * FROM queue WHERE singer_id=? ORDER BY pos, id");
        bind_all(st, singer_id);
        QList<QueueRow> rows;
        while (st.executeStep()) rows << read_queue_row(st);
        return rows;
    });
}

std::optional<QueueRow> ShowDB::queue_item(qint64 item_id) const {
    return guarded([&]() -> std::optional<QueueRow> {
        SQLite::Statement st(con(), "SELECT * FROM queue WHERE id=?");
        bind_all(st, item_id);
        if (!st.executeStep()) return std::nullopt;
        return read_queue_row(st);
    });
}

qint64 ShowDB::queue_count(qint64 singer_id) const {
    return guarded([&] {
        SQLite::Statement st(con(), "SELECT COUNT(*) FROM queue WHERE singer_id=?");
        bind_all(st, singer_id);
        st.executeStep();
        return static_cast<qint64>(st.getColumn(0).getInt64());
    });
}

void ShowDB::remove_queue_item(qint64 item_id) { exec(con(), "DELETE FROM queue WHERE id=?", item_id); }

}  // namespace velmora::db
