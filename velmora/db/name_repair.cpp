/*
 * Rewrites stored singer names and sign-up aliases that break the limits of a name. SQLite first
 * picks out candidates with a broad filter, then clean_name decides: a candidate it leaves
 * unchanged is skipped and not counted. Singers are made unique by a number, while an alias that
 * cannot be kept is deleted. Both passes share one transaction.
 */
#include "velmora/db/name_repair.h"

#include "velmora/db/names.h"
#include "velmora/db/sql.h"
#include "velmora/db/value_caps.h"

#include <QList>

#include <string>
#include <utility>

namespace velmora::db {
namespace {

// The rows of `table` whose `column` may break a name's caps: a NUL, a control character, or
// more bytes than a name field's characters could take one each.
std::string suspect_names(const char* table, const char* column) {
    // Table and column are pasted into the statement, so they must be fixed identifiers. The casts
    // to BLOB matter: length() of a text stops at the first NUL and counts characters, not bytes.
    // Names in multi-byte letters may be picked although they are within the cap.
    const std::string c = column;
    return "SELECT rowid, " + c + " FROM " + table + " WHERE instr(CAST(" + c + " AS BLOB), x'00') > 0 OR length(CAST(" +
           c + " AS BLOB)) > " + std::to_string(NAME_UNITS_MAX) + " OR " + c +
           " GLOB ('*[' || char(1) || '-' || char(31) || char(127) || '-' || char(159) || ']*')";
}

// Collects the rows before returning, so the SELECT is finished by the time the caller updates the
// same table.
QList<std::pair<qint64, QString>> suspects(SQLite::Database& con, const char* table, const char* column) {
    QList<std::pair<qint64, QString>> rows;
    SQLite::Statement st(con, suspect_names(table, column));
    while (st.executeStep()) rows.append({st.getColumn(0).getInt64(), text(st.getColumn(1))});
    return rows;
}

bool taken(SQLite::Database& con, const char* sql, const QString& name, qint64 rowid) {
    SQLite::Statement st(con, sql);
    bind_all(st, name, rowid);
    return st.executeStep();
}

}  // namespace

int hold_stored_names(SQLite::Database& con) {
    Transaction tx(con);
    int changed = guarded([&] {
        int n = 0;
        for (const auto& [id, name] : suspects(con, "singers", "name")) {
            const QString held = clean_name(name);
            if (held == name) continue;
            const QString base = held.isEmpty() ? QStringLiteral("Singer %1").arg(id) : held;
            QString free = base;
            // With "Anna" taken this tries "Anna (2)", then "Anna (3)". Each try starts from base,
            // so suffixes do not pile up, and the 12 units held back fit the blank, the brackets
            // and nine digits. Names changed earlier in this loop are seen too.
            for (int i = 2; taken(con, "SELECT 1 FROM singers WHERE name=? AND id<>?", free, id); ++i)
                free = cut_units(base, NAME_UNITS_MAX - 12) + QStringLiteral(" (%1)").arg(i);
            exec(con, "UPDATE singers SET name=? WHERE id=?", free, id);
            ++n;
        }
        for (const auto& [rowid, alias] : suspects(con, "singer_aliases", "alias")) {
            const QString held = clean_name(alias);
            if (held == alias) continue;
            if (held.isEmpty() || taken(con, "SELECT 1 FROM singer_aliases WHERE alias=? AND rowid<>?", held, rowid))
                exec(con, "DELETE FROM singer_aliases WHERE rowid=?", rowid);
            else
                exec(con, "UPDATE singer_aliases SET alias=? WHERE rowid=?", held, rowid);
            ++n;
        }
        return n;
    });
    // Reached only when both passes succeeded; an exception leaves the function before the commit.
    tx.commit();
    return changed;
}

}  // namespace velmora::db
