#pragma once
// Look-alike singer names: the same person saved twice under names written differently
// ("Dana R.", "dana  r", "Dána-R") or with a small typo ("Kristine", "Kristina"). Pure functions
// over their arguments; any thread may call them.

#include "velmora/singer_clean/snapshot.h"

#include <QList>
#include <QSet>
#include <QString>

#include <tuple>

namespace velmora::singer_clean {

// The folded form in which names are compared: compatibility decomposition, combining marks
// dropped, full case folding ("ß" becomes "ss"), runs of . - _ ' ’ ` , ! ? " ( ) read as one
// blank, white space collapsed and trimmed. A null or empty name gives "".
QString fold(const QString& name);

// The optimal-string-alignment distance between `a` and `b` (counted on code points), exact
// when it is at most `limit`; any larger distance comes back as a number above `limit`.
int _distance(const QString& a, const QString& b, int limit = 2);

// True when two different fold keys look like one name typed two ways: the same number of
// words, differing words longer than two characters and not numbers, and within one edit (two
// from nine characters on) with the same first character.
bool _probably_same(const QString& a, const QString& b);

// The keeper order of a row, best first when sorted descending: more songs, later last song,
// already nicely capitalised, holding some capitals.
using RankKey = std::tuple<qint64, QString, bool, bool>;
RankKey _rank(const SingerRow& s);

// Saved singers who look like one person, the best name to keep first. A sure group shares one
// fold key; a typo group joins the rows of two keys that pass the typo rule.
struct LookalikeGroup {
    QList<SingerRow> members;
    bool sure = false;
};

// Sure groups first, then typo groups, each ordered by the case-folded name of their first
// member. Busy singers and names that fold to nothing are in no group.
QList<LookalikeGroup> find_lookalikes(const QList<SingerRow>& rows, const QSet<qint64>& busy);

// Compares two texts code point by code point (a proper prefix first).
bool code_point_less(const QString& a, const QString& b);

}  // namespace velmora::singer_clean
