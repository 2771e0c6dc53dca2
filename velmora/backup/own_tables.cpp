#include "velmora/backup/own_tables.h"

#include "velmora/backup/log.h"
#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/db/schema.h"
#include "velmora/db/sql.h"

#include <QUrl>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::backup {
namespace {

std::string quoted(const std::string& name) {
    std::string out = "\"";
    for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::string literal(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

using Kind = db::ValueKind;
using db::breach_of;
using db::max_bytes;

struct KindOf {
    const char* table;
    const char* column;
    Kind kind;
};
// Every column not listed holds Kind::text.
constexpr KindOf COLUMN_KINDS[] = {
    {"singers", "name", Kind::name},     {"singer_aliases", "alias", Kind::name}, {"songs", "path", Kind::path},
    {"songs", "root", Kind::path},       {"queue", "path", Kind::path},           {"history", "path", Kind::path},
    {"bad_files", "path", Kind::path},   {"path_moves", "old", Kind::path},       {"path_moves", "new", Kind::path},
    {"state", "v", Kind::kept},
};

Kind kind_of(const std::string& table, const std::string& column) {
    for (const KindOf& k : COLUMN_KINDS)
        if (table == k.table && column == k.column) return k.kind;
    return Kind::text;
}

// The first value a copy refused: where it was and why.
struct Breach {
    std::string where;
    std::string why;
};

// velmora_fits(value, kind, 'table.column'): the value as it is, or an error when it breaks
// its kind's caps (told in the Breach the function was made with).
void fits(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_value* v = argv[0];
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
        const char* p = type == SQLITE_TEXT ? reinterpret_cast<const char*>(sqlite3_value_text(v))
                                            : static_cast<const char*>(sqlite3_value_blob(v));
        const int n = sqlite3_value_bytes(v);
        if (std::optional<std::string> why = breach_of(Kind(sqlite3_value_int(argv[1])), std::string_view(p ? p : "", size_t(n)))) {
            auto* breach = static_cast<Breach*>(sqlite3_user_data(ctx));
            breach->where = reinterpret_cast<const char*>(sqlite3_value_text(argv[2]));
            breach->why = *why;
            sqlite3_result_error(ctx, "a value the program would not store", -1);
            return;
        }
    }
    sqlite3_result_value(ctx, v);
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
                        "SELECT name FROM main.sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                        "ORDER BY rowid");
    while (q.executeStep()) tables.push_back({q.getColumn(0).getString(), {}});
    for (auto& [table, columns] : tables) {
        SQLite::Statement info(con, "SELECT name, type, \"notnull\", dflt_value IS NULL, pk FROM pragma_table_info(?, 'main')");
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
    SQLite::Statement info(con, "SELECT name, hidden FROM pragma_table_xinfo(?, 'backup')");
    info.bind(1, table);
    while (info.executeStep()) columns[info.getColumn(0).getString()] = info.getColumn(1).getInt();
    return columns;
}

[[noreturn]] void refuse(const QString& refusal, const QString& why) {
    log::warning(lcBackup(), QStringLiteral("Backup refused: %1").arg(log::plain(why)));
    throw UserError(refusal);
}

// One table's copy as SQLite runs it.
struct TableCopy {
    std::string table;
    std::vector<std::string> columns;  // the program's columns the backup has
    std::string insert;
    int limit = 0;                     // the longest row it may hold, in bytes
    double rows = 0;                   // about how many rows it has, and their first and last row id
    sqlite3_int64 first = 0;
};

// The copies to run, in the schema's order; refuses a table that can't give the program its rows.
std::vector<TableCopy> plan_copies(SQLite::Database& con,
                                   const std::vector<std::pair<std::string, std::vector<OwnColumn>>>& tables,
                                   const QString& refusal) {
    std::vector<TableCopy> copies;
    for (const auto& [table, columns] : tables) {
        const std::map<std::string, int> theirs = backup_columns(con, table);
        if (theirs.empty()) continue;  // an older file without this table: it stays empty
        TableCopy copy;
        copy.table = table;
        // A row may hold every value at its cap (SQLite's length limit holds whole rows too).
        qint64 limit = 0;
        for (const OwnColumn& c : columns)
            if (theirs.count(c.name)) limit += max_bytes(kind_of(table, c.name));
        copy.limit = int(std::min<qint64>(limit, std::numeric_limits<int>::max()));
        std::string picked, values;
        for (const OwnColumn& c : columns) {
            const auto it = theirs.find(c.name);
            if (it == theirs.end()) {
                if (c.needed) refuse(refusal, QString::fromStdString(table + " has no column " + c.name));
                continue;
            }
            if (it->second != 0) refuse(refusal, QString::fromStdString(table + "." + c.name + " is not a plain column"));
            const std::string col = quoted(c.name);
            std::string value = c.type.empty() ? col
                                               : "CASE typeof(" + col + ") WHEN 'blob' THEN CAST(" + col + " AS " +
                                                     c.type + ") ELSE " + col + " END";
            // SQLite's length limit stops a value past the row's room before reading it; each
            // value read is held to its own column's cap and rules.
            value = "velmora_fits(" + value + ", " + std::to_string(int(kind_of(table, c.name))) + ", " +
                    literal(table + "." + c.name) + ")";
            const std::string sep = picked.empty() ? "" : ", ";
            picked += sep + col;
            values += sep + value;
            copy.columns.push_back(c.name);
        }
        if (picked.empty()) refuse(refusal, QString::fromStdString(table + " has none of the program's columns"));
        // Read from the table itself, never one of its indexes: an index entry is read whole,
        // past the length limit, to find its row.
        const std::string source = " FROM backup." + quoted(table) + " NOT INDEXED";
        copy.insert = "INSERT INTO main." + quoted(table) + " (" + picked + ") SELECT " + values + source;
        try {
            // Row ids come in order; a table without them (never one of the program's) just
            // counts as small.
            const sqlite3_int64 first = con.execAndGet("SELECT rowid" + source + " ORDER BY rowid LIMIT 1").getInt64();
            const sqlite3_int64 last = con.execAndGet("SELECT rowid" + source + " ORDER BY rowid DESC LIMIT 1").getInt64();
            copy.first = first;
            copy.rows = double(last) - double(first) + 1.0;
        } catch (const SQLite::Exception&) {
            // No rows, or no row ids.
        }
        copies.push_back(std::move(copy));
    }
    return copies;
}

// The deadline of the copy and how far it has come, checked every few thousand steps of
// SQLite's machine: the share of the rows copied is read off the last row id written.
struct Watch {
    std::chrono::steady_clock::time_point deadline;
    sqlite3* con = nullptr;
    const std::function<void(double)>* moved_on = nullptr;
    const TableCopy* copy = nullptr;
    double before = 0;  // the rows of the tables done, and of them all
    double total = 0;
};

int watch(void* p) {
    auto* w = static_cast<Watch*>(p);
    if (std::chrono::steady_clock::now() > w->deadline) return 1;
    if (w->moved_on && *w->moved_on && w->copy && w->total > 0) {
        const double in_table = std::clamp(double(sqlite3_last_insert_rowid(w->con) - w->copy->first) + 1.0, 0.0, w->copy->rows);
        try {
            (*w->moved_on)((w->before + in_table) / w->total);
        } catch (...) {
            // Telling how far it has come never stops the copy.
        }
    }
    return 0;
}

// The table's column that holds a value past the statement's length limit (SQLite reads no
// such value), for the log.
std::string too_long_column(SQLite::Database& con, const TableCopy& copy) {
    for (const std::string& c : copy.columns) {
        try {
            con.exec("SELECT count(*) FROM backup." + quoted(copy.table) + " NOT INDEXED WHERE substr(" + quoted(c) +
                     ", 1, 1) IS NULL");
        } catch (const SQLite::Exception& e) {
            if ((e.getErrorCode() & 0xff) == SQLITE_TOOBIG)
                return copy.table + "." + c + " " + db::length_breach(kind_of(copy.table, c));
        }
    }
    return copy.table + " has a row longer than " + std::to_string(copy.limit) + " bytes";
}

}  // namespace

void copy_into_own_tables(const QString& from, const QString& dest, const QString& refusal,
                          std::chrono::milliseconds time_limit, const std::function<void(double)>& moved_on) {
    Watch w;
    w.deadline = std::chrono::steady_clock::now() + time_limit;
    Breach breach;
    SQLite::Database out = db::guarded([&] {
        return SQLite::Database(dest.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_URI);
    });
    sqlite3* h = out.getHandle();
    sqlite3_extended_result_codes(h, 1);
    db::create_schema(out);
    const auto tables = db::guarded([&] { return own_tables(out); });
    w.con = h;
    w.moved_on = &moved_on;
    sqlite3_progress_handler(h, 4096, watch, &w);
    const int default_limit = sqlite3_limit(h, SQLITE_LIMIT_LENGTH, -1);
    std::vector<TableCopy> copies;
    const TableCopy* running = nullptr;
    try {
        db::guarded([&] {
            // The backup's schema is distrusted: nothing in it runs a function of the program's
            // (the check function is for top-level statements only) or an unsafe one of SQLite's.
            out.exec("PRAGMA trusted_schema=OFF");
            // Room for the new file's indexes while the rows go in (they come in row id order,
            // the indexes' entries do not): a fixed amount, whatever the backup holds.
            out.exec("PRAGMA main.cache_size=-65536");
            if (sqlite3_create_function_v2(h, "velmora_fits", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY,
                                           &breach, fits, nullptr, nullptr, nullptr) != SQLITE_OK)
                throw SQLite::Exception(h);
            SQLite::Statement attach(out, "ATTACH DATABASE ? AS backup");
            attach.bind(1, QUrl::fromLocalFile(from).toString(QUrl::FullyEncoded).toStdString() + "?mode=ro");
            attach.exec();
            // No value longer than the general cap is read but in a table's own copy.
            sqlite3_limit(h, SQLITE_LIMIT_LENGTH, RESTORED_TEXT_MAX);
            copies = plan_copies(out, tables, refusal);
            for (const TableCopy& c : copies) w.total += c.rows;
            SQLite::Transaction tx(out);
            for (const TableCopy& c : copies) {
                running = &c;
                w.copy = &c;
                // Rows the schema puts in (a counter's first row) make way for the backup's.
                out.exec("DELETE FROM main." + quoted(c.table));
                sqlite3_limit(h, SQLITE_LIMIT_LENGTH, c.limit);
                out.exec(c.insert);
                sqlite3_limit(h, SQLITE_LIMIT_LENGTH, RESTORED_TEXT_MAX);
                w.before += c.rows;
                if (moved_on && w.total > 0) moved_on(w.before / w.total);
            }
            running = nullptr;
            w.copy = nullptr;
            tx.commit();
            sqlite3_limit(h, SQLITE_LIMIT_LENGTH, default_limit);
            out.exec("DETACH DATABASE backup");
        });
    } catch (const DatabaseError& e) {
        w.copy = nullptr;
        if (!breach.where.empty()) refuse(refusal, QString::fromStdString(breach.where + " " + breach.why));
        if (e.code() == SQLITE_TOOBIG && running)
            refuse(refusal, QString::fromStdString(db::guarded([&] { return too_long_column(out, *running); })));
        // Rows a table of the program can't hold (a missing value, a duplicate): not a backup
        // the program made.
        if (e.code() == SQLITE_CONSTRAINT || e.code() == SQLITE_MISMATCH) refuse(refusal, e.message());
        throw;
    }
    sqlite3_progress_handler(h, 0, nullptr, nullptr);
}

}  // namespace velmora::backup
