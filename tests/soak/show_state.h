#pragma once
// What a show looks like in its database, as one flat map of named parts (the rotation, each
// singer's queue, the history, the kept keys and tempos, the turn arrow and the other saved
// marks), and the comparison of two such pictures. Parts that change on their own while a song
// plays (the saved play position, durations found later, the library) are left out.

#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

namespace velmora::soak {

using ShowState = QMap<QString, QString>;

// Reads the committed show from the database file (a connection of its own).
ShowState read_show_state(const QString& db_path);

QJsonObject to_json(const ShowState& s);
ShowState from_json(const QJsonObject& o);

// The parts that differ between two pictures.
QStringList changed_parts(const ShowState& before, const ShowState& after);

// Whether a part may change while an action of this kind is under way ("finish" is a song
// that ends by itself).
bool may_change(const QString& action, const QString& part);

// Songs in all queues, and rows in the history.
int queued_total(const ShowState& s);
int history_count(const ShowState& s);

// What must hold in every committed picture: rotation, queues and the arrow name singers that
// exist; the playing song is a queued one; no position is taken twice. Empty when all hold.
QStringList broken_rules(const QString& db_path);

}  // namespace velmora::soak
