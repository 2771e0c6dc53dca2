#pragma once
// The search's passes over a connection's copy of the song table (SearchIndex), with the
// answers the SQL statements give.

#include "velmora/library/search/search_index.h"
#include "velmora/library/search/search_passes.h"

namespace velmora::library {

class IndexPasses final : public SearchPasses {
public:
    IndexPasses(SearchIndex& index, SongOrder order, int limit) : _index(index), _order(order), _limit(limit) {}

    SearchResult run(const PassCondition& where, bool fuzzy) override;
    SearchResult shorthand(const QStringList& words, bool typos) override;

private:
    SearchIndex& _index;
    SongOrder _order;
    int _limit;
};

}  // namespace velmora::library
