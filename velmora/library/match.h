#pragma once
// Finding the library file for a song that a singer's history or another program names by
// artist, title and disc id, however each side writes them. Runs on the caller's thread with the
// caller's connection; reads only.

#include "velmora/library/name_keys.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>

namespace SQLite {
class Database;
}

namespace velmora::library {

// The best library row for the named song, or none (also, without a query, when the title is
// missing or only karaoke junk). Database errors reach the caller.
std::optional<LibraryRow> find_in_library(SQLite::Database& con, const QString& artist, const QString& title,
                                          const QString& discid);

// Scores `rows` (in the order the database gave them) against the wanted title key, artist words
// and disc id; returns the best row and its score (none and 0.0 when no row's title matches with
// an acceptable artist). On equal scores the earlier row wins.
std::pair<std::optional<LibraryRow>, double> _best_match(const QList<LibraryRow>& rows, const QString& t_key,
                                                         const QSet<QString>& a_words, const QString& discid);

}  // namespace velmora::library
