#pragma once
// The request and phone tables of the show database: sign-up and phone requests waiting in
// the inbox, which phone belongs to which saved singer, and what the web service still has to
// be told about phones. Start-up makes the tables (db/schema.h); ensure_table makes them again
// where they are missing.
//
// Every operation runs on the connection it is given (the caller's thread owns it) and lets
// database errors through.

#include <SQLiteCpp/Database.h>

#include <QList>
#include <QString>

#include <optional>

namespace velmora::db { class ShowDB; }

namespace velmora::requests {

// One row of form_requests.
struct RequestRow {
    qint64 id = 0;
    QString ts;
    QString raw;
    QString name;
    QString query;
    QString note;
    QString status;
    std::optional<double> got_at;
    // Absent for a record that has no phone field at all; "" for sheet requests.
    std::optional<QString> phone;
    std::optional<qint64> phone_sid;
};

// Creates the four tables when missing (db::REQUESTS_TABLES) and gives an older form_requests
// its phone columns.
void ensure_table(SQLite::Database& con);

// The waiting requests (status "new"), in order of arrival.
QList<RequestRow> pending(SQLite::Database& con);
// The same over the show database's own connection (GUI thread).
QList<RequestRow> pending(const db::ShowDB& sdb);

// One request as stored now, whatever its status; no value when there is no such request.
std::optional<RequestRow> request_row(SQLite::Database& con, qint64 rid);

// Sets a request's status; an unknown id changes nothing.
void set_status(SQLite::Database& con, qint64 rid, const QString& status);

// The saved singer a request belongs to: the phone's link, else its phone_sid; no value when
// that singer no longer exists or the record carries no phone field.
std::optional<qint64> linked_singer(SQLite::Database& con, const RequestRow& r);

// Links a phone to a saved singer (to be sent to the web service); one transaction.
void link_phone(SQLite::Database& con, const QString& phone, qint64 singer_id);

// Unmatches a phone and records that for the web service; one transaction.
void unlink_phone(SQLite::Database& con, const QString& phone);

}  // namespace velmora::requests
