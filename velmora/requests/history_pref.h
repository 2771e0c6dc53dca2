#pragma once
// A regular's favourite copy first: when the requesting singer has sung one of the matched
// songs before, their most-sung copy of it (the very file) goes to the top of the match list,
// marked with how many times they sang it.
#include "velmora/requests/ranking.h"

#include <QList>
#include <QString>

namespace SQLite {
class Database;
}

namespace velmora::requests {

// `matches` itself, or a new list led by the singer's most-sung copy of one of its songs (ties
// go to the copy sung last), scored 0.01 above the best score of the list and carrying its
// count, followed by the other matches in their order. Songs compare by their folded artist
// and title. Reads only; on any error it logs "prefer_history" and returns `matches`.
QList<Match> prefer_history(SQLite::Database& con, const QString& singer_name, const QList<Match>& matches);

}  // namespace velmora::requests
