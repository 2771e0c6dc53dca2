// ShowDB: saved singers, look-alike names and sign-up aliases.
#include "velmora/db/connection.h"
#include "velmora/db/names.h"
#include "velmora/db/showdb.h"
#include "velmora/db/sql.h"
#include "velmora/base/fold.h"

#include <algorithm>

namespace velmora::db {
namespace {

// A search text matched literally by LIKE ... ESCAPE '!'.
QString like_pattern(const QString& search) {
    QString escaped = search;
    // The escape character must be doubled first: run later, this step would also double the "!"
    // that the next two lines put before "%" and "_". A search for "50%_!" ends as "%50!%!_!!%".
    escaped.replace(QLatin1Char('!'), QLatin1String("!!"));
    escaped.replace(QLatin1Char('%'), QLatin1String("!%"));
    escaped.replace(QLatin1Char('_'), QLatin1String("!_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

}  // namespace

QString ShowDB::singer_name(qint64 singer_id) const {
    return guarded([&] {
        // The result is copied into a QString before the use ends, because the end of the use
        // resets the statement. An unknown id reads as "?".
        const KeptStatements::Use st = _kept.use("SELECT name FROM singers WHERE id=?");
        bind_all(*st, singer_id);
        return st->executeStep() ? text(st->getColumn("name")) : QStringLiteral("?");
    });
}

bool ShowDB::rename_singer(qint64 singer_id, const QString& new_name) {
    const QString name = clean_name(new_name);
    if (name.isEmpty()) return false;
    return guarded([&] {
        // Excluding the singer's own id lets a rename that changes only capitals through; a name
        // held by another singer returns false and writes nothing.
        SQLite::Statement taken(con(), "SELECT id FROM singers WHERE name=? AND id<>?");
        bind_all(taken, name, singer_id);
        if (taken.executeStep()) return false;
        exec(con(), "UPDATE singers SET name=? WHERE id=?", name, singer_id);
        return true;
    });
}

QList<SingerListRow> ShowDB::all_singers(const QString& search) const {
    // One grouped pass over the history index gives every listed singer's count and latest time;
    // with a search, only the matching singers' part of the index is read.
    const bool filtered = !search.isEmpty();
    // The LEFT JOIN keeps singers without any history: their count becomes 0 and their latest time
    // stays NULL, which opt_text returns as no value.
    std::string sql =
        "SELECT s.id, s.name, s.created, COALESCE(h.sung, 0) AS sung, h.last_sung\n"
        "FROM singers s LEFT JOIN (\n"
        "  SELECT singer_id, COUNT(*) AS sung, MAX(sung_at) AS last_sung FROM history\n";
    if (filtered) sql += "  WHERE singer_id IN (SELECT id FROM singers WHERE name LIKE ? ESCAPE '!')\n";
    sql += "  GROUP BY singer_id) h ON h.singer_id = s.id";
    // The outer filter is needed besides the inner one: the inner only narrows the counted
    // history, so alone it would still list the other singers, with a count of 0.
    if (filtered) sql += " WHERE s.name LIKE ? ESCAPE '!'";
    sql += " ORDER BY s.name COLLATE NOCASE";
    return guarded([&] {
        SQLite::Statement st(con(), sql);
        // Both placeholders take the same pattern, the subquery's first; without a search the
        // statement has none and nothing is bound.
        if (filtered) bind_all(st, like_pattern(search), like_pattern(search));
        QList<SingerListRow> rows;
        while (st.executeStep()) {
            rows << SingerListRow{st.getColumn("id").getInt64(), text(st.getColumn("name")),
                                  text(st.getColumn("created")), st.getColumn("sung").getInt64(),
                                  opt_text(st.getColumn("last_sung"))};
        }
        return rows;
    });
}

SingerStats ShowDB::singer_stats(qint64 singer_id) const {
    return guarded([&] {
        SQLite::Statement st(con(), "SELECT COUNT(*), MAX(sung_at) FROM history WHERE singer_id=?");
        bind_all(st, singer_id);
        // An aggregate without GROUP BY yields exactly one row, so the step needs no check: a
        // singer with no history gives 0 and no latest time.
        st.executeStep();
        return SingerStats{st.getColumn(0).getInt64(), opt_text(st.getColumn(1))};
    });
}

// Expects a name already passed through clean_name. The cheap query answers first, and only a miss
// costs the pass over all singers: "ÉMILE" finds a saved "Émile" there, while "Emile" does not.
std::optional<qint64> ShowDB::_singer_by_name(const QString& cleaned) const {
    return guarded([&]() -> std::optional<qint64> {
        // The NOCASE collation of the name column ignores ASCII capitals only...
        SQLite::Statement exact(con(), "SELECT id FROM singers WHERE name=?");
        bind_all(exact, cleaned);
        if (exact.executeStep()) return exact.getColumn("id").getInt64();
        // ...so capitals beyond ASCII are compared by full case folding (accents still count).
        const QString folded = text::casefold(cleaned);
        SQLite::Statement all(con(), "SELECT id, name FROM singers");
        while (all.executeStep()) {
            if (text::casefold(text(all.getColumn("name"))) == folded) return all.getColumn("id").getInt64();
        }
        return std::nullopt;
    });
}

qint64 ShowDB::find_or_create_singer(const QString& name) {
    const QString cleaned = clean_name(name);
    if (cleaned.isEmpty()) throw ValueError(QStringLiteral("empty singer name"));
    if (auto id = _singer_by_name(cleaned)) return *id;
    // Reached only when no saved name matches. The new id is read from the same connection
    // straight after, before another insert can change it.
    exec(con(), "INSERT INTO singers(name, created) VALUES (?, ?)", cleaned, now_str());
    return con().getLastInsertRowid();
}

// Looks up exactly as find_or_create_singer does but never inserts; a name that cleans to nothing
// gives no id instead of a ValueError.
std::optional<qint64> ShowDB::singer_id_for(const QString& name) const {
    const QString cleaned = clean_name(name);
    if (cleaned.isEmpty()) return std::nullopt;
    return _singer_by_name(cleaned);
}

QList<SimilarSinger> ShowDB::similar_singers(const QString& name, const QList<qint64>& tonight, int limit) const {
    // Candidates are gathered first, so the scan's statement has ended before singer_stats runs
    // its own query for each of them.
    QList<SimilarSinger> found = guarded([&] {
        SQLite::Statement st(con(), "SELECT id, name FROM singers");
        QList<SimilarSinger> rows;
        while (st.executeStep()) {
            const QString saved = text(st.getColumn("name"));
            // A saved name that counts as the same name is left out too: only different names that
            // could be confused with this one are offered.
            if (!names_could_match(name, saved) || same_name(name, saved)) continue;
            SimilarSinger r;
            r.id = st.getColumn("id").getInt64();
            r.name = saved;
            rows << r;
        }
        return rows;
    });
    for (SimilarSinger& r : found) {
        const SingerStats stats = singer_stats(r.id);
        r.sung = stats.sung;
        r.last = stats.last.value_or(QLatin1String(""));
        r.tonight = tonight.contains(r.id);
    }
    rank_similar(found);
    // Cut after ranking, so the limit drops the lowest ranked. A negative length would make mid
    // return the whole list, hence the clamp to 0.
    return found.mid(0, std::max(limit, 0));
}

void ShowDB::delete_singer(qint64 singer_id) {
    static const char* const owned[] = {"DELETE FROM rotation WHERE singer_id=?", "DELETE FROM queue WHERE singer_id=?",
                                        "DELETE FROM history WHERE singer_id=?", "DELETE FROM prefs WHERE singer_id=?"};
    // All deletions succeed or fail together: an error thrown before the commit rolls them back.
    // Inside a caller's transaction this is a savepoint, so the outer one still decides.
    Transaction tx(con());
    for (const char* sql : owned) exec(con(), sql, singer_id);
    exec(con(), "DELETE FROM singers WHERE id=?", singer_id);
    // SQLite hands a deleted last id to the next new singer: nothing of this person (sign-up
    // names, phone link, phone requests) may pass to them. Tables not made yet are skipped.
    const auto has_table = [this](const char* name) {
        return guarded([&] {
            SQLite::Statement st(con(), "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?");
            bind_all(st, name);
            return st.executeStep();
        });
    };
    if (has_table("singer_aliases")) exec(con(), "DELETE FROM singer_aliases WHERE singer_id=?", singer_id);
    if (has_table("phone_links")) {
        if (has_table("phone_unlinks")) {
            // Must run before the links are deleted, since it reads the phones from them. The time
            // is in Unix seconds: Julian day 2440588.5 is one day past the epoch and gives 86400.
            exec(con(),
                 "INSERT OR REPLACE INTO phone_unlinks(phone, at) "
                 "SELECT phone, (julianday('now') - 2440587.5) * 86400.0 FROM phone_links WHERE singer_id=?",
                 singer_id);
        }
        exec(con(), "DELETE FROM phone_links WHERE singer_id=?", singer_id);
    }
    if (has_table("phone_history_sent")) exec(con(), "DELETE FROM phone_history_sent WHERE singer_id=?", singer_id);
    if (has_table("form_requests")) {
        // The table may exist without this column, and an UPDATE naming an absent column would
        // throw and undo the whole deletion.
        const bool has_sid = guarded([&] {
            SQLite::Statement st(con(), "SELECT 1 FROM pragma_table_info('form_requests') WHERE name='phone_sid'");
            return st.executeStep();
        });
        // The requests themselves stay; only their tie to the singer is cleared.
        if (has_sid) exec(con(), "UPDATE form_requests SET phone_sid=NULL WHERE phone_sid=?", singer_id);
    }
    tx.commit();
}

std::optional<qint64> ShowDB::alias_for(const QString& typed) const {
    const QString cleaned = clean_name(typed);
    if (cleaned.isEmpty()) return std::nullopt;
    try {
        return guarded([&]() -> std::optional<qint64> {
            // The join drops an alias whose singer no longer exists, so a returned id had a singer
            // row when read.
            SQLite::Statement st(con(),
                                 "SELECT a.singer_id FROM singer_aliases a JOIN singers s ON s.id=a.singer_id "
                                 "WHERE a.alias=?");
            bind_all(st, cleaned);
            if (!st.executeStep()) return std::nullopt;
            return st.getColumn("singer_id").getInt64();
        });
    } catch (const OperationalError&) {
        // A table not made yet fails as SQLITE_ERROR, which guarded turns into OperationalError;
        // that simply means no alias.
        return std::nullopt;
    }
}

void ShowDB::remember_alias(const QString& typed, qint64 singer_id) {
    const QString cleaned = clean_name(typed);
    if (cleaned.isEmpty()) return;
    // Runs on every call, ahead of the insert that needs the table.
    exec(con(), SINGER_ALIASES_TABLE);
    exec(con(), "INSERT OR REPLACE INTO singer_aliases(alias, singer_id, created) VALUES (?, ?, ?)", cleaned, singer_id,
         now_str());
}

void ShowDB::forget_alias(const QString& typed) {
    try {
        // Cleaned as remember_alias cleans it, so the same typed text finds its row.
        exec(con(), "DELETE FROM singer_aliases WHERE alias=?", clean_name(typed));
    } catch (const OperationalError&) {
        // No alias table yet (it is made by the first alias): there is nothing to forget.
    }
}

}  // namespace velmora::db
