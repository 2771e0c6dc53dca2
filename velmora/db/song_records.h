#pragma once
// The song records the rotation, queue, look-up and history operations of ShowDB take and give.

#include "velmora/db/records.h"
#include "velmora/base/json.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace velmora::db {

// A text as a value to bind: a null QString stays NULL (not the empty text).
std::optional<QString> nullable_text(const QString& s);

// A song as it is queued or looked up: where the file is and what it is called. A field the
// caller does not know stays a null QString (read as the empty text) or none.
struct SongRecord {
    QString path;
    QString artist;
    QString title;
    QString discid;
    std::optional<double> duration;  // seconds; none until measured
    bool operator==(const SongRecord&) const = default;
};

// A queued song read as a song record (to look up or remember its settings).
SongRecord song_of(const QueueRow& row);

// A singer's remembered key (semitones) and tempo (percent) for one song.
struct KeyTempo {
    int key = 0;
    int tempo = 100;
    bool operator==(const KeyTempo&) const = default;
};

// One song of a singer's history: the values of its newest singing, when that was, and how
// many times it was sung. A NULL key reads as 0 and a NULL tempo as 100, like a queue row.
struct HistorySong {
    QString path;
    QString artist;
    QString title;
    QString discid;
    int key = 0;
    int tempo = 100;
    QString last_sung;
    qint64 times = 0;
};

// A singer by id and stored name.
struct SingerRef {
    qint64 id = 0;
    QString name;
    bool operator==(const SingerRef&) const = default;
};

// One song of the library as the song list export writes it.
struct SongCsvRow {
    QString artist;
    QString title;
    QString discid;
    QString category;
    std::optional<double> duration;
    QString path;
};

// The optional values update_queue_item may change on a queued song; only the set ones are
// written.
struct QueueItemUpdate {
    std::optional<int> key = std::nullopt;
    std::optional<int> tempo = std::nullopt;
    std::optional<double> duration = std::nullopt;
    std::optional<QString> path = std::nullopt;
};

}  // namespace velmora::db
