#pragma once
// How typed singer names compare: the cleaned form a name is stored in, its folded words, "the
// same name" (capitals, accents, punctuation and spacing set aside) and "could be the same
// person" (Jerry / Jerry S / Jerry Smith, or a small typo such as Jery S).
//
// Pure functions: any thread may call them.

#include <QString>
#include <QStringList>

namespace velmora::db {

// A typed name as stored: every run of white space made one blank, both ends trimmed, control
// characters (a NUL among them) dropped, cut to NAME_UNITS_MAX UTF-16 units (value_caps.h); capitals,
// accents and punctuation as typed. Every door that stores a singer's or a sign-up name stores it
// so.
QString clean_name(const QString& name);

// The folded words of a name, in order: compatibility-decomposed, combining marks dropped,
// case-folded (ß -> ss), split at every run of characters other than letters, numbers and "_".
QStringList _name_words(const QString& n);

// True when both names fold to the same word list (two names without words are the same).
bool same_name(const QString& a, const QString& b);

// True when the two names could belong to one person: the same (or nearly the same) first name
// with the later words missing or shortened, or whole names that differ by a small typo.
// Word order counts; a name without words never matches.
bool names_could_match(const QString& a, const QString& b);

// The Ratcliff/Obershelp similarity of two texts, 2*M / (|s| + |t|) over code points, where M
// counts the characters of the longest common runs found recursively (earliest run in s, then
// in t, on ties). Not symmetric. When t has 200 characters or more, characters that fill more
// than 1% of t are left out of the run search (runs are then widened over them).
double similarity_ratio(const QString& s, const QString& t);

}  // namespace velmora::db
