/*
 * Keeps the request inbox and the phone-to-singer links in the show database. pending first makes
 * sure the tables exist, then reads the rows through read_requests, as request_row does for a
 * single id. A phone's singer can be stored in two places, phone_links and the request's own
 * phone_sid: linked_singer reads them in that order, and unlink_phone has to clear both.
 * link_phone and unlink_phone also keep the records for the web service in step, each within one
 * transaction.
 */
#include "velmora/requests/tables.h"

#include "velmora/db/schema.h"
#include "velmora/db/showdb.h"
#include "velmora/db/sql.h"

#include <SQLiteCpp/Statement.h>

#include <QDateTime>

namespace velmora::requests {

using db::exec;
using db::guarded;

namespace {

// Seconds since the epoch with milliseconds as the fraction: 1500 ms gives 1.5.
double now_seconds() { return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }

// The singer stored for exactly this phone text, or no value without a link. It doesn't check that
// the singer still exists; linked_singer does.
std::optional<qint64> phone_link(SQLite::Database& con, const QString& phone) {
    return guarded([&]() -> std::optional<qint64> {
        SQLite::Statement st(con, "SELECT singer_id FROM phone_links WHERE phone=?");
        db::bind_all(st, phone);
        if (!st.executeStep()) return std::nullopt;
        return st.getColumn("singer_id").getInt64();
    });
}

}  // namespace

void ensure_table(SQLite::Database& con) {
    db::create_part(con, db::REQUESTS_TABLES);
    const bool has_phone = guarded([&] {
        SQLite::Statement st(con, "PRAGMA table_info(form_requests)");
        // Column 1 of table_info is the column's name.
        while (st.executeStep()) {
            if (db::text(st.getColumn(1)) == QLatin1String("phone")) return true;
        }
        return false;
    });
    // Only a missing phone column triggers the change. Rows already there then read "" as phone
    // and NULL as phone_sid.
    if (!has_phone) {
        exec(con, "ALTER TABLE form_requests ADD COLUMN phone TEXT DEFAULT ''");
        exec(con, "ALTER TABLE form_requests ADD COLUMN phone_sid INTEGER");
    }
}

namespace {

// The rows of a statement that selected every column of form_requests.
QList<RequestRow> read_requests(SQLite::Statement& st) {
    QList<RequestRow> rows;
    // A table that gained only `phone` long ago has no phone_sid: read what is there.
    int sid_col = -1;
    // Looked up by name beforehand, because asking a statement for a column it lacks throws.
    for (int i = 0; i < st.getColumnCount(); ++i) {
        if (std::string(st.getColumnName(i)) == "phone_sid") sid_col = i;
    }
    while (st.executeStep()) {
        RequestRow r;
        r.id = st.getColumn("id").getInt64();
        r.ts = db::text(st.getColumn("ts"));
        r.raw = db::text(st.getColumn("raw"));
        r.name = db::text(st.getColumn("name"));
        r.query = db::text(st.getColumn("query"));
        r.note = db::text(st.getColumn("note"));
        r.status = db::text(st.getColumn("status"));
        r.got_at = db::opt_real(st.getColumn("got_at"));
        // NULL is read as "", so a row read here always has a phone value, if only an empty one.
        r.phone = db::opt_text(st.getColumn("phone")).value_or(QString());
        if (sid_col >= 0) r.phone_sid = db::opt_int(st.getColumn(sid_col));
        rows << r;
    }
    return rows;
}

}  // namespace

// Can be called before anything else has made the tables, since it makes them itself; request_row
// and set_status expect them to exist.
QList<RequestRow> pending(SQLite::Database& con) {
    ensure_table(con);
    return guarded([&] {
        SQLite::Statement st(con, "SELECT * FROM form_requests WHERE status='new' ORDER BY id");
        return read_requests(st);
    });
}

std::optional<RequestRow> request_row(SQLite::Database& con, qint64 rid) {
    return guarded([&]() -> std::optional<RequestRow> {
        SQLite::Statement st(con, "SELECT * FROM form_requests WHERE id=?");
        db::bind_all(st, rid);
        const QList<RequestRow> rows = read_requests(st);
        if (rows.isEmpty()) return std::nullopt;
        return rows.front();
    });
}

void set_status(SQLite::Database& con, qint64 rid, const QString& status) {
    // Any status other than "new" takes the request out of what pending returns; the row itself
    // stays.
    exec(con, "UPDATE form_requests SET status=? WHERE id=?", status, rid);
}

// The phone's link beats the singer stored with the request: with phone_sid 4 and a link to 9, the
// result is 9. An empty phone skips the lookup and goes straight to phone_sid.
std::optional<qint64> linked_singer(SQLite::Database& con, const RequestRow& r) {
    if (!r.phone) return std::nullopt;
    std::optional<qint64> candidate;
    if (!r.phone->isEmpty()) candidate = phone_link(con, *r.phone);
    if (!candidate) candidate = r.phone_sid;
    if (!candidate) return std::nullopt;
    // Either source may name a deleted singer. If the linked one is gone the result is no value;
    // phone_sid is not tried as a second choice.
    return guarded([&]() -> std::optional<qint64> {
        SQLite::Statement st(con, "SELECT 1 FROM singers WHERE id=?");
        db::bind_all(st, *candidate);
        if (!st.executeStep()) return std::nullopt;
        return candidate;
    });
}

void link_phone(SQLite::Database& con, const QString& phone, qint64 singer_id) {
    if (phone.isEmpty()) return;
    db::Transaction tx(con);
    // Leaving early also keeps the pushed mark, so linking the same pair again doesn't queue it
    // for sending. A phone without a link never equals singer_id and goes on.
    if (phone_link(con, phone) == singer_id) return;  // unchanged: nothing written
    // A phone has one link, so a new singer replaces the old one. A phone linked to 4 with
    // pushed=1 and now given to 9 becomes singer 9 with pushed=0, to be sent again.
    exec(con,
         "INSERT INTO phone_links(phone, singer_id, linked_at, pushed) VALUES (?,?,?,0) "
         "ON CONFLICT(phone) DO UPDATE SET singer_id=excluded.singer_id, linked_at=excluded.linked_at, pushed=0",
         phone, singer_id, now_seconds());
    // Goes by singer, not by phone: the rows of the newly linked singer are cleared, those of the
    // former one stay.
    exec(con, "DELETE FROM phone_history_sent WHERE singer_id=?", singer_id);
    // Drops an earlier unlink record, which would contradict the new link.
    exec(con, "DELETE FROM phone_unlinks WHERE phone=?", phone);
    tx.commit();
}

void unlink_phone(SQLite::Database& con, const QString& phone) {
    if (phone.isEmpty()) return;
    db::Transaction tx(con);
    exec(con, "DELETE FROM phone_links WHERE phone=?", phone);
    // Without this, linked_singer would fall back to phone_sid and still find a singer for the
    // unlinked phone.
    exec(con, "UPDATE form_requests SET phone_sid=NULL WHERE phone=?", phone);
    // Written even when the phone had no link.
    exec(con, "INSERT OR REPLACE INTO phone_unlinks(phone, at) VALUES (?,?)", phone, now_seconds());
    tx.commit();
}

QList<RequestRow> pending(const db::ShowDB& sdb) { return pending(sdb.con()); }

}  // namespace velmora::requests
