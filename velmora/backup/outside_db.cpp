#include "velmora/backup/outside_db.h"

#include "velmora/db/schema.h"
#include "velmora/db/sql.h"

#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <string>

namespace velmora::backup {
namespace {

int past_deadline(void* deadline) {
    return std::chrono::steady_clock::now() > *static_cast<std::chrono::steady_clock::time_point*>(deadline) ? 1 : 0;
}

// The statement's leading words, upper case, single spaces. SQL's words are ASCII: only ASCII
// letters change, the same in every locale (Turkish upper-cases 'i' to a letter of its own).
std::string lead(const std::string& sql) {
    std::string out;
    for (char c : sql.substr(0, 64)) {
        if (c == ' ' || (c >= '\t' && c <= '\r')) {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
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
    const auto& own = db::schema_objects();
    return db::guarded([&] {
        QStringList foreign;
        SQLite::Statement q(_con, "SELECT type, name, tbl_name, COALESCE(sql, '') FROM sqlite_master");
        while (q.executeStep()) {
            const std::string type = q.getColumn(0).getString(), name = q.getColumn(1).getString();
            const std::string table = q.getColumn(2).getString(), sql = q.getColumn(3).getString();
            const auto it = own.find(name);
            bool ok = false;
            if (it == own.end()) {
                // Only SQLite itself may name an object "sqlite_..." (its sequence and statistics
                // tables, the indexes behind UNIQUE and PRIMARY KEY).
                ok = name.rfind("sqlite_", 0) == 0 && plain_object(type, sql);
            } else if (it->second.type == type && it->second.table == table) {
                // A table or index is taken in any plain form (older files have fewer columns, an
                // added column changes the stored text). A trigger or view is taken only word for
                // word: one under the program's name with another body would run inside the live
                // database.
                ok = type == "trigger" || type == "view" ? it->second.sql == sql : plain_object(type, sql);
            }
            if (!ok) foreign << QString::fromStdString(type + " " + name);
        }
        return foreign;
    });
}

}  // namespace velmora::backup
