#pragma once
// A restored database is made of the program's own tables: a backup's rows are copied into a
// new file that the program's schema makes, so nothing of the backup's own table definitions
// (CHECK constraints, DEFAULTs, generated columns, collations) comes into the live database.
// Only values the program itself could have stored are taken, and none of them passes through
// this program's memory: SQLite copies the rows itself, and refuses a value past its column's
// cap before reading it.
//
// Runs on the calling thread, on a connection of its own.

#include "velmora/db/value_caps.h"

#include <QString>

#include <chrono>
#include <functional>

namespace velmora::backup {

// What a restore takes, by the kind of column: the caps of the show's tables (db/value_caps.h),
// which every door that writes them holds its values to. A singer's name (singers.name,
// singer_aliases.alias): at most this many UTF-16 units, valid UTF-8 without NUL;
inline constexpr int RESTORED_NAME_MAX = db::NAME_UNITS_MAX;
// a file's path: at most this many bytes without NUL, each part at most this many UTF-16 units;
inline constexpr int RESTORED_PATH_MAX = db::PATH_BYTES_MAX;
inline constexpr int RESTORED_PATH_PART_MAX = db::PATH_PART_UNITS_MAX;
// a value of the show's kept state (state.v: the last night's rotation and queues, as JSON);
inline constexpr int RESTORED_KEPT_MAX = db::KEPT_BYTES_MAX;
// every other value.
inline constexpr int RESTORED_TEXT_MAX = db::TEXT_BYTES_MAX;

// Makes the database `dest` (which must not exist) with the program's schema and copies into
// it the rows of every program table the database file `from` holds (opened read-only with
// its schema distrusted), each column the program has taken from the column of that name. A
// column the backup lacks gets the program's default; the backup's other columns are left
// behind; a BLOB where the program keeps other values is converted to the column's type.
// Throws UserError(`refusal`), and logs "Backup refused: " with the table and column, when a
// program table in `from` has none of the program's columns, lacks a column the program needs
// a value in, holds one of them as a generated column, holds a value past the caps above, or
// has rows the program's constraints refuse. A copy still running `time_limit` after the call
// is interrupted (OperationalError with SQLITE_INTERRUPT). The program's database errors pass
// for everything else (a full disk). `moved_on`, when given, is told the part done (0 to 1).
void copy_into_own_tables(const QString& from, const QString& dest, const QString& refusal,
                          std::chrono::milliseconds time_limit,
                          const std::function<void(double)>& moved_on = {});

}  // namespace velmora::backup
