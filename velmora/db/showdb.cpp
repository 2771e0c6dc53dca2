#include "velmora/db/showdb.h"

#include "velmora/db/connection.h"

namespace velmora::db {

ShowDB::ShowDB(const QString& path) : _con(connect(path)) {}

}  // namespace velmora::db
