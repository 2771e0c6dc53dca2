#pragma once
// ShowDB: the main thread's handle on the show database. One class, implemented across the
// files of velmora/db/ by concern (singers and aliases, state and queue look-ups, ...).
//
// Main thread only: the connection it opens belongs to the thread that made it. Worker threads
// open connections of their own with db::connect().

#include "velmora/config/paths.h"

#include <SQLiteCpp/Database.h>

#include <QString>
#include <memory>

namespace velmora::db {

class ShowDB {
public:
    // Opens the connection with db::connect(); nothing else (the schema is init_db's job).
    explicit ShowDB(const QString& path = config::DB_PATH());
    ShowDB(const ShowDB&) = delete;
    ShowDB& operator=(const ShowDB&) = delete;

    // The connection, for statements of the caller's own on the main thread.
    SQLite::Database& con() const { return *_con; }

private:
    std::unique_ptr<SQLite::Database> _con;
};

}  // namespace velmora::db
