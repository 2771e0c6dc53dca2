#include "velmora/db/sql.h"

#include <sqlite3.h>

namespace velmora::db {

bool is_operational(int primary_code) {
    switch (primary_code) {
    case SQLITE_ERROR: case SQLITE_PERM: case SQLITE_ABORT: case SQLITE_BUSY: case SQLITE_LOCKED:
    case SQLITE_READONLY: case SQLITE_INTERRUPT: case SQLITE_IOERR: case SQLITE_FULL: case SQLITE_CANTOPEN:
    case SQLITE_PROTOCOL: case SQLITE_EMPTY: case SQLITE_SCHEMA:
        return true;
    default:
        return false;
    }
}

void raise_db_error(const SQLite::Exception& e) {
    // Connections report extended codes; the primary code is the low byte. SQLiteCpp's own
    // failures (a column name that does not exist...) carry -1.
    int extended = e.getExtendedErrorCode();
    int code = e.getErrorCode();
    if (code < 0) throw DatabaseError(QString::fromUtf8(e.what()), code, extended);
    if (extended <= 0) extended = code;
    int primary = code & 0xff;
    QString message = QString::fromUtf8(e.what());
    if (is_operational(primary)) throw OperationalError(message, primary, extended);
    if (primary == SQLITE_CONSTRAINT || primary == SQLITE_MISMATCH) throw IntegrityError(message, primary, extended);
    throw DatabaseError(message, primary, extended);
}

void bind_value(SQLite::Statement& st, int index, const QString& v) { st.bind(index, v.toStdString()); }
void bind_value(SQLite::Statement& st, int index, const char* v) { st.bind(index, v); }
void bind_value(SQLite::Statement& st, int index, double v) { st.bind(index, v); }
void bind_value(SQLite::Statement& st, int index, std::nullopt_t) { st.bind(index); }

QString text(const SQLite::Column& c) {
    if (c.isNull()) return QString();
    const char* p = c.getText();
    QString s = QString::fromUtf8(p, c.getBytes());
    // An empty text stays distinguishable from NULL.
    if (s.isNull()) s = QLatin1String("");
    return s;
}

std::optional<QString> opt_text(const SQLite::Column& c) {
    if (c.isNull()) return std::nullopt;
    return text(c);
}

std::optional<double> opt_real(const SQLite::Column& c) {
    if (c.isNull()) return std::nullopt;
    return c.getDouble();
}

std::optional<int64_t> opt_int(const SQLite::Column& c) {
    if (c.isNull()) return std::nullopt;
    return c.getInt64();
}

KeptStatements::Use::~Use() {
    if (!_st) return;  // moved from
    // Ends the statement's read at once; an error of its last step was the caller's already.
    _st->tryReset();
    try {
        _st->clearBindings();  // SQLite's own call cannot fail
    } catch (...) {
    }
    if (_busy) *_busy = false;
}

KeptStatements::Use KeptStatements::use(std::string_view sql) {
    auto it = _kept.find(sql);
    if (it == _kept.end()) {
        auto st = std::make_unique<SQLite::Statement>(_con, std::string(sql));
        it = _kept.emplace(std::string(sql), Kept{std::move(st), false}).first;
    } else if (it->second.busy) {
        return Use(std::make_unique<SQLite::Statement>(_con, std::string(sql)));
    }
    it->second.busy = true;
    return Use(*it->second.st, &it->second.busy);
}

Transaction::Transaction(SQLite::Database& con, Mode mode)
    : _con(con), _nested(!sqlite3_get_autocommit(con.getHandle())) {
    if (!_nested && mode == write) _turn.emplace();
    if (!_nested && mode == bulk) give_way(con);
    guarded([&] { _con.exec(_nested ? "SAVEPOINT velmora_step" : mode == read ? "BEGIN" : "BEGIN IMMEDIATE"); });
}

Transaction::~Transaction() {
    if (_done) return;
    // Some failures end the whole transaction by themselves; roll back only what is still open.
    sqlite3* h = _con.getHandle();
    if (!h || sqlite3_get_autocommit(h)) return;
    if (_nested) {
        // The innermost savepoint of this name is this one: undo its statements, then drop it.
        sqlite3_exec(h, "ROLLBACK TO velmora_step; RELEASE velmora_step", nullptr, nullptr, nullptr);
    } else {
        sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void Transaction::commit() {
    guarded([&] { _con.exec(_nested ? "RELEASE velmora_step" : "COMMIT"); });
    _done = true;
    _turn.reset();
}

}  // namespace velmora::db
