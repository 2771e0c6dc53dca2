#include "velmora/db/showdb.h"

#include "velmora/db/connection.h"

namespace velmora::db {

ShowDB::ShowDB(const QString& path) : _owned(connect(path)), _con(_owned.get()), _kept(*_con) { tune_for_gui(*_con); }

ShowDB::ShowDB(SQLite::Database& borrowed) : _con(&borrowed), _kept(borrowed) {}

}  // namespace velmora::db
