/*
 * Reads the saved singers with their song count and last song, and picks out those who never sang
 * or have not sung for a while. load builds the rows and the busy set, which callers hand to
 * find_unsung and find_inactive; these two touch no database. Both compare stored times, read by
 * _parse, with a cutoff counted back from now_local.
 */
#include "velmora/singer_clean/snapshot.h"

#include "velmora/db/sql.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>

namespace velmora::singer_clean {
namespace {

// The local wall-clock reading, cut to whole seconds and labelled UTC: 21:15:30.480 becomes
// 21:15:30 UTC. Stored times get the same label in read, so both sides compare digit for digit,
// with no zone or daylight-saving shift.
QDateTime system_now() {
    const QDateTime local = QDateTime::currentDateTime();
    return QDateTime(local.date(), QTime(local.time().hour(), local.time().minute(), local.time().second()),
                     QTimeZone::utc());
}

QDateTime (*g_clock)() = system_now;

// One stored-time format: how many characters it reads and the pattern the cut text must match
// whole (a blank of the format takes one or more white-space characters).
struct Format {
    int length;
    // Refers to a function's static pattern, which outlives the Format.
    const QRegularExpression& re;
};

const QRegularExpression& full_re() {
    static const QRegularExpression re(
        QStringLiteral(R"(\A(\d{4})-(\d{1,2})-(\d{1,2})\s+(\d{1,2}):(\d{1,2}):(\d{1,2})\z)"));
    return re;
}
const QRegularExpression& minutes_re() {
    static const QRegularExpression re(QStringLiteral(R"(\A(\d{4})-(\d{1,2})-(\d{1,2})\s+(\d{1,2}):(\d{1,2})\z)"));
    return re;
}
const QRegularExpression& date_re() {
    static const QRegularExpression re(QStringLiteral(R"(\A(\d{4})-(\d{1,2})-(\d{1,2})\z)"));
    return re;
}

std::optional<QDateTime> read(const QString& text, const QRegularExpression& re) {
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch()) return std::nullopt;
    // Groups the pattern lacks count as 0: minutes_re has no seconds, and a bare date means
    // midnight.
    auto num = [&](int i) { return i <= m.lastCapturedIndex() ? m.captured(i).toInt() : 0; };
    const QDate date(num(1), num(2), num(3));
    if (!date.isValid()) return std::nullopt;
    const int h = num(4), mi = num(5), s = num(6);
    // Checked by hand because QDateTime turns an invalid time on a valid date into midnight
    // instead of failing.
    if (h > 23 || mi > 59 || s > 59) return std::nullopt;
    return QDateTime(date, QTime(h, mi, s), QTimeZone::utc());
}

}  // namespace

// Opens no transaction of its own; a caller that acts on the answer should already be inside one.
QSet<qint64> busy_ids(SQLite::Database& con) {
    return db::guarded([&] {
        QSet<qint64> busy;
        SQLite::Statement rot(con, "SELECT singer_id FROM rotation");
        while (rot.executeStep()) busy.insert(rot.getColumn(0).getInt64());
        SQLite::Statement queued(con, "SELECT DISTINCT singer_id FROM queue");
        while (queued.executeStep()) busy.insert(queued.getColumn(0).getInt64());
        return busy;
    });
}

Snapshot load(SQLite::Database& con) {
    Snapshot snap;
    db::guarded([&] {
        // Columns are fetched by name below, so the aliases must match. A singer without history
        // has sung 0 and a NULL last_sung.
        SQLite::Statement st(con,
                             "SELECT s.id, s.name, s.created, COALESCE(s.notes, '') AS notes,\n"
                             "                  (SELECT COUNT(*) FROM history h WHERE h.singer_id=s.id) AS sung,\n"
                             "                  (SELECT MAX(sung_at) FROM history h WHERE h.singer_id=s.id) AS last_sung\n"
                             "           FROM singers s ORDER BY s.name COLLATE NOCASE");
        while (st.executeStep()) {
            SingerRow r;
            r.id = st.getColumn("id").getInt64();
            r.name = db::text(st.getColumn("name"));
            r.created = db::opt_text(st.getColumn("created"));
            r.notes = db::text(st.getColumn("notes"));
            r.sung = st.getColumn("sung").getInt64();
            r.last_sung = db::opt_text(st.getColumn("last_sung"));
            snap.rows.append(r);
        }
    });
    snap.busy = busy_ids(con);
    return snap;
}

std::optional<QDateTime> _parse(const std::optional<QString>& stamp) {
    if (!stamp || stamp->isEmpty()) return std::nullopt;
    // Longest first, or every full time would be read as its date alone. Cutting drops fractions:
    // "2024-05-01 21:15:30.25" loses ".25". "2024-05-01T21:15:30" fails the first two patterns for
    // its "T" and is read as midnight of that day.
    const Format formats[] = {{19, full_re()}, {16, minutes_re()}, {10, date_re()}};
    for (const Format& f : formats) {
        if (auto t = read(stamp->left(f.length), f.re)) return t;
    }
    return std::nullopt;
}

QDateTime now_local() { return g_clock(); }
// A null pointer brings the system clock back.
void set_clock(QDateTime (*clock)()) { g_clock = clock ? clock : system_now; }

QList<SingerRow> find_unsung(const QList<SingerRow>& rows, const QSet<qint64>& busy, int min_age_days) {
    const QDateTime cutoff = now_local().addDays(-min_age_days);
    QList<SingerRow> out;
    for (const SingerRow& r : rows) {
        if (busy.contains(r.id) || r.sung != 0) continue;
        const std::optional<QDateTime> saved = _parse(r.created);
        // A missing or unreadable saved date does not protect a singer: they are listed. One saved
        // exactly at the cutoff is listed too.
        if (saved && *saved > cutoff) continue;
        out.append(r);
    }
    return out;
}

QList<SingerRow> find_inactive(const QList<SingerRow>& rows, const QSet<qint64>& busy, int months) {
    // An average month in days, rounded: 6 months give 182.64, so 183 days; 12 give 365.
    const auto days = static_cast<qint64>(std::nearbyint(months * 30.44));
    const QDateTime cutoff = now_local().addDays(-days);
    QList<SingerRow> out;
    for (const SingerRow& r : rows) {
        if (busy.contains(r.id) || r.sung == 0) continue;
        const std::optional<QDateTime> last = _parse(r.last_sung);
        // Unlike in find_unsung, an unreadable date keeps the singer off the list, and so does a
        // last song exactly at the cutoff.
        if (last && *last < cutoff) out.append(r);
    }
    return out;
}

}  // namespace velmora::singer_clean
