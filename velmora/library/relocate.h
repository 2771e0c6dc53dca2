#pragma once
// Finding a queued song whose file is gone: the library copy with the same file name, else the
// one with the same artist and title. Two scans of the songs table and one file test per
// candidate, so it runs on a worker thread with that thread's own connection.

#include "velmora/db/records.h"

#include <SQLiteCpp/Database.h>

#include <QString>

#include <optional>

namespace velmora::db { class ShowDB; }

namespace velmora::library {

// `text` for a LIKE pattern with ESCAPE '\': "\", "%" and "_" stand for themselves.
QString like_literal(const QString& text);

// The path of an existing library file that stands in for the queued row's missing file: the
// first songs row (in the table's order) whose file name equals the row's (ASCII letters in any
// case; "/" or "\" separate folders) and that exists on disk; else, when the row has a title,
// the first whose artist and title give the same song key and that exists. None when nothing
// qualifies. Database failures are thrown as the program's database errors.
std::optional<QString> find_moved_song(const db::QueueRow& row, SQLite::Database& con);
// The same over the show database's own connection (GUI thread).
std::optional<QString> find_moved_song(const db::QueueRow& row, const db::ShowDB& sdb);

}  // namespace velmora::library
