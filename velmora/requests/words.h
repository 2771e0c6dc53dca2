#pragma once
// Word tests of request matching: the filler words left out when a request's words meet a
// title's, whether two folded words are the same word or a typo / shortened form of it, and
// whether what a singer typed names at least one word of a song's title.
//
// Pure functions over their arguments and constant tables: any thread may call them at once.
#include "velmora/library/song_rows.h"

#include <QSet>
#include <QString>
#include <QStringList>

namespace velmora::requests {

// "and", "by", "feat", "featuring", "ft", "please", "song", "with".
const QSet<QString>& FILLER();

// The words of `s` without the filler words, in order, repeats kept.
QStringList without_filler(const QStringList& words);

// Same word, or a typo / shortened form of it (4+ letters). The words come folded.
bool _near(const QString& a, const QString& b);

// Does what they typed contain at least one word of the matched song's title?
bool _names_title(const QString& query, const library::SongRow& song);

}  // namespace velmora::requests
