#pragma once
// Reading the sign-up sheet: its answer rows become sign-up rows by the column headers
// (whatever the form's questions are called), its time stamps become times, and a typed song
// request is cleaned of junk words, web and file names and disc ids. Free of state; any thread.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora::requests {

// One answer row; each value is a trimmed cell text or empty.
struct SignupRow {
    QString ts, name, title, artist, song, combined, note;

    // The value under a role key ("ts", "name", ...); empty for an unknown key.
    QString get(QStringView key) const;
    // The seven values in key order.
    QStringList values() const { return {ts, name, title, artist, song, combined, note}; }
    bool operator==(const SignupRow&) const = default;
};

// The role of a column by its header text: one of the row's keys, or empty when not read.
QString _kind(const QString& header);

// The sign-up rows that ask for something, in sheet order. Throws Error when the text is not
// readable as comma-separated values.
QList<SignupRow> parse_sheet(const QString& text);

// A sheet time stamp in one of four forms, as local wall-clock time; no value otherwise.
std::optional<QDateTime> parse_ts(const QString& s);

// The junk-word patterns clean removes, in order.
const QStringList& _JUNK();

// A typed song request without junk words, web and file names or disc ids.
QString clean(const QString& text);

}  // namespace velmora::requests
