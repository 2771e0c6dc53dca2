/*
 * Constructs ShowDB on a connection it opens and tunes, or on a borrowed one that it leaves as it
 * is.
 */
#include "velmora/db/showdb.h"

#include "velmora/db/connection.h"

namespace velmora::db {

// The members initialise in declaration order, so _owned is ready before _con and _kept use it.
ShowDB::ShowDB(const QString& path) : _owned(db::connect(path)), _con(_owned.get()), _kept(*_con) {
    const QString file = database_file(*_con);
    if (file.isEmpty()) {
        tune_for_gui(*_con);
        return;
    }
    _sync = std::make_unique<DiskSync>(file);
    tune_for_gui(*_con, *_sync);
}

ShowDB::ShowDB(SQLite::Database& borrowed) : _con(&borrowed), _kept(borrowed) {}

QString ShowDB::file() const { return database_file(*_con); }

}  // namespace velmora::db
