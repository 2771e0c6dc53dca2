#pragma once
// The chunked writes of song rows: changes of `songs` made in short transactions that make way
// for the show's own writers between them (db/write_turns.h), and many rows to a statement with
// the stamp moved on once per chunk. The folder scan and the name re-read write through them.

#include <QByteArray>
#include <QtGlobal>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace SQLite {
class Database;
class Statement;
}  // namespace SQLite

namespace velmora::library {

struct SongFileRow;
class StampQuery;

// Runs `sql` (a change of `songs`) once per row, binding row i with bind(statement, i), in
// SongWrites of at most `size` rows and the work of db::bulk_limits(), each giving way to the
// changes that wait for the lock before it begins (db::give_way), so that other writers get in
// between. A failure rolls the open transaction back and goes on to the caller.
void _write_in_chunks(SQLite::Database& con, const char* sql, qsizetype count,
                      const std::function<void(SQLite::Statement&, qsizetype)>& bind, qsizetype size = 200);

// Runs `change`, a change of `songs` limited to the rows with ids above placeholder 1 up to
// placeholder 2 ("... WHERE id > ? AND id <= ? AND ..."), over the whole table, range after range
// of at most `size` rows in id order, each its own SongWrite (which makes way for the changes
// that wait for the lock before it begins); bind(statement) binds its placeholders from 3 on.
// Returns the rows changed in all. A failure rolls the open range back and goes on to the caller.
int _change_in_ranges(SQLite::Database& con, const std::string& change,
                      const std::function<void(SQLite::Statement&)>& bind = {}, qsizetype size = 250);

// A statement that writes several rows at once: `head`, then `row` once per row (joined by
// ", "), then `tail`; each row takes `params` placeholders.
struct RowsSql {
    const char* head;
    const char* row;
    const char* tail;
    int params;
};
// The song rows the scan writes (insert or update, keeping a stored length while the file's
// mtime is unchanged) and removes (by path).
extern const RowsSql SONG_UPSERT;
extern const RowsSql SONG_DELETE;

// Rows that share one statement in _write_rows_in_chunks.
inline constexpr qsizetype ROWS_PER_STATEMENT = 50;

// The same as _write_in_chunks for a statement over several rows: up to ROWS_PER_STATEMENT
// rows go in one statement, binding row i from placeholder `first` with bind(statement, i,
// first). The rows of `songs` cost far less this way: its stamp triggers are set up once per
// statement, not once per row; the rows change in the same order, one by one, as before.
void _write_rows_in_chunks(SQLite::Database& con, const RowsSql& sql, qsizetype count,
                           const std::function<void(SQLite::Statement&, qsizetype, int)>& bind, qsizetype size = 200);

// While one lives, its connection no longer runs the stamp triggers of `songs` (a setting of
// that connection alone); RowsWriter then moves the stamp on itself, once per chunk, by the
// number of rows its statements changed: the number the triggers would have added, one per row
// inserted, updated or removed. The triggers stay on when they are not exactly the program's own
// (a file made by other means), and come back on when it goes. Only for a connection that runs
// nothing but such writes meanwhile: any other change of `songs` on it would not move the stamp.
class StampTriggersOff {
public:
    explicit StampTriggersOff(SQLite::Database& con);
    ~StampTriggersOff();
    StampTriggersOff(const StampTriggersOff&) = delete;
    StampTriggersOff& operator=(const StampTriggersOff&) = delete;

    // Whether the triggers were turned off.
    bool active() const { return _active; }

private:
    SQLite::Database& _con;
    bool _active = false;
};

// _write_rows_in_chunks for a writer of many batches: its prepared statements are kept from one
// call of write() to the next (preparing a statement of many rows costs as much as a few rows).
class RowsWriter {
public:
    RowsWriter(SQLite::Database& con, const RowsSql& sql);
    ~RowsWriter();
    RowsWriter(const RowsWriter&) = delete;
    RowsWriter& operator=(const RowsWriter&) = delete;

    void write(qsizetype count, const std::function<void(SQLite::Statement&, qsizetype, int)>& bind, qsizetype size = 200);

private:
    SQLite::Database& _con;
    const RowsSql& _sql;
    std::unique_ptr<SQLite::Statement> _full, _rest;  // ROWS_PER_STATEMENT rows; _rest_rows rows
    qsizetype _rest_rows = 0;
    std::unique_ptr<SQLite::Statement> _stamp;  // moves the stamp on without the triggers
    std::unique_ptr<StampQuery> _stamp_query;  // reads the stamp before and after each chunk
};

// The rows' texts in UTF-8 as write_song_rows binds them; a writer of many batches keeps one
// from batch to batch, and with it the memory it took.
struct SongRowTexts {
    QByteArray utf8;
    std::vector<qsizetype> at;
};

// Writes the song rows (insert or update by path, SONG_UPSERT) through the writer, in order,
// their texts made in `kept` when given.
void write_song_rows(RowsWriter& writer, const std::vector<SongFileRow>& rows, SongRowTexts* kept = nullptr);

}  // namespace velmora::library
