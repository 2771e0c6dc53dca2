#pragma once
// Following song files that the library tool renamed or moved: the recorded renames (its own
// journal and rename lists exported from it), chained into a map from every old path to the
// file's final path, and the stored history and queue rows re-pointed to files that exist.
// Logger "velmora.renames".

#include "velmora/config/paths.h"

#include <SQLiteCpp/Database.h>

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace velmora::db { class ShowDB; }

namespace velmora::history_import {

// One recorded rename or move, paths as recorded (journal rows may lack either).
struct RenamePair {
    std::optional<QString> old_path;
    std::optional<QString> new_path;
    bool operator==(const RenamePair&) const = default;
};

// The batch kinds of the library tool whose moves are followed.
inline const QStringList& FOLLOW_KINDS() {
    static const QStringList kinds{QStringLiteral("rename"), QStringLiteral("archive")};
    return kinds;
}

// The one compare form of a path: lexically normalised by the platform's rules (and lower-cased
// on Windows); a missing or empty path gives ".".
QString _norm(const std::optional<QString>& p);
// The two rule sets, both available everywhere (for tests).
QString _norm_posix(const QString& p);
QString _norm_windows(const QString& p);

// The library tool's database: "VelmoraLibrary/library.db" under VELMORALIB_DATA (on Windows,
// failing that, under the local application data folder); empty without a base folder.
QString library_db_path();

// The carried-out renames of the tool's "rename" and "archive" batches, oldest first. The file
// is foreign: it is opened read only with the schema distrusted; any SQLite error is logged at
// INFO and gives no pairs. An empty `db_path` means library_db_path().
QList<RenamePair> moves_from_library(const QString& db_path = QString());

// The show database's table of imported rename lists, created when missing.
void ensure_table(SQLite::Database& con);
QList<RenamePair> imported_moves(SQLite::Database& con);

// The pairs of a rename list (CSV: old path, new path, anything after ignored): header rows
// anywhere, short rows, rows with an empty cell and rows with a path past a path's caps
// (db/value_caps.h) skipped; bad UTF-8 read as U+FFFD. Throws
// OSError when the file cannot be read.
QList<RenamePair> read_rename_list(const QString& path);
// Stores a list's pairs (all or none) and returns how many; a list imported twice is stored twice.
int64_t import_rename_list(SQLite::Database& con, const QString& path);
// The same over the show database's own connection (GUI thread).
int64_t import_rename_list(const db::ShowDB& sdb, const QString& path);

// The non-empty parts of a path between "\" and "/".
QStringList _parts(const QString& p);
// Compare form of every old path → the file's final path as recorded.
QHash<QString, QString> chain(const QList<RenamePair>& pairs);
// Lower-cased file name → (old path of its first pair, final path), for names whose renames all
// end at the same file.
QHash<QString, std::pair<QString, QString>> _by_name(const QList<RenamePair>& pairs);
// The path that `p` (stored on this PC) gets from a rename recorded elsewhere, or none when the
// rename changed something above the part both paths share.
std::optional<QString> translate(const QString& p, const QString& old_path, const QString& new_path);

struct RepairCounts {
    int64_t history = 0;
    int64_t queue = 0;
    int64_t songs = 0;  // distinct files (compare forms) re-pointed in either table
    bool operator==(const RepairCounts&) const = default;
};
using ExistsTest = std::function<bool(const QString&)>;
// Whether a path names an existing file or folder; false when it cannot be checked.
bool path_exists(const QString& p);

// Re-points history and queue rows whose file is gone to the renamed file, when that exists.
// Database errors and a failing `exists` are passed on; rows re-pointed before stay.
RepairCounts repair(SQLite::Database& con, const QString& library_db = QString(),
                    const ExistsTest& exists = path_exists);
// The same over the show database's own connection (GUI thread).
RepairCounts repair(const db::ShowDB& sdb, const QString& library_db = QString(),
                    const ExistsTest& exists = path_exists);

}  // namespace velmora::history_import
