#pragma once
// The forms in which a named song and a library file compare equal in spite of how each program
// writes them: title keys ("Hold Me Thru The Nite (Karaoke)" = "Hold Me Through The Night"),
// the (artist, title) readings of a library file, and how close its disc is to a wanted disc id.
// Pure functions over constant tables: any thread may call them at once.

#include <QHash>
#include <QList>
#include <QString>

#include <utility>

namespace velmora::library {

// A library file as named-song matching reads it from `songs`; a text holding no value is a
// null QString.
struct LibraryRow {
    QString path;
    QString artist;
    QString title;
    QString discid;

    bool operator==(const LibraryRow&) const = default;
};

using NamePair = std::pair<QString, QString>;  // (artist, title)

// The title without karaoke tails and junk words, folded, with short forms read as the full
// words (u -> you, nite -> night, gonna -> going to). "" when nothing but junk remains.
QString _title_key(const QString& t);

// Every way the row could be read as (artist, title): as stored, swapped, and, when its file
// name (brand codes and catalogue numbers dropped) has exactly two parts, those two both ways.
QList<NamePair> _name_pairs(const LibraryRow& row);

// How close the row's disc is to the wanted disc id: 1.0 the same disc, 0.8 the same brand and
// number (also when found only in the path), 0.3 the same brand, else 0.0.
double _disc_bonus(const QString& discid, const LibraryRow& row);

namespace detail {
// Short forms of title words and the full words they stand for (15 rows; "gonna" -> "going to").
const QHash<QString, QString>& TITLE_SAME();
}  // namespace detail

}  // namespace velmora::library
