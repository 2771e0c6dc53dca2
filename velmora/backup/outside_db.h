#pragma once
// A database file that comes from outside (a backup someone handed the host): opened
// read-only with its schema distrusted, every statement on it under one time limit, and its
// objects compared with what the program's own schema makes.
//
// One connection, used on the thread that made it.

#include <QString>
#include <QStringList>
#include <SQLiteCpp/Database.h>

#include <chrono>

namespace velmora::backup {

// The time all checks and counts on a chosen backup may take together.
inline constexpr std::chrono::seconds OUTSIDE_DB_TIME_LIMIT{120};

class OutsideDb {
public:
    // Opens the file read-only (a missing file is an error) with trusted_schema=OFF; any
    // statement still running `time_limit` after this call is interrupted, which raises
    // OperationalError with SQLite's code SQLITE_INTERRUPT. Throws the program's database
    // errors.
    OutsideDb(const QString& path, std::chrono::milliseconds time_limit);
    OutsideDb(const OutsideDb&) = delete;
    OutsideDb& operator=(const OutsideDb&) = delete;

    SQLite::Database& con() { return _con; }

    // The objects in the file's schema that the program does not make (db::schema_objects()),
    // as "type name": an unknown name, a known name of another type or on another table, a
    // virtual table, or a trigger or view whose statement is not the program's own word for
    // word. The tables and indexes SQLite makes itself count as the program's own.
    QStringList foreign_objects();

private:
    SQLite::Database _con;
    std::chrono::steady_clock::time_point _deadline;
};

}  // namespace velmora::backup
