#include "velmora/db/connection.h"

#include "velmora/db/sql.h"
#include "velmora/base/log.h"
#include "velmora/platform/private_files.h"

#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

VELMORA_LOGGER(lcDb, "velmora.db")

namespace velmora::db {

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

const char* const SINGER_ALIASES_TABLE =
    "CREATE TABLE IF NOT EXISTS singer_aliases (alias TEXT PRIMARY KEY COLLATE NOCASE, singer_id INTEGER NOT NULL, "
    "created TEXT)";

std::unique_ptr<SQLite::Database> connect(const QString& path) {
    return guarded([&] {
        auto con = std::make_unique<SQLite::Database>(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE,
                                                      10000);
        sqlite3* h = con->getHandle();
        sqlite3_extended_result_codes(h, 1);
        // The file may come from outside (a restored backup): its schema gets no trust, and
        // statements cannot write to the schema or otherwise damage the file on purpose.
        sqlite3_db_config(h, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        con->exec("PRAGMA trusted_schema=OFF");
        con->exec("PRAGMA journal_mode=WAL");
        con->exec("PRAGMA synchronous=NORMAL");
        con->exec("PRAGMA busy_timeout=10000");
        // A row that INSERT OR REPLACE pushes out of `songs` moves the songs' stamp on too.
        con->exec("PRAGMA recursive_triggers=ON");
        return con;
    });
}

void init_db(const QString& path) {
    if (!path.isEmpty() && !path.startsWith(QLatin1Char(':'))) platform::make_private_file(path);  // made 0600
    auto con = connect(path);
    guarded([&] { con->exec(SCHEMA); });
    QString answer = guarded([&] {
        SQLite::Statement st(*con, "PRAGMA quick_check");
        return st.executeStep() ? text(st.getColumn(0)) : QString();
    });
    if (answer != QLatin1String("ok"))
        log::error(lcDb(), QStringLiteral("Database integrity check reported: %1").arg(answer));
}

QString stored_time(const QDateTime& when) {
    return when.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString now_str() { return stored_time(QDateTime::currentDateTime()); }

}  // namespace velmora::db
