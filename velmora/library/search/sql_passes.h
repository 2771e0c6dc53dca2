#pragma once
// The search's passes as SQL statements over the song table: the reference the copy answers
// like, and the fallback where there is no copy.

#include "velmora/library/search/search_index.h"
#include "velmora/library/search/search_passes.h"

#include <QString>

namespace SQLite {
class Database;
}

namespace velmora::library {

class SqlPasses final : public SearchPasses {
public:
    SqlPasses(SQLite::Database& con, SongOrder order, int limit);

    SearchResult run(const PassCondition& where, bool fuzzy) override;
    SearchResult shorthand(const QStringList& words, bool typos) override;

private:
    SQLite::Database& _con;
    QString _order;  // the ORDER BY text of the sort column
    int _limit;
};

}  // namespace velmora::library
