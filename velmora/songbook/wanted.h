#pragma once
// The wanted list ("Songs We Didn't Have"): songs people asked for that the library lacked, one
// row per song in the show database table "wanted", with how often and by whom it was asked.
//
// Main thread: every caller passes the show database's main connection. No function here
// commits or opens a transaction; each request writes one statement.

#include <QString>

#include <utility>

namespace SQLite {
class Database;
}

namespace velmora::db { class ShowDB; }

namespace velmora::songbook {

// Creates the table "wanted" when it is missing. Database errors reach the caller.
void ensure_wanted_table(SQLite::Database& con);

// Logs one request for a song: merged with an earlier one of the same key (normalize_text of
// the trimmed artist, a blank and the trimmed title), which then counts one more ask, moves its
// last time, gains the singer (at most 8 names kept) and comes back on the list. Returns how
// often the song has now been asked for, or 0 when artist and title hold no letter or digit
// (nothing stored). `singer` is stored as given: callers trim it. Database errors reach the caller.
int add_wanted(SQLite::Database& con, const QString& artist, const QString& title, const QString& singer = QString());
// The same over the show database's own connection (GUI thread).
int add_wanted(const db::ShowDB& sdb, const QString& artist, const QString& title, const QString& singer = QString());

// Artist and title of a typed request: white space collapsed, then cut at the first " - ",
// else the first " by " (title by artist), else the first " – "; without one of these the whole
// text is the title.
std::pair<QString, QString> guess_artist_title(const QString& text);

}  // namespace velmora::songbook
