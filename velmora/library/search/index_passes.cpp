/*
 * Answers a pass from the in-memory copy: the groups become LIKE patterns, the index selects and
 * sorts row numbers, and only then are song rows made.
 */
#include "velmora/library/search/index_passes.h"

#include "velmora/library/search/shorthand_search.h"

namespace velmora::library {

SearchResult IndexPasses::run(const PassCondition& where, bool fuzzy) {
    LikeGroups groups;
    for (const QStringList& group : where.groups) {
        std::vector<LikePattern>& pats = groups.emplace_back();
        for (const QString& p : group) pats.emplace_back(p.toStdString());
    }
    std::vector<uint32_t> rows = _index.select(groups);
    _index.sort(rows, _order, _limit);
    SearchResult r;
    r.fuzzy = fuzzy;
    // Counted from the row numbers, not from `r.rows`, which the limit may cut short.
    r.total = qint64(rows.size());
    r.rows = _index.song_rows(rows, _limit);
    return r;
}

SearchResult IndexPasses::shorthand(const QStringList& words, bool typos) {
    return shorthand_search(_index, words, _order, _limit, typos);
}

}  // namespace velmora::library
