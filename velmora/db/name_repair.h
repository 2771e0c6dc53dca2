#pragma once
// Names stored before every door held them to what a name field takes (a phone's name that
// kept a NUL, a name another program's history gave at any length): such a name would make every
// backup of the show one its own restore refuses, so the start stores it as the doors do now.
//
// Runs on the connection it is handed.

namespace SQLite { class Database; }

namespace velmora::db {

// Stores each singer's and sign-up name that clean_name (names.h) would change as clean_name
// gives it: a singer whose held name another singer has already gets " (2)", " (3)" ... after
// it, a sign-up name that is left empty or taken goes. One transaction; returns how many names
// changed. Only names breaking the caps are looked at, found by SQLite itself. Throws the
// program's database errors.
int hold_stored_names(SQLite::Database& con);

}  // namespace velmora::db
