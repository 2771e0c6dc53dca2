/*
 * Merges singers into one kept singer, or deletes singers with their saved data. Both calls open a
 * transaction, read the busy singers inside it, find out which optional tables exist, and then
 * work through the ids one by one with statements prepared once. The commit comes last, so an
 * exception or early return before it leaves the database as it was. A busy singer stops a whole
 * merge, while a removal just skips that id.
 */
#include "velmora/singer_clean/changes.h"

#include "velmora/base/text.h"
#include "velmora/db/sql.h"
#include "velmora/db/value_caps.h"
#include "velmora/singer_clean/snapshot.h"

#include <QDateTime>
#include <QStringList>

namespace velmora::singer_clean {
namespace {

// The request subsystems' tables may be missing from an older show file: each is touched only
// when it exists.
struct Optional {
    bool aliases = false;
    bool phone_links = false;
    bool phone_history_sent = false;
    bool phone_unlinks = false;
    // True only when form_requests exists and also has a phone_sid column; the table alone is not
    // enough.
    bool form_phone_sid = false;
};

// Goes once through the list of tables, so callers pay for the check once per call and not once
// per singer.
Optional optional_tables(SQLite::Database& con) {
    Optional o;
    SQLite::Statement st(con, "SELECT name FROM sqlite_master WHERE type='table'");
    bool form_requests = false;
    while (st.executeStep()) {
        const QString name = db::text(st.getColumn(0));
        o.aliases |= name == QLatin1String("singer_aliases");
        o.phone_links |= name == QLatin1String("phone_links");
        o.phone_history_sent |= name == QLatin1String("phone_history_sent");
        o.phone_unlinks |= name == QLatin1String("phone_unlinks");
        form_requests |= name == QLatin1String("form_requests");
    }
    if (form_requests) {
        SQLite::Statement cols(con, "SELECT name FROM pragma_table_info('form_requests')");
        while (cols.executeStep()) o.form_phone_sid |= db::text(cols.getColumn(0)) == QLatin1String("phone_sid");
    }
    return o;
}

// Runs one prepared statement with the given values.
template <class... Args>
int run(SQLite::Statement& st, const Args&... args) {
    // SQLite refuses new values on a statement that has been stepped and not reset, so the reset
    // comes first. This is what lets the loops use one statement for many singers. The result is
    // the number of rows changed.
    st.reset();
    db::bind_all(st, args...);
    return st.exec();
}

}  // namespace

// Only the others are checked for being busy; the kept singer may be in the rotation or have songs
// queued. Each other singer's rows are moved or dropped before the singer's own row is deleted.
std::optional<int> merge(SQLite::Database& con, qint64 keep_id, const QList<qint64>& other_ids) {
    QList<qint64> others;
    for (qint64 id : other_ids)
        if (id != keep_id) others.append(id);
    // Nothing to fold in: returns before `keep_id` is looked up, so even an unknown id gives 0
    // here.
    if (others.isEmpty()) return 0;

    db::Transaction tx(con);
    const QSet<qint64> busy = busy_ids(con);
    for (qint64 id : others)
        if (busy.contains(id)) return std::nullopt;  // rolled back: nothing was written

    int moved = 0;
    db::guarded([&] {
        SQLite::Statement notes_of(con, "SELECT COALESCE(notes,'') FROM singers WHERE id=?");
        db::bind_all(notes_of, keep_id);
        // Thrown before the first write; without this check the others' history would move to an
        // id that has no singer.
        if (!notes_of.executeStep()) throw ValueError(QStringLiteral("The singer to keep (id %1) no longer exists.").arg(keep_id));
        QStringList notes{db::text(notes_of.getColumn(0))};

        const Optional opt = optional_tables(con);
        SQLite::Statement history(con, "UPDATE history SET singer_id=? WHERE singer_id=?");
        // A row that clashes with one the kept singer already has is ignored, so the kept key and
        // tempo win. The ignored rows stay under the other id, which is why drop_prefs must run
        // afterwards.
        SQLite::Statement copy_prefs(con,
                                     "INSERT OR IGNORE INTO prefs(singer_id, song_key, key, tempo)\n"
                                     "                           SELECT ?, song_key, key, tempo FROM prefs WHERE singer_id=?");
        SQLite::Statement drop_prefs(con, "DELETE FROM prefs WHERE singer_id=?");
        // MAX over no rows is NULL; -1 in its place makes the shift, top + 1, come out as 0.
        SQLite::Statement top_of(con, "SELECT COALESCE(MAX(pos), -1) FROM queue WHERE singer_id=?");
        SQLite::Statement move_queue(con, "UPDATE queue SET singer_id=?, pos=pos+? WHERE singer_id=?");
        SQLite::Statement drop_rotation(con, "DELETE FROM rotation WHERE singer_id=?");
        SQLite::Statement drop_singer(con, "DELETE FROM singers WHERE id=?");
        for (qint64 other : others) {
            moved += run(history, keep_id, other);
            run(copy_prefs, keep_id, other);
            run(drop_prefs, other);
            top_of.reset();
            db::bind_all(top_of, keep_id);
            top_of.executeStep();
            const qint64 top = top_of.getColumn(0).getInt64();
            run(move_queue, keep_id, top + 1, other);
            run(drop_rotation, other);
            // The notes must be read before drop_singer deletes the row. An id listed twice finds
            // no row the second time and adds nothing.
            notes_of.reset();
            db::bind_all(notes_of, other);
            if (notes_of.executeStep()) {
                const QString t = text::strip(db::text(notes_of.getColumn(0)));
                // With "Tenor" kept, another singer's " Tenor " is stripped and found already
                // there, while "Brings a guest" is added on a line of its own.
                if (!t.isEmpty() && !notes.contains(t)) notes.append(t);
            }
            // What ties sign-ups and phones to the other singer now belongs to the kept one.
            if (opt.aliases) db::exec(con, "UPDATE singer_aliases SET singer_id=? WHERE singer_id=?", keep_id, other);
            if (opt.phone_links)
                db::exec(con, "UPDATE phone_links SET singer_id=?, pushed=0 WHERE singer_id=?", keep_id, other);
            if (opt.form_phone_sid)
                db::exec(con, "UPDATE form_requests SET phone_sid=? WHERE phone_sid=?", keep_id, other);
            // Records under the old id are dropped, not moved: ids are reused, and a later singer
            // would otherwise inherit them.
            if (opt.phone_history_sent) db::exec(con, "DELETE FROM phone_history_sent WHERE singer_id=?", other);
            run(drop_singer, other);
        }
        // The merged history is sent to the phones again.
        if (opt.phone_history_sent) db::exec(con, "DELETE FROM phone_history_sent WHERE singer_id=?", keep_id);

        // Leaves out the kept singer's own entry when it is blank, so the joined text does not
        // start with an empty line.
        QStringList kept;
        for (const QString& n : notes)
            if (!text::strip(n).isEmpty()) kept.append(n);
        db::exec(con, "UPDATE singers SET notes=? WHERE id=?", db::cut_bytes(kept.join(QLatin1Char('\n')), db::TEXT_BYTES_MAX),
                 keep_id);
    });
    tx.commit();
    return moved;
}

// An id given twice is counted twice, though the second round finds nothing left to delete.
int remove(SQLite::Database& con, const QList<qint64>& ids) {
    db::Transaction tx(con);
    const QSet<qint64> busy = busy_ids(con);
    int handled = 0;
    db::guarded([&] {
        const Optional opt = optional_tables(con);
        // Seconds with a fraction: 1700000000123 ms becomes 1700000000.123. Taken once, so phones
        // unlinked in one call share the same time.
        const double now = QDateTime::currentMSecsSinceEpoch() / 1000.0;
        SQLite::Statement rotation(con, "DELETE FROM rotation WHERE singer_id=?");
        SQLite::Statement queue(con, "DELETE FROM queue WHERE singer_id=?");
        SQLite::Statement history(con, "DELETE FROM history WHERE singer_id=?");
        SQLite::Statement prefs(con, "DELETE FROM prefs WHERE singer_id=?");
        SQLite::Statement singer(con, "DELETE FROM singers WHERE id=?");
        for (qint64 sid : ids) {
            if (busy.contains(sid)) continue;
            run(rotation, sid);
            run(queue, sid);
            run(history, sid);
            run(prefs, sid);
            // Singer ids are reused: a later singer with this id must inherit nobody's names or phones.
            if (opt.aliases) db::exec(con, "DELETE FROM singer_aliases WHERE singer_id=?", sid);
            if (opt.phone_links) {
                // Must run before the links are deleted, because it reads the phones from them.
                // Without a phone_unlinks table the links go with no record kept.
                if (opt.phone_unlinks)
                    db::exec(con,
                             "INSERT OR REPLACE INTO phone_unlinks(phone, at) "
                             "SELECT phone, ? FROM phone_links WHERE singer_id=?",
                             now, sid);
                db::exec(con, "DELETE FROM phone_links WHERE singer_id=?", sid);
            }
            if (opt.phone_history_sent) db::exec(con, "DELETE FROM phone_history_sent WHERE singer_id=?", sid);
            // The request itself stays; only its tie to the singer is cleared.
            if (opt.form_phone_sid) db::exec(con, "UPDATE form_requests SET phone_sid=NULL WHERE phone_sid=?", sid);
            run(singer, sid);
            ++handled;
        }
    });
    tx.commit();
    return handled;
}

}  // namespace velmora::singer_clean
