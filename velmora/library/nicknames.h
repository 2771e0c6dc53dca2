#pragma once
// Band and singer shorthands a host types ("rhcp", "gnr", "tswift") and the distinctive words of
// the name each stands for. The song search and the background-music browser expand a typed
// word that is a key into the words of its value.

#include <QHash>
#include <QString>

namespace velmora::library {

// Key: a folded word as typed. Value: folded words separated by single blanks; a one-letter word
// is joined to the next one by "_" (a LIKE wildcard that matches the blank the folding leaves
// there), because a lone letter would match nearly every song.
const QHash<QString, QString>& NICKNAMES();

}  // namespace velmora::library
