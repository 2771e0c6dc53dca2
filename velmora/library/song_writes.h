#pragma once
// Every change this program makes to the `songs` table goes through a SongWrite: the writer's
// statements run in one write transaction, SQLite tells which rows they touched, and once the
// transaction is committed those row ids are noted in a journal kept per database file. A copy
// of the table kept in memory (the song search's) reads the journal to take over just the
// changed rows. A change the journal holds no note of (another process, a statement run outside
// a SongWrite) still shows in the table's stamp, and such a copy reads the table whole again.

#include "velmora/db/sql.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct sqlite3_stmt;

namespace SQLite {
class Database;
}

namespace velmora::library {

// The read of a connection's stamp (song_journal::stamp), prepared once for the many SongWrites
// of one writer. Reads exactly what song_journal::stamp reads.
class StampQuery {
public:
    explicit StampQuery(SQLite::Database& con);
    ~StampQuery();
    StampQuery(const StampQuery&) = delete;
    StampQuery& operator=(const StampQuery&) = delete;

    std::optional<int64_t> read();

private:
    SQLite::Database& _con;
    sqlite3_stmt* _st = nullptr;  // none while the database has no stamp table
};

class SongWrite {
public:
    // Opens the write transaction ("BEGIN IMMEDIATE") once the changes that wait for the lock
    // have had their turn (db::give_way). Database errors reach the caller. A writer
    // of many transactions passes its own StampQuery, which must outlive this.
    explicit SongWrite(SQLite::Database& con, StampQuery* stamp = nullptr);
    // Rolls back what is not committed.
    ~SongWrite();
    SongWrite(const SongWrite&) = delete;
    SongWrite& operator=(const SongWrite&) = delete;

    // Commits, then notes the changed rows. A failure is thrown as the program's database error
    // (and rolled back; nothing is noted).
    void commit();

private:
    static void on_change(void* self, int op, const char* database, const char* table, long long rowid);

    std::optional<int64_t> _stamp() const;

    SQLite::Database& _con;
    StampQuery* _stamp_query;
    std::optional<int64_t> _before;
    std::vector<int64_t> _ids;
    bool _done = false;
};

// Runs one statement with bound arguments as its own SongWrite; the number of rows it changed.
template <class... Args>
int song_exec(SQLite::Database& con, const char* sql, const Args&... args) {
    SongWrite write(con);
    const int changed = db::exec(con, sql, args...);
    write.commit();
    return changed;
}

namespace song_journal {

// The stamp of `songs` as `con` reads it now: a number every change of a song row moves on.
// None when the database has no stamp (a file made by other means).
std::optional<int64_t> stamp(SQLite::Database& con);
// The key under which the journal keeps the notes of `con`'s database.
std::string file_of(SQLite::Database& con);
// The ids of the rows changed from stamp `from` to stamp `to` (sorted, each once), when notes
// cover every change in between; none otherwise (also when they have been dropped: the journal
// keeps only the latest notes).
std::optional<std::vector<int64_t>> changed_between(const std::string& file, int64_t from, int64_t to);

}  // namespace song_journal

}  // namespace velmora::library
