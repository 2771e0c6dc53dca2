#pragma once
// Intake of new sign-up rows: of each poll's parsed rows, those that arrived since the last
// run (and are recent enough) are read into requests (name, song query, note, with a typed key
// change moved into the note) and stored as waiting requests, each (time stamp, answers) pair
// once.
//
// prepare_new is the slow half (library lookups) and runs on a worker thread with that
// thread's own connection, writing nothing; store_new is the quick half on the main thread.

#include "velmora/base/json.h"
#include "velmora/requests/sheet.h"

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <utility>

namespace SQLite {
class Database;
}

namespace velmora::config {
class Settings;
}

namespace velmora::db { class ShowDB; }

namespace velmora::requests {

// On the first connect only rows stamped within the last 3 hours are taken.
inline constexpr int FIRST_CONNECT_HOURS = 3;
// On later runs new rows stamped more than 8 hours ago are skipped.
inline constexpr int STALE_HOURS = 8;

// One request ready to store, in the order of the table's columns.
struct PreparedRequest {
    QString ts;     // the row's time stamp as the sheet shows it
    QString raw;    // the row's answers as typed, joined with " - "
    QString name;
    QString query;
    QString note;
    bool operator==(const PreparedRequest&) const = default;
};

// The new rows of one poll as prepared requests, and the new rows-seen count (the number of
// rows). `seen` -1 is the first connect. `now` is the local wall-clock time of the call.
// Database errors of the library lookups reach the caller.
std::pair<QList<PreparedRequest>, int> prepare_new(SQLite::Database& con, qint64 seen,
                                                   const QList<SignupRow>& rows, const QStringList& singer_names,
                                                   const QDateTime& now = QDateTime::currentDateTime());

// Stores the prepared requests with status "new"; returns how many were not stored before.
int store_new(SQLite::Database& con, const QList<PreparedRequest>& prepared);
// The same over the show database's own connection (GUI thread).
int store_new(const db::ShowDB& sdb, const QList<PreparedRequest>& prepared);

// Both halves on the calling thread, with the count kept in `settings` ("requests_rows_seen",
// set in memory only; the file is not written). Returns how many requests were new.
int import_new(SQLite::Database& con, config::Settings& settings, const QList<SignupRow>& rows,
               const QStringList& singer_names, const QDateTime& now = QDateTime::currentDateTime());

}  // namespace velmora::requests

Q_DECLARE_METATYPE(velmora::requests::PreparedRequest)
