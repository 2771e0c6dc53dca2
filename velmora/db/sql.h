#pragma once
// Small helpers every user of the show database shares: turning SQLite's failures into the
// program's database errors (with SQLite's primary and extended codes kept), binding values,
// reading columns by name, and an explicit transaction that rolls back unless committed.

#include "velmora/base/errors.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>

#include <QString>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>

namespace velmora::db {

// True for SQLite's primary result codes that mean "the database could not do what was asked"
// (SQLITE_ERROR, PERM, ABORT, BUSY, LOCKED, READONLY, INTERRUPT, IOERR, FULL, CANTOPEN,
// PROTOCOL, EMPTY, SCHEMA): these become OperationalError.
bool is_operational(int primary_code);

// Throws the program's error for a failure of SQLiteCpp: OperationalError for the codes above,
// IntegrityError for a violated constraint or a type mismatch, DatabaseError for the rest
// (damaged file, not a database, misuse...). The message is SQLite's own.
[[noreturn]] void raise_db_error(const SQLite::Exception& e);

// Runs `f` and turns any SQLiteCpp failure inside it into the program's database error.
template <class F>
decltype(auto) guarded(F&& f) {
    try {
        return std::forward<F>(f)();
    } catch (const SQLite::Exception& e) {
        raise_db_error(e);
    }
}

// Binding values to the "?" placeholders (1-based). A QString always binds as text (a null
// QString as the empty text); an empty optional binds SQL NULL.
void bind_value(SQLite::Statement& st, int index, const QString& v);
void bind_value(SQLite::Statement& st, int index, const char* v);
void bind_value(SQLite::Statement& st, int index, double v);
void bind_value(SQLite::Statement& st, int index, std::nullopt_t);
template <class T, std::enable_if_t<std::is_integral_v<T>, int> = 0>
void bind_value(SQLite::Statement& st, int index, T v) {
    st.bind(index, static_cast<int64_t>(v));
}
template <class T>
void bind_value(SQLite::Statement& st, int index, const std::optional<T>& v) {
    if (v) {
        bind_value(st, index, *v);
    } else {
        st.bind(index);
    }
}

// Binds every argument in order, from placeholder 1.
template <class... Args>
void bind_all(SQLite::Statement& st, const Args&... args) {
    int index = 0;
    (bind_value(st, ++index, args), ...);
}

// Runs one statement that returns no rows, with bound arguments; returns the changed row count.
template <class... Args>
int exec(SQLite::Database& con, const char* sql, const Args&... args) {
    return guarded([&] {
        SQLite::Statement st(con, sql);
        bind_all(st, args...);
        return st.exec();
    });
}

// Reading columns. Text columns come back as QString (NULL as a null QString); the optional
// forms keep NULL apart from the empty text and from zero.
QString text(const SQLite::Column& c);
std::optional<QString> opt_text(const SQLite::Column& c);
std::optional<double> opt_real(const SQLite::Column& c);
std::optional<int64_t> opt_int(const SQLite::Column& c);

// An explicit transaction on one connection: begun when made, "COMMIT" by commit(), and
// "ROLLBACK" when it goes out of scope uncommitted (also after a failed commit), so that a
// failure never leaves a transaction open on the connection. Made while the connection is
// already inside a transaction, it is a savepoint of that one: commit() releases it into the
// outer transaction, and leaving it uncommitted rolls back only its own statements.
//
// A write transaction (the default) begins with "BEGIN IMMEDIATE": it takes the write lock at
// once, waiting the connection's busy time for another writer, so that no statement inside it
// fails later for a lock it could not wait for (in WAL mode a read that turns into a write
// cannot wait). A read transaction ("BEGIN") takes no lock: one consistent view for reads only.
class Transaction {
public:
    enum Mode { write, read };
    explicit Transaction(SQLite::Database& con, Mode mode = write);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    // Commits; a failure is thrown as the program's database error (and rolled back).
    void commit();

private:
    SQLite::Database& _con;
    bool _nested = false;
    bool _done = false;
};

}  // namespace velmora::db
