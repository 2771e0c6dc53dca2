#pragma once
// Ranking library songs for what a singer typed for a song ("metallica fade to black",
// "beleive", "mack the knife please"): candidates from the library search (the whole text, or
// its three longest words when the whole text finds nothing), scored by how well the typed
// words and the song's artist and title words cover each other, the weak ones dropped, and the
// copies of the best song put in disc brand order.
//
// Reads the library only through the library search on the caller's connection; keeps nothing
// between calls. Off the main thread it yields the processor before scoring each row.
#include "velmora/library/song_rows.h"

#include <QList>
#include <QMetaType>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace SQLite {
class Database;
}

namespace velmora::requests {

// One ranked library song. The score is higher for a better match and not capped at 1.
// `sung_before` is set only on the copy that the singer's history put first: how many times
// they sang that very file.
struct Match {
    double score = 0.0;
    library::SongRow song;
    std::optional<int> sung_before;
    bool operator==(const Match&) const = default;
};

// The best library songs for `query`, best first, at most `limit`. Every score is at least the
// floor (0.8 for one or two words, 0.55 for more). Database errors reach the caller.
QList<Match> best_matches(SQLite::Database& con, const QString& query, int limit = 5);

// Word likeness of the word looked for `t` to the word it meets `h`: 1.0 for the same word,
// 0.85 for a typo or shortened form (t of 4+ characters; or t of 3 and h of 4 that begins
// with it), else 0.0. Not symmetric.
double same(const QString& t, const QString& h);
// The best likeness of `t` to any of `words`, tried both ways; 0.0 for no words.
double best_in(const QString& t, const QStringList& words);
// The title words for the same-song test: folded, bracketed parts left out, and the dropped
// "g" of words such as "lovin" put back.
QStringList _tw(const QString& t);
// The artist words for the same-song test, without "the", "and" and featuring words.
QSet<QString> _aw(const QString& a);
// True when two library rows are copies of one song: (nearly) the same title words, and
// artist word sets of which one holds the other (or one is empty).
bool same_song(const library::SongRow& a, const library::SongRow& b);

}  // namespace velmora::requests

Q_DECLARE_METATYPE(velmora::requests::Match)
