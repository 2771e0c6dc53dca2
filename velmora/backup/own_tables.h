#pragma once
// A restored database is made of the program's own tables: a backup's rows are copied into a
// new file that the program's schema makes, so nothing of the backup's own table definitions
// (CHECK constraints, DEFAULTs, generated columns, collations) comes into the live database.
//
// Runs on the calling thread, on connections of its own.

#include "velmora/backup/outside_db.h"

#include <QString>

namespace velmora::backup {

// Makes the database `dest` (which must not exist) with the program's schema and copies into
// it the rows of every program table `from` holds, each column the program has taken from the
// column of that name. A column the backup lacks gets the program's default; the backup's
// other columns are left behind; a BLOB where the program keeps other values is converted to
// the column's type. Throws UserError(`refusal`) when a program table in `from` has none of
// the program's columns, lacks a column the program needs a value in, holds one of them as a
// generated column, or has rows the program's constraints refuse. The program's database
// errors pass for everything else (a full disk).
void copy_into_own_tables(OutsideDb& from, const QString& dest, const QString& refusal);

}  // namespace velmora::backup
