#pragma once
// The song row changes of a writer that finds them one file at a time (the folder watch): each
// is gathered as the files are read, outside any transaction, and the gathered changes are
// written in their order in one SongWrite once they fill a batch (db::bulk_limits(): a thousand
// changes, or about 50 ms since the first was gathered, or sooner when a change of the show
// waits for the lock), so the lock is held for the writes alone and a copy of thousands of songs
// costs a commit per batch, not one per file. The writing holds the lock for that work at most
// too: when it takes longer, or a change comes to wait meanwhile, the batch goes on in a second
// SongWrite. Every SongWrite gives way to the changes that wait before it begins. LibraryWorker
// only (the connection's thread).

#include "velmora/db/write_turns.h"
#include "velmora/library/rows.h"

#include <QString>

#include <memory>
#include <vector>

namespace SQLite {
class Database;
class Statement;
}  // namespace SQLite

namespace velmora::library {

class SongBatch {
public:
    explicit SongBatch(SQLite::Database& con, db::BatchLimits limits = db::bulk_limits());
    // Drops what is gathered and not written (a failure has gone to the caller).
    ~SongBatch();
    SongBatch(const SongBatch&) = delete;
    SongBatch& operator=(const SongBatch&) = delete;

    // Each gathers one change, then writes the batch when it is full. Database errors reach the
    // caller; the batch that failed is rolled back and dropped.
    // The song row of a file: inserted, or updated by path (LibraryManager::_UPSERT).
    void upsert(SongFileRow row);
    // The row of one path; `counted`: whether the row it takes counts in removed().
    void remove(const QString& path, bool counted = true);
    // Every row whose path starts with `prefix` (a folder's path and its separator).
    void remove_below(const QString& prefix);

    // Writes what is gathered now. Once it returns, every change gathered so far is committed
    // and noted in the song journal (the song search's copy takes it over from there); on a
    // connection that does not sync its commits it reaches the disk with the log's next sync
    // (db::batch_written, db::run_ended).
    void flush();

    // The rows the written removals (those counted) took away, in all.
    int removed() const { return _removed; }

private:
    struct Change {
        enum class Kind { upsert, remove, remove_below };
        Kind kind;
        SongFileRow row;  // upsert: the row; remove, remove_below: row.path is the path or prefix
        bool counted = true;
    };
    void _gathered();

    SQLite::Database& _con;
    db::BatchLimits _limits;
    db::BatchClock _clock;  // of the changes gathered
    std::vector<Change> _changes;
    std::unique_ptr<SQLite::Statement> _upsert, _remove, _remove_below;  // prepared at the first use
    int _removed = 0;
};

}  // namespace velmora::library
