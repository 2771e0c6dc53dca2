#pragma once
// The singers' song history as a CSV table for spreadsheets and for the history import of
// another computer: UTF-8 with a byte-order mark, CR LF record ends, eight columns.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace velmora::backup {

// The column headers, in order.
const QStringList& HISTORY_HEADERS();

// One field as written: quoted when it holds a comma, a double quote, CR or LF (inner
// double quotes doubled). With `guard_formula`, a value a spreadsheet would take for a
// formula (starting with =, +, -, @, tab or CR) gets a leading apostrophe first.
QByteArray csv_field(const QByteArray& value, bool guard_formula);

// Every history row joined to its singer, ordered by singer name (NOCASE), then sung-at.
// Eight values per row: name, sung_at, artist, title, discid, key, tempo, path.
SQLite::Statement _history_rows(SQLite::Database& con);

// Writes the whole table to `path` (created or replaced) and returns the number of data
// records. Throws OSError (file) or a database error.
qint64 _write_history_csv(SQLite::Database& con, const QString& path);

// The same for the live show database, over a connection of its own. The file is written
// beside `path` and renamed over it once complete, so a failure leaves `path` as it was.
qint64 export_history_csv(const QString& path);

}  // namespace velmora::backup
