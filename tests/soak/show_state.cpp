/*
 * Turns a show's database into a flat map of text parts that can be compared, kept as JSON and
 * judged against what an action may alter. The reader fills the map, the comparison names the keys
 * that differ, and may_change decides for one such key at a time. The key strings ("rotation",
 * "queue:7", "state:away") bind these functions together: a key renamed in the reader must be
 * renamed in may_change and in the counters too. The rule check stands apart, querying the
 * database itself instead of a map.
 */
#include "tests/soak/show_state.h"

#include <QCryptographicHash>

#include <SQLiteCpp/SQLiteCpp.h>

namespace velmora::soak {
namespace {

// NULL becomes "-", so it stays distinct from an empty string, which is kept as it is.
QString text(const SQLite::Column& c) { return c.isNull() ? QStringLiteral("-") : QString::fromStdString(c.getString()); }

// Rows of a query joined into one text, each column separated by '|'.
QStringList rows(SQLite::Database& con, const char* sql) {
    QStringList out;
    SQLite::Statement q(con, sql);
    while (q.executeStep()) {
        QStringList cols;
        for (int i = 0; i < q.getColumnCount(); ++i) cols << text(q.getColumn(i));
        out << cols.join(QLatin1Char('|'));
    }
    return out;
}

// A long list kept as its length and a digest, so a picture stays small as the history grows.
QString digest(const QStringList& list) {
    // Three rows give "3:" and 16 hex digits. The count must stay in front of the colon, since
    // history_count reads it from there.
    return QString::number(list.size()) + QLatin1Char(':') +
           QString::fromLatin1(
               QCryptographicHash::hash(list.join(QLatin1Char('\n')).toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
}

// Each key gets a part even when its row is absent. A key added here must also be allowed in
// may_change for the actions that alter it, or its changes count as forbidden under every action.
const char* const KEPT_STATE[] = {"current_singer", "playing_item", "away",   "night_started",
                                  "pinned_next",    "skip_once",    "prev_night"};

}  // namespace

ShowState read_show_state(const QString& db_path) {
    // Opened without the create flag, so a missing file throws instead of giving an empty show.
    // The 10000 is the busy timeout in milliseconds: a lock held by another connection is waited
    // for that long before a query fails.
    SQLite::Database con(db_path.toStdString(), SQLite::OPEN_READWRITE, 10000);
    ShowState s;
    s[QStringLiteral("singers")] = rows(con, "SELECT id, name FROM singers ORDER BY id").join(QLatin1Char(';'));
    s[QStringLiteral("rotation")] = rows(con, "SELECT singer_id FROM rotation ORDER BY pos").join(QLatin1Char(','));
    {
        // Only singers with queued songs get a part. When singer 7's last song goes, "queue:7"
        // vanishes from the map rather than turning empty.
        SQLite::Statement q(con, "SELECT DISTINCT singer_id FROM queue ORDER BY singer_id");
        QStringList singers;
        while (q.executeStep()) singers << QString::number(q.getColumn(0).getInt64());
        for (const QString& sid : singers) {
            // The id settles the order when two songs share a position, so equal rows give equal
            // text.
            SQLite::Statement r(con, "SELECT id, path, key, tempo FROM queue WHERE singer_id = ? ORDER BY pos, id");
            r.bind(1, static_cast<int64_t>(sid.toLongLong()));
            QStringList items;
            while (r.executeStep())
                items << QStringList{text(r.getColumn(0)), text(r.getColumn(1)), text(r.getColumn(2)), text(r.getColumn(3))}
                             .join(QLatin1Char('|'));
            s[QStringLiteral("queue:") + sid] = items.join(QLatin1Char(';'));
        }
    }
    s[QStringLiteral("history")] = digest(rows(con, "SELECT id, singer_id, path, key, tempo, sung_at FROM history ORDER BY id"));
    s[QStringLiteral("prefs")] = digest(rows(con, "SELECT singer_id, song_key, key, tempo FROM prefs ORDER BY 1, 2"));
    for (const char* k : KEPT_STATE) {
        SQLite::Statement q(con, "SELECT v FROM state WHERE k = ?");
        q.bind(1, k);
        QString v = QStringLiteral("-");
        if (q.executeStep()) v = text(q.getColumn(0));
        // A stored value is hashed as a list of one ("1:" and the digits), while "-" is left
        // readable as the sign of no value.
        if (QLatin1String(k) == QLatin1String("prev_night") && v != QStringLiteral("-")) v = digest({v});
        s[QStringLiteral("state:") + QLatin1String(k)] = v;
    }
    return s;
}

QJsonObject to_json(const ShowState& s) {
    QJsonObject o;
    for (auto it = s.begin(); it != s.end(); ++it) o.insert(it.key(), it.value());
    return o;
}

ShowState from_json(const QJsonObject& o) {
    ShowState s;
    for (auto it = o.begin(); it != o.end(); ++it) s.insert(it.key(), it.value().toString());
    return s;
}

QStringList changed_parts(const ShowState& before, const ShowState& after) {
    // Keys of both sides are gathered, because a part may exist in only one picture. The missing
    // side reads as "(none)", so a queue that appeared or vanished is reported as changed.
    QSet<QString> keys;
    for (auto it = before.begin(); it != before.end(); ++it) keys.insert(it.key());
    for (auto it = after.begin(); it != after.end(); ++it) keys.insert(it.key());
    QStringList out;
    for (const QString& k : keys)
        if (before.value(k, QStringLiteral("(none)")) != after.value(k, QStringLiteral("(none)"))) out << k;
    // QSet has no fixed order; sorting makes the result repeatable.
    out.sort();
    return out;
}

// Any singer's queue counts as the same kind of part, whoever the action concerned. An unknown
// action name falls through to false, which forbids every part.
bool may_change(const QString& action, const QString& part) {
    const bool queue = part.startsWith(QStringLiteral("queue:"));
    const auto state = [&](std::initializer_list<const char*> keys) {
        for (const char* k : keys)
            if (part == QStringLiteral("state:") + QLatin1String(k)) return true;
        return false;
    };
    if (action == QLatin1String("add_singer"))
        return part == QLatin1String("singers") || part == QLatin1String("rotation") ||
               state({"current_singer", "pinned_next"});
    if (action == QLatin1String("queue")) return queue;
    if (action == QLatin1String("key_tempo")) return queue || part == QLatin1String("prefs");
    if (action == QLatin1String("next") || action == QLatin1String("stop") || action == QLatin1String("finish") ||
        action == QLatin1String("resume"))
        return queue || part == QLatin1String("history") ||
               state({"current_singer", "playing_item", "pinned_next", "skip_once", "away"});
    if (action == QLatin1String("undo"))
        return queue || part == QLatin1String("history") || part == QLatin1String("rotation") ||
               state({"current_singer", "pinned_next", "skip_once"});
    if (action == QLatin1String("new_night"))
        return queue || part == QLatin1String("rotation") ||
               state({"current_singer", "night_started", "away", "prev_night", "playing_item", "pinned_next", "skip_once"});
    if (action == QLatin1String("bring_back"))
        return queue || part == QLatin1String("rotation") || state({"current_singer", "away", "night_started"});
    return false;  // background music, waits: nothing of the show
}

int queued_total(const ShowState& s) {
    int n = 0;
    // Items are joined by ';', so two separators mean three songs. Without the empty check, an
    // empty part would count as one.
    for (auto it = s.begin(); it != s.end(); ++it)
        if (it.key().startsWith(QStringLiteral("queue:")) && !it.value().isEmpty())
            n += int(it.value().count(QLatin1Char(';'))) + 1;
    return n;
}

// "12:" and its digest give 12; a map with no history part gives 0.
int history_count(const ShowState& s) { return s.value(QStringLiteral("history")).section(QLatin1Char(':'), 0, 0).toInt(); }

QStringList broken_rules(const QString& db_path) {
    SQLite::Database con(db_path.toStdString(), SQLite::OPEN_READWRITE, 10000);
    QStringList out;
    // Each query returns one number, and anything above zero breaks its rule. Rotation places 1,
    // 2, 2, 3 form one group with more than one row, so the count is 1. NULL or empty marks are
    // exempt, as they point at nothing.
    const std::pair<const char*, const char*> rules[] = {
        {"SELECT COUNT(*) FROM rotation WHERE singer_id NOT IN (SELECT id FROM singers)", "a rotation row names no singer"},
        {"SELECT COUNT(*) FROM (SELECT pos FROM rotation GROUP BY pos HAVING COUNT(*) > 1)", "two rotation rows share a place"},
        {"SELECT COUNT(*) FROM queue WHERE singer_id NOT IN (SELECT id FROM singers)", "a queued song belongs to no singer"},
        {"SELECT COUNT(*) FROM (SELECT singer_id, pos FROM queue GROUP BY singer_id, pos HAVING COUNT(*) > 1)",
         "two queued songs share a place"},
        {"SELECT COUNT(*) FROM history WHERE singer_id NOT IN (SELECT id FROM singers)", "a history row names no singer"},
        {"SELECT COUNT(*) FROM state WHERE k = 'playing_item' AND v IS NOT NULL AND v <> '' AND "
         "CAST(v AS INTEGER) NOT IN (SELECT id FROM queue)",
         "the playing song is not a queued one"},
        {"SELECT COUNT(*) FROM state WHERE k = 'current_singer' AND v IS NOT NULL AND v <> '' AND "
         "CAST(v AS INTEGER) NOT IN (SELECT id FROM singers)",
         "the turn arrow points at no singer"},
    };
    for (const auto& [sql, what] : rules) {
        SQLite::Statement q(con, sql);
        if (q.executeStep() && q.getColumn(0).getInt() > 0) out << QString::fromLatin1(what);
    }
    // SQLite answers with a single row "ok" when the file is sound, otherwise with rows of
    // problems, of which only the first is reported.
    SQLite::Statement check(con, "PRAGMA integrity_check");
    if (check.executeStep() && check.getColumn(0).getString() != "ok")
        out << QStringLiteral("integrity check: ") + QString::fromStdString(check.getColumn(0).getString());
    return out;
}

}  // namespace velmora::soak
