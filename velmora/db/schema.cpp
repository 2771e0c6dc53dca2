/*
 * Holds the SQL scripts that make the show database and the code that runs them. schema_parts()
 * lists the scripts, and both create_schema() and schema_objects() walk that list, so the real
 * file and the reference description of it come from the same text. create_schema() applies them
 * to a given connection in one transaction and then sets the version. schema_objects() applies
 * them to a temporary database in memory and reads back what SQLite recorded.
 */
#include "velmora/db/schema.h"

#include "velmora/db/sql.h"

#include <SQLiteCpp/Statement.h>

namespace velmora::db {

// Each statement can run again on a filled database: existing objects are skipped, so editing a
// column here does not alter a table that already exists. INSERT OR IGNORE likewise keeps the
// songs_stamp counter, so an n of 57 stays 57. The triggers fire once per row: deleting 200 songs
// moves n on by 200. No foreign keys are declared, so whoever deletes a singer must remove the
// dependent rows too.
const char* const SCHEMA = R"SQL(
CREATE TABLE IF NOT EXISTS songs (
    id INTEGER PRIMARY KEY,
    path TEXT NOT NULL UNIQUE,
    root TEXT NOT NULL,
    artist TEXT DEFAULT '',
    title TEXT DEFAULT '',
    discid TEXT DEFAULT '',
    category TEXT DEFAULT '',
    duration REAL,
    mtime REAL,
    size INTEGER,
    ext TEXT,
    search TEXT DEFAULT ''
);
CREATE INDEX IF NOT EXISTS idx_songs_root ON songs(root);
CREATE INDEX IF NOT EXISTS idx_songs_artist ON songs(artist COLLATE NOCASE);
-- Files dropped on the lists are looked up by path without regard to letter case, which the
-- binary UNIQUE index of `path` cannot serve: this one makes that look-up a seek.
CREATE INDEX IF NOT EXISTS idx_songs_path_nocase ON songs(path COLLATE NOCASE);
-- A number that every change of a row of `songs` moves on, whoever makes it: copies of the
-- table kept in memory compare it to tell whether the songs changed at all.
CREATE TABLE IF NOT EXISTS songs_stamp (id INTEGER PRIMARY KEY CHECK (id = 1), n INTEGER NOT NULL);
INSERT OR IGNORE INTO songs_stamp (id, n) VALUES (1, 0);
CREATE TRIGGER IF NOT EXISTS songs_stamp_insert AFTER INSERT ON songs BEGIN UPDATE songs_stamp SET n = n + 1; END;
CREATE TRIGGER IF NOT EXISTS songs_stamp_update AFTER UPDATE ON songs BEGIN UPDATE songs_stamp SET n = n + 1; END;
CREATE TRIGGER IF NOT EXISTS songs_stamp_delete AFTER DELETE ON songs BEGIN UPDATE songs_stamp SET n = n + 1; END;
CREATE TABLE IF NOT EXISTS singers (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE COLLATE NOCASE,
    created TEXT,
    notes TEXT DEFAULT ''
);
CREATE TABLE IF NOT EXISTS rotation (
    pos INTEGER NOT NULL,
    singer_id INTEGER NOT NULL UNIQUE
);
CREATE TABLE IF NOT EXISTS queue (
    id INTEGER PRIMARY KEY,
    singer_id INTEGER NOT NULL,
    path TEXT NOT NULL,
    artist TEXT DEFAULT '',
    title TEXT DEFAULT '',
    discid TEXT DEFAULT '',
    duration REAL,
    key INTEGER DEFAULT 0,
    tempo INTEGER DEFAULT 100,
    pos INTEGER NOT NULL,
    added TEXT
);
CREATE INDEX IF NOT EXISTS idx_queue_singer ON queue(singer_id, pos);
CREATE TABLE IF NOT EXISTS history (
    id INTEGER PRIMARY KEY,
    singer_id INTEGER NOT NULL,
    path TEXT,
    artist TEXT,
    title TEXT,
    discid TEXT,
    key INTEGER DEFAULT 0,
    tempo INTEGER DEFAULT 100,
    sung_at TEXT
);
CREATE INDEX IF NOT EXISTS idx_history_singer ON history(singer_id);
-- Each singer's count and latest time straight from the index: the saved singers list reads
-- them for every singer on every keystroke of its search.
CREATE INDEX IF NOT EXISTS idx_history_singer_sung ON history(singer_id, sung_at);
-- Who sang a song tonight reads only tonight's rows, however long the history.
CREATE INDEX IF NOT EXISTS idx_history_sung ON history(sung_at);
CREATE TABLE IF NOT EXISTS prefs (
    singer_id INTEGER NOT NULL,
    song_key TEXT NOT NULL,
    key INTEGER DEFAULT 0,
    tempo INTEGER DEFAULT 100,
    PRIMARY KEY (singer_id, song_key)
);
CREATE TABLE IF NOT EXISTS bad_files (
    path TEXT PRIMARY KEY,
    mtime REAL,
    size INTEGER
);
CREATE TABLE IF NOT EXISTS state (
    k TEXT PRIMARY KEY,
    v TEXT
);
CREATE TABLE IF NOT EXISTS singer_aliases (alias TEXT PRIMARY KEY COLLATE NOCASE, singer_id INTEGER NOT NULL, created TEXT);
)SQL";

