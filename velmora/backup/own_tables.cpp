#include "velmora/backup/own_tables.h"

#include "velmora/backup/log.h"
#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/db/schema.h"
#include "velmora/db/sql.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>

#include <map>
#include <string>
#include <vector>

namespace velmora::backup {
namespace {

std::string quoted(const std::string& name) {
    std::string out = "\"";
    for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

struct OwnColumn {
    std::string name;
    std::string type;  // as declared: INTEGER, TEXT, REAL
    bool needed;       // NOT NULL without a default (and no row id alias)
};

// The program's tables in the order its schema makes them, with their columns.
std::vector<std::pair<std::string, std::vector<OwnColumn>>> own_tables(SQLite::Database& con) {
    std::vector<std::pair<std::string, std::vector<OwnColumn>>> tables;
    SQLite::Statement q(con,
                        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                        "ORDER BY rowid");
    while (q.executeStep()) tables.push_back({q.getColumn(0).getString(), {}});
    for (auto& [table, columns] : tables) {
        SQLite::Statement info(con, "SELECT name, type, \"notnull\", dflt_value IS NULL, pk FROM pragma_table_info(?)");
        info.bind(1, table);
        while (info.executeStep()) {
            const std::string type = info.getColumn(1).getString();
            const bool row_id = info.getColumn(4).getInt() == 1 && type == "INTEGER";
            columns.push_back({info.getColumn(0).getString(), type,
                               info.getColumn(2).getInt() != 0 && info.getColumn(3).getInt() != 0 && !row_id});
        }
    }
    return tables;
}

// The backup's columns of a table by name, with SQLite's "hidden" mark (1 for a hidden column
// of a virtual table, 2 and 3 for generated ones); empty when it has no such table.
std::map<std::string, int> backup_columns(SQLite::Database& con, const std::string& table) {
    std::map<std::string, int> columns;
    SQLite::Statement info(con, "SELECT name, hidden FROM pragma_table_xinfo(?)");
    info.bind(1, table);
    while (info.executeStep()) columns[info.getColumn(0).getString()] = info.getColumn(1).getInt();
    return columns;
}

// Binds a value read from the backup as it is, by its storage class.
void bind_as_read(SQLite::Statement& st, int at, const SQLite::Column& v) {
    switch (v.getType()) {
    case SQLITE_INTEGER: st.bind(at, v.getInt64()); break;
    case SQLITE_FLOAT: st.bind(at, v.getDouble()); break;
    case SQLITE_TEXT: st.bind(at, v.getString()); break;
    case SQLITE_BLOB: st.bind(at, v.getBlob(), v.getBytes()); break;
    default: st.bind(at); break;
    }
}

[[noreturn]] void refuse(const QString& refusal, const QString& why) {
    log::warning(lcBackup(), QStringLiteral("Backup refused: %1").arg(log::plain(why)));
    throw UserError(refusal);
}

}  // namespace

void copy_into_own_tables(OutsideDb& from, const QString& dest, const QString& refusal) {
    SQLite::Database& in = from.con();
    SQLite::Database out = db::guarded(
        [&] { return SQLite::Database(dest.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE); });
    db::create_schema(out);
    try {
        db::guarded([&] {
            SQLite::Transaction tx(out);
            for (const auto& [table, columns] : own_tables(out)) {
                const std::map<std::string, int> theirs = backup_columns(in, table);
                if (theirs.empty()) continue;  // an older file without this table: it stays empty
                std::string picked, cast, marks;
                for (const OwnColumn& c : columns) {
                    const auto it = theirs.find(c.name);
                    if (it == theirs.end()) {
                        if (c.needed) refuse(refusal, QString::fromStdString(table + " has no column " + c.name));
                        continue;
                    }
                    if (it->second != 0) refuse(refusal, QString::fromStdString(table + "." + c.name + " is not a plain column"));
                    const std::string col = quoted(c.name);
                    const std::string sep = picked.empty() ? "" : ", ";
                    picked += sep + col;
                    marks += sep + "?";
                    cast += sep + (c.type.empty() ? col
                                                  : "CASE typeof(" + col + ") WHEN 'blob' THEN CAST(" + col + " AS " +
                                                        c.type + ") ELSE " + col + " END");
                }
                if (picked.empty()) refuse(refusal, QString::fromStdString(table + " has none of the program's columns"));
                // Rows the schema puts in (a counter's first row) make way for the backup's.
                out.exec("DELETE FROM " + quoted(table));
                SQLite::Statement read(in, "SELECT " + cast + " FROM " + quoted(table));
                SQLite::Statement write(out, "INSERT INTO " + quoted(table) + " (" + picked + ") VALUES (" + marks + ")");
                const int n = read.getColumnCount();
                while (read.executeStep()) {
                    for (int i = 0; i < n; ++i) bind_as_read(write, i + 1, read.getColumn(i));
                    write.exec();
                    write.reset();
                }
            }
            tx.commit();
        });
    } catch (const DatabaseError& e) {
        // Rows a table of the program can't hold (a missing value, a duplicate): not a backup
        // the program made.
        if (e.code() == SQLITE_CONSTRAINT || e.code() == SQLITE_MISMATCH) refuse(refusal, e.message());
        throw;
    }
}

}  // namespace velmora::backup
