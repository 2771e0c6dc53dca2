#pragma once
// The passes of one search, each a condition on the search text that the first to find anything
// answers (search.cpp puts them in order), and where they run: SQL statements over the table
// (SqlPasses) or the connection's copy of it (IndexPasses).

#include "velmora/library/song_rows.h"

#include <QList>
#include <QStringList>

namespace velmora::library {

// A pass's condition on the search text: every group holds, and a group holds when one of its
// LIKE patterns matches; no groups lists every song. `grouped` puts each group in parentheses
// in the statement text.
struct PassCondition {
    QList<QStringList> groups;
    bool grouped = false;
};

// Where the passes run: SQL statements over the table, or the connection's copy of it.
class SearchPasses {
public:
    virtual ~SearchPasses() = default;
    // (total, first rows) of the songs that meet `where`.
    virtual SearchResult run(const PassCondition& where, bool fuzzy) = 0;
    // The shorthand and initials pass of `words` (with `typos`, near spellings too).
    virtual SearchResult shorthand(const QStringList& words, bool typos) = 0;
};

}  // namespace velmora::library
