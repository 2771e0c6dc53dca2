#pragma once
// One-typo forms of a typed word, as SQL LIKE patterns ("_" stands for any one character).

#include <QStringList>

namespace velmora::library {

// The patterns that match `tok` (a folded word) with one character wrong, extra, missing, or
// two neighbours swapped: distinct, each keeping at least 3 characters other than "_", sorted by
// code point. "blak" gives "_blak", "_lak", ..., "bla_k", ..., "lbak" (16 patterns).
QStringList typo_patterns(const QString& tok);

}  // namespace velmora::library
