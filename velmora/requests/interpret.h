#pragma once
// Reading one sign-up answer row into who sings, what song to look for and the note. Answers
// are free text: the name and the song in one box in either order, junk from a video page,
// "my name is ..." anywhere. Several readings of the text are built, each one's song query is
// looked up in the library, its score corrected by what the reading looks like, and the best
// one kept; a name already in tonight's rotation wins close calls.
//
// Reads the library only through best_matches on the caller's connection; keeps nothing
// between calls except the optional memo the caller hands in. Any thread, with its own
// connection.

#include "velmora/requests/ranking.h"
#include "velmora/requests/sheet.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace SQLite {
class Database;
}

namespace velmora::requests {

// What interpret makes of a row.
struct Interpreted {
    QString name;   // tidied; empty when no name was found
    QString query;  // the song text to look for in the library
    QString note;   // the row's note, unchanged
    bool operator==(const Interpreted&) const = default;
};

// One way of reading a one-box answer: who, what, and a bonus for how the text looks.
struct Reading {
    QString name;
    QString query;
    double bonus = 0.0;
    bool operator==(const Reading&) const = default;
};

// The best library match of each query looked up within one run (one poll's rows repeat
// queries); the results are those of best_matches(con, query, 1).
using MatchMemo = QHash<QString, QList<Match>>;

// The pieces of a cleaned answer between its separators (" - ", "...", " by ", "|", "/ ",
// ": "), each trimmed of " -.," at both ends, empty ones dropped.
QStringList _segments(const QString& text);

// The readings of a cleaned one-box answer, in the order they are scored: the split pieces
// (first piece, then last piece as the name) or the hyphen reading, then the first one to three
// words as the name, then the last one or two words. Empty for a text of at most one word.
QList<Reading> readings(const QString& text);

// Reads a sign-up row. Database errors reach the caller.
Interpreted interpret(SQLite::Database& con, const SignupRow& f, const QStringList& singer_names,
                      MatchMemo* memo = nullptr);

}  // namespace velmora::requests
