#pragma once
// What the host is told when a change of the show could not be written: one sentence naming
// what was not kept and why, in the host's words ("Ann was not added: the disk is full.").

#include <QString>

namespace velmora::show {

// True for SQLite's primary result codes that say the file could not be written (a full disk,
// an I/O error, a lock kept, a file that is read-only, unreachable or damaged), as opposed to
// a change the schema refuses or a fault of the program.
bool cannot_write(int primary_code);

// Why SQLite could not write, from its primary result code; `lock_wait_ms` is how long the
// change waited for a lock another program held (SQLITE_BUSY).
QString not_kept_cause(int primary_code, int lock_wait_ms);

// "<what>: <cause>." — `what` names the change ("Ann was not added").
QString not_kept(const QString& what, int primary_code, int lock_wait_ms);

// A song as the host's sentence names it: its title, else its file's name without the folder.
QString song_for_host(const QString& title, const QString& path);

// The host's words when the show's latest changes could not be brought to the disk after
// they were written (they are in the database; a power cut may take them).
QString not_synced(const QString& detail);

}  // namespace velmora::show
