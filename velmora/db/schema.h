#pragma once
// Every table, index, trigger and view of the show database, listed in one place: the
// statements that make them, one script per room that owns them. Start-up creates them all
// from here; a room that uses its tables before start-up has run (a test, an older file) runs
// its own script again, which only creates what is missing. The check of a database that comes
// from outside (a backup being restored) accepts exactly the objects these scripts make.
//
// A new table, index, trigger or view goes into its room's script here and nowhere else.

#include <SQLiteCpp/Database.h>

#include <map>
#include <string>
#include <vector>

namespace velmora::db {

// Moves on whenever an object is added here or changes shape; start-up stores it as the
// file's user_version.
inline constexpr int SCHEMA_VERSION = 2;

// The core tables, indexes and triggers: songs, singers, rotation, queue, history, key
// changes, bad files, state and sign-up aliases (one script).
extern const char* const SCHEMA;
// The sign-up alias table alone (also in SCHEMA), run by whoever writes an alias.
extern const char* const SINGER_ALIASES_TABLE;
// The request inbox and the phone tables (room requests).
extern const char* const REQUESTS_TABLES;
// Imported rename lists (room history_import).
extern const char* const PATH_MOVES_TABLE;
// Songs singers asked for that the library lacks (room songbook).
extern const char* const WANTED_TABLE;

// One room's part of the schema.
struct SchemaPart {
    const char* owner;
    const char* script;
};
// Every part, the core first.
const std::vector<SchemaPart>& schema_parts();

// Runs one script on the connection; failures are thrown as the program's database errors.
void create_part(SQLite::Database& con, const char* script);
// Runs every part's script, then stores SCHEMA_VERSION when the file holds another number.
void create_schema(SQLite::Database& con);

// An object as SQLite records it once the scripts have run: its type ("table", "index",
// "trigger", "view"), the table it belongs to and its stored statement.
struct SchemaObject {
    std::string type;
    std::string table;
    std::string sql;
};
// Every object the scripts make, by name (SQLite's own "sqlite_..." objects left out).
const std::map<std::string, SchemaObject>& schema_objects();

}  // namespace velmora::db
