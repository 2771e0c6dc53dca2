#include "velmora/backup/outside_db.h"

#include "velmora/db/connection.h"
#include "velmora/db/sql.h"

#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <cctype>
#include <map>
#include <string>

namespace velmora::backup {
namespace {

// The type and stored text of every object the program's schema makes, by name.
struct OwnObject {
    std::string type;
    std::string sql;
};
const std::map<std::string, OwnObject>& own_objects() {
    static const std::map<std::string, OwnObject> objects = db::guarded([] {
        SQLite::Database mem(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        mem.exec(db::SCHEMA);
        std::map<std::string, OwnObject> found;
        SQLite::Statement q(mem, "SELECT type, name, COALESCE(sql, '') FROM sqlite_master");
        while (q.executeStep())
            found[q.getColumn(1).getString()] = {q.getColumn(0).getString(), q.getColumn(2).getString()};
        return found;
    });
    return objects;
}

int past_deadline(void* deadline) {
    return std::chrono::steady_clock::now() > *static_cast<std::chrono::steady_clock::time_point*>(deadline) ? 1 : 0;
}

// The statement's leading words, upper case, single spaces.
std::string lead(const std::string& sql) {
    std::string out;
    for (char c : sql.substr(0, 64)) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += char(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    return out;
}

// A plain table or index (never a virtual table, whose module would run code of its own).
bool plain_object(const std::string& type, const std::string& sql) {
    const std::string words = lead(sql);
    const auto starts = [&](const char* prefix) { return words.rfind(prefix, 0) == 0; };
    if (type == "table") return starts("CREATE TABLE ");
    if (type == "index") return sql.empty() || starts("CREATE INDEX ") || starts("CREATE UNIQUE INDEX ");
    return false;
}

}  // namespace

OutsideDb::OutsideDb(const QString& path, std::chrono::milliseconds time_limit)
    : _con(db::guarded([&] { return SQLite::Database(path.toStdString(), SQLite::OPEN_READONLY); })),
      _deadline(std::chrono::steady_clock::now() + time_limit) {
    sqlite3* h = _con.getHandle();
    sqlite3_extended_result_codes(h, 1);
    // Checked every few thousand virtual machine steps: cheap, and a statement that never ends
    // (an endless recursive view, a huge damaged file) is stopped near the deadline.
    sqlite3_progress_handler(h, 4096, past_deadline, &_deadline);
    db::guarded([&] { _con.exec("PRAGMA trusted_schema=OFF"); });
}

QStringList OutsideDb::foreign_objects() {
    const auto& own = own_objects();
    return db::guarded([&] {
        QStringList foreign;
        SQLite::Statement q(_con, "SELECT type, name, COALESCE(sql, '') FROM sqlite_master");
        while (q.executeStep()) {
            const std::string type = q.getColumn(0).getString(), name = q.getColumn(1).getString();
            const std::string sql = q.getColumn(2).getString();
            // Only SQLite itself may name an object "sqlite_..." (its sequence and statistics
            // tables, the indexes behind UNIQUE and PRIMARY KEY).
            const auto it = own.find(name);
            const bool known = it != own.end() ? it->second.type == type : name.rfind("sqlite_", 0) == 0;
            // The program's own triggers are taken only word for word: a trigger under one of
            // their names with another body would run inside the live database.
            const bool own_trigger = known && type == "trigger" && it != own.end() && it->second.sql == sql;
            const bool ok = own_trigger || (known && plain_object(type, sql));
            if (!ok) foreign << QString::fromStdString(type + " " + name);
        }
        return foreign;
    });
}

}  // namespace velmora::backup