// Whichever of this and SCHEMA runs first makes the table, and SQLite keeps the text of that
// statement. The two definitions must therefore stay the same, spacing included, for the recorded
// sql to match schema_objects().
const char* const SINGER_ALIASES_TABLE =
    "CREATE TABLE IF NOT EXISTS singer_aliases (alias TEXT PRIMARY KEY COLLATE NOCASE, singer_id INTEGER NOT NULL, "
    "created TEXT)";


// UNIQUE(ts, raw) refuses a second request with the same two values, but SQLite counts NULLs as
// different, so rows without a ts never clash. A phone links to one singer at most, while one
// singer may have several phones.
const char* const REQUESTS_TABLES = R"SQL(
CREATE TABLE IF NOT EXISTS form_requests (id INTEGER PRIMARY KEY, ts TEXT, raw TEXT, name TEXT DEFAULT '', query TEXT DEFAULT '', note TEXT DEFAULT '', status TEXT NOT NULL DEFAULT 'new', got_at REAL, phone TEXT DEFAULT '', phone_sid INTEGER, UNIQUE(ts, raw));
CREATE TABLE IF NOT EXISTS phone_links (phone TEXT PRIMARY KEY, singer_id INTEGER NOT NULL, linked_at REAL, pushed INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS phone_history_sent (singer_id INTEGER PRIMARY KEY, sig TEXT);
CREATE TABLE IF NOT EXISTS phone_unlinks (phone TEXT PRIMARY KEY, at REAL);
)SQL";

const char* const PATH_MOVES_TABLE =
    "CREATE TABLE IF NOT EXISTS path_moves (id INTEGER PRIMARY KEY, old TEXT NOT NULL, new TEXT NOT NULL, "
    "source TEXT DEFAULT '', at REAL)";

// There is one row for each norm, and a new row already counts as asked once.
const char* const WANTED_TABLE =
    "CREATE TABLE IF NOT EXISTS wanted (id INTEGER PRIMARY KEY, artist TEXT DEFAULT '', title TEXT DEFAULT '', "
    "norm TEXT NOT NULL UNIQUE, asked INTEGER NOT NULL DEFAULT 1, singers TEXT DEFAULT '', first_at TEXT, "
    "last_at TEXT, done INTEGER NOT NULL DEFAULT 0)";

// A script missing from this list is neither run by create_schema() nor known to schema_objects().
// SINGER_ALIASES_TABLE needs no entry because SCHEMA contains its table.
const std::vector<SchemaPart>& schema_parts() {
    static const std::vector<SchemaPart> parts{
        {"db", SCHEMA},
        {"requests", REQUESTS_TABLES},
        {"history_import", PATH_MOVES_TABLE},
        {"songbook", WANTED_TABLE},
    };
    return parts;
}

// Execution stops at the first statement that fails. Without an open transaction the statements
// before it stay in effect.
void create_part(SQLite::Database& con, const char* script) {
    guarded([&] { con.exec(script); });
}

void create_schema(SQLite::Database& con) {
    // One transaction: a new profile's tables, indexes and triggers are one commit (one sync of
    // the disk at the first start rather than one for each), and a schema half made never shows.
    Transaction tx(con);
    for (const SchemaPart& part : schema_parts()) create_part(con, part.script);
    guarded([&] {
        if (con.execAndGet("PRAGMA user_version").getInt() != SCHEMA_VERSION)
            con.exec("PRAGMA user_version=" + std::to_string(SCHEMA_VERSION));
    });
    tx.commit();
}

const std::map<std::string, SchemaObject>& schema_objects() {
    // Built once, at the first call. If a script throws, the static stays uninitialised and the
    // next call tries again.
    static const std::map<std::string, SchemaObject> objects = guarded([] {
        SQLite::Database mem(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        for (const SchemaPart& part : schema_parts()) mem.exec(part.script);
        std::map<std::string, SchemaObject> found;
        // In LIKE a bare underscore matches any character, so it is escaped to drop only names
        // that really begin with "sqlite_", such as the automatic indexes behind UNIQUE columns.
        SQLite::Statement q(mem,
                            "SELECT type, name, tbl_name, COALESCE(sql, '') FROM sqlite_master "
                            "WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
        while (q.executeStep())
            found[q.getColumn(1).getString()] = {q.getColumn(0).getString(), q.getColumn(2).getString(),
                                                 q.getColumn(3).getString()};
        return found;
    });
    return objects;
}

}  // namespace velmora::db
