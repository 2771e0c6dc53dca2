#pragma once
// Small helpers every user of the show database shares: turning SQLite's failures into the
// program's database errors (with SQLite's primary and extended codes kept), binding values,
// reading columns by name, statements kept prepared on a connection, and an explicit
// transaction that rolls back unless committed.

#include "velmora/base/errors.h"
#include "velmora/db/write_turns.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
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

// Statements kept prepared on one connection, found again by their SQL text: a statement run
// over and over (the look-ups of every turn and every redraw) is prepared once, and its columns
// are found by name once. A use resets its statement when it ends, so a kept statement never
// holds a read of the file or a transaction open, and its bindings go with it. A text already in
// use (a use inside another of the same text) gets a statement of its own for that use. Kept
// for fixed texts only: nothing limits how many it keeps. SQLite prepares a kept statement anew
// by itself after a change of the schema, but the places of the columns read by name are
// looked up once: a kept text reads tables whose columns stay as they are while it is open.
//
// Belongs to its connection and so to the connection's thread; it must end before the
// connection closes.
class KeptStatements {
public:
    explicit KeptStatements(SQLite::Database& con) : _con(con) {}
    KeptStatements(const KeptStatements&) = delete;
    KeptStatements& operator=(const KeptStatements&) = delete;

    // One use of a statement: the kept one, reset and unbound when the use ends.
    class Use {
    public:
        Use(Use&& other) noexcept : _st(std::exchange(other._st, nullptr)), _busy(std::exchange(other._busy, nullptr)),
                                    _own(std::move(other._own)) {}
        Use& operator=(Use&&) = delete;
        ~Use();
        SQLite::Statement& operator*() const { return *_st; }
        SQLite::Statement* operator->() const { return _st; }

    private:
        friend class KeptStatements;
        Use(SQLite::Statement& st, bool* busy) : _st(&st), _busy(busy) {}
        explicit Use(std::unique_ptr<SQLite::Statement> own) : _st(own.get()), _own(std::move(own)) {}
        SQLite::Statement* _st;
        bool* _busy = nullptr;                   // the kept statement's mark, cleared at the end
        std::unique_ptr<SQLite::Statement> _own;  // a statement of this use's own
    };

    // The statement for `sql`, prepared on its first use. SQLiteCpp's failure to prepare it
    // reaches the caller (inside `guarded`, the program's database error).
    Use use(std::string_view sql);
    qsizetype size() const { return qsizetype(_kept.size()); }

private:
    struct Kept {
        std::unique_ptr<SQLite::Statement> st;
        bool busy = false;
    };
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    SQLite::Database& _con;
    std::unordered_map<std::string, Kept, TextHash, std::equal_to<>> _kept;
};

// exec() on a kept statement.
template <class... Args>
int exec(KeptStatements& kept, std::string_view sql, const Args&... args) {
    return guarded([&] {
        const KeptStatements::Use st = kept.use(sql);
        bind_all(*st, args...);
        return st->exec();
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
// A write transaction is a show change that bulk writers make way for (a ShowTurn, write_turns.h)
// from before it asks for the lock until it ends; a bulk one (a batch of a bulk writer) asks for
// the lock as a write does, after giving way to the changes that wait (give_way).
class Transaction {
public:
    enum Mode { write, read, bulk };
    explicit Transaction(SQLite::Database& con, Mode mode = write);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    // Commits; a failure is thrown as the program's database error (and rolled back).
    void commit();

private:
    std::optional<ShowTurn> _turn;  // a write outside any other transaction, until it ends
    SQLite::Database& _con;
    bool _nested = false;
    bool _done = false;
};

}  // namespace velmora::db
