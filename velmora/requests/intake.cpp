/*
 * Turns the sheet rows past the seen count into requests and stores them. prepare_new filters by
 * age, interprets each row and returns the row total as the next seen count; store_new writes the
 * results and leaves out those already present. import_new runs both and moves the count on only
 * after storing, so an exception leaves it as it was and the rows are read again on the next run.
 */
#include "velmora/requests/intake.h"

#include "velmora/base/errors.h"
#include "velmora/base/text.h"
#include "velmora/config/settings.h"
#include "velmora/db/showdb.h"
#include "velmora/db/sql.h"
#include "velmora/library/search/search.h"
#include "velmora/requests/interpret.h"
#include "velmora/requests/keys.h"
#include "velmora/requests/tables.h"

#include <cmath>
#include <limits>
#include <tuple>
#include <QTimeZone>

namespace velmora::requests {

namespace {

double now_seconds() { return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }

// A local wall-clock time as plain fields (no zone, no daylight saving): hours taken off it
// move the clock face, so a daylight-saving change never moves a cutoff.
QDateTime wall_clock(const QDateTime& t) { return QDateTime(t.date(), t.time(), QTimeZone::utc()); }

QString raw_of(const SignupRow& r) {
    QStringList parts;
    for (const QString& p : {r.combined, r.name, r.title, r.artist, r.song}) {
        if (!p.isEmpty()) parts << p;
    }
    return parts.join(QStringLiteral(" - "));
}


}  // namespace

std::pair<QList<PreparedRequest>, int> prepare_new(SQLite::Database& con, qint64 seen, const QList<SignupRow>& rows,
                                                   const QStringList& singer_names, const QDateTime& now) {
    const int n = int(rows.size());
    QList<PreparedRequest> out;
    // Fewer rows than were seen means the sheet has shrunk: nothing is taken and the count drops
    // to the present size. With equal numbers the loop below does not run.
    if (seen > n) return {out, n};
    const bool first_connect = seen < 0;
    // At 22:00 the cutoff is 19:00 on a first connect and 14:00 on later runs; a row stamped
    // exactly then is still taken.
    const QDateTime cutoff =
        wall_clock(now).addSecs(-3600LL * (first_connect ? FIRST_CONNECT_HOURS : STALE_HOURS));

    // Shared by the rows of this call, so a query repeated in another row is looked up once.
    MatchMemo memo;
    bool searching = false;
    for (qsizetype i = first_connect ? 0 : seen; i < rows.size(); ++i) {
        const SignupRow& row = rows[i];
        const std::optional<QDateTime> when = parse_ts(row.ts);
        // A row whose time cannot be read is taken on later runs, where its position shows that it
        // is new, but not on a first connect, where nothing does.
        const bool take = when ? wall_clock(*when) >= cutoff : !first_connect;
        if (!take) continue;
        if (!searching) {
            // A row's readings search up to seven times: from memory, not the table.
            library::keep_search_copy(con);
            searching = true;
        }
        PreparedRequest p;
        p.ts = row.ts;
        // Taken from the row before any key change is moved, so the same answers give the same
        // text on each run.
        p.raw = raw_of(row);
        SignupRow copy = row;
        if (!copy.combined.isEmpty()) std::tie(copy.combined, copy.note) = move_key_to_note(copy.combined, copy.note);
        Interpreted got = interpret(con, copy, singer_names, &memo);
        std::tie(got.query, got.note) = move_key_to_note(got.query, got.note);
        std::tie(got.name, got.note) = key_out_of_name(got.name, got.note);
        p.name = got.name;
        p.query = got.query;
        p.note = got.note;
        out << p;
    }
    return {out, n};
}

int store_new(SQLite::Database& con, const QList<PreparedRequest>& prepared) {
    ensure_table(con);
    int added = 0;
    for (const PreparedRequest& p : prepared) {
        added += db::exec(con,
                          "INSERT OR IGNORE INTO form_requests(ts, raw, name, query, note, got_at) "
                          "VALUES (?,?,?,?,?,?)",
                          p.ts, p.raw, p.name, p.query, p.note, now_seconds());
    }
    // Each statement has committed by itself (the connection has no open transaction).
    return added;
}

int import_new(SQLite::Database& con, config::Settings& settings, const QList<SignupRow>& rows,
               const QStringList& singer_names, const QDateTime& now) {
    ensure_table(con);
    const qint64 seen = settings.get(config::setting::RequestsRowsSeen);
    const auto [prepared, n] = prepare_new(con, seen, rows, singer_names, now);
    const int added = store_new(con, prepared);
    settings.set(config::setting::RequestsRowsSeen, n);
    return added;
}

int store_new(const db::ShowDB& sdb, const QList<PreparedRequest>& prepared) { return store_new(sdb.con(), prepared); }

}  // namespace velmora::requests
