#pragma once
// The show database file: its schema, the rules every connection is opened with, the start-up
// step that creates what is missing and checks the file, and the text form of stored times.
//
// One connection per thread: every thread that uses the database opens its own with connect().

#include "velmora/config/paths.h"
#include "velmora/db/schema.h"

#include <SQLiteCpp/Database.h>

#include <QDateTime>
#include <QString>
#include <memory>

namespace velmora::db {

class DiskSync;

// What a write-ahead log emptied by a checkpoint is cut back to ("PRAGMA journal_size_limit"):
// about what SQLite's automatic checkpoint lets it reach (1000 pages of 4 KiB).
inline constexpr qint64 WAL_SIZE_LIMIT = 4 * 1024 * 1024;

// Opens (creating when missing) the database file in autocommit mode with the busy wait of
// busy_timeout_ms() (wait_in_turn, write_turns.h: bulk writers make way for it), write-ahead logging and "synchronous=FULL" (a commit is on the disk when it
// returns, so a power cut loses nothing reported done), and a log emptied by a checkpoint is cut
// back to WAL_SIZE_LIMIT bytes. Every connection also distrusts the schema (trusted_schema=OFF)
// and runs in SQLite's defensive mode, since the file may come from a restored backup. Failures
// are thrown as the program's database errors.
std::unique_ptr<SQLite::Database> connect(const QString& path = config::DB_PATH());

// How long a statement waits for another connection's lock before it fails, in milliseconds
// (10,000 unless changed): each connection takes the value current when connect() makes it.
int busy_timeout_ms();
void set_busy_timeout_ms(int ms);

// Readies a connection of the GUI thread, which must answer the host at once:
// - it no longer copies the write-ahead log into the file itself when a commit leaves the log
//   at `checkpoint_pages` pages or more; the commit hands the copy (a passive checkpoint) to
//   the worker thread "db-checkpoint", which does it on a connection of its own, so the log
//   still stops growing;
// - while another connection holds the lock it wants, it tries again every couple of
//   milliseconds (up to busy_timeout_ms() in all) rather than SQLite's back-off, which sleeps
//   up to a tenth of a second past the moment the lock is free (wait_for_locks). The program's
//   own bulk writers let go of the lock between short batches, so only another program holds
//   it past that wait; the change then fails as busy rather than freeze the window for good,
//   and the show tells the host what was not kept (show/not_kept.h).
// Does nothing to the checkpoints of a connection without a file. This form leaves the
// connection syncing its own commits ("synchronous=FULL").
void tune_for_gui(SQLite::Database& con, int checkpoint_pages = 1000);
// The same, with `sync` bringing the commits to the disk: the connection commits without
// waiting for the disk ("synchronous=NORMAL") and counts each commit with sync.committed(),
// whose thread syncs the log at once (disk_sync.h says when a change counts as done) and does
// the checkpoints in place of "db-checkpoint". A `sync` that is not ready leaves the connection
// as the form above does. `sync` outlives `con`.
void tune_for_gui(SQLite::Database& con, DiskSync& sync);

// Whether a GUI connection waits for a lock another connection holds (as tune_for_gui set
// it up) or fails at once with SQLITE_BUSY (for a write that may just as well be skipped).
void wait_for_locks(SQLite::Database& con, bool wait);

// The main database file of a connection ("PRAGMA database_list"); empty for a database without
// a file. Errors reach the caller.
QString database_file(SQLite::Database& con);

// Creates every missing table, index and trigger of the schema (schema.h) and stores names kept
// from before the doors held them as the doors do (name_repair.h), then runs a quick integrity check and logs
// "Database integrity check reported: ..." when it does not answer "ok" (start-up goes on).
// Throws when the file cannot be opened or the schema cannot be applied; its own connection is
// closed in every case.
void init_db(const QString& path = config::DB_PATH());

// init_db in two steps, so that the start-up need not wait for the check: prepare_db creates
// what is missing of the schema and holds the stored names (throws as init_db does) in commits
// that do not wait for the disk, and leaves the log for the show's connection (ShowDB, whose
// log thread syncs them with its first sync: connection.cpp says why); check_db runs the quick integrity
// check on a connection of its own and logs its answer as init_db does, or its failure
// ("Database integrity check failed"); it never throws and may run on any thread.
void prepare_db(const QString& path = config::DB_PATH());
void check_db(const QString& path = config::DB_PATH());

// A time as stored in the database: local time "YYYY-MM-DD HH:MM:SS".
QString stored_time(const QDateTime& when);
// The current local time as stored time text.
QString now_str();

}  // namespace velmora::db
