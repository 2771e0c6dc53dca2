#pragma once
// Whole-table changes of the songs table that follow the host's library settings: forgetting
// every file's scan time so the next scan reads each file again, and dropping the plain audio
// rows when plain audio is left out. Each goes over the table a few hundred rows to a write
// (_change_in_ranges: the show's changes get in between; the search copy hears of the rows
// changed). Run on the connection's own thread; database errors reach the
// caller.

namespace SQLite {
class Database;
}

namespace velmora::db { class ShowDB; }

namespace velmora::library {

// Sets the stored modification time of every song row to 0; the number of rows changed.
int forget_scan_times(SQLite::Database& con);
// Deletes every row whose extension, lower-cased, is one of CDG_AUDIO_EXTS; the number deleted.
// A CD+G song is stored as its .cdg row and never as its partner audio file, so each of these
// rows is a plain audio file.
int drop_plain_audio_rows(SQLite::Database& con);
// The same two over the show database's own connection (GUI thread).
int forget_scan_times(const db::ShowDB& sdb);
int drop_plain_audio_rows(const db::ShowDB& sdb);

}  // namespace velmora::library
