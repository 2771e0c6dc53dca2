#pragma once
// The records the show database hands back: fixed fields, read from result rows by column name.

#include <SQLiteCpp/Statement.h>

#include <QList>
#include <QString>
#include <optional>

namespace velmora::db {

// One queued song: the columns of the `queue` table. Text columns stored as NULL read as null
// QStrings; a NULL key reads as 0 and a NULL tempo as 100 (the column defaults).
struct QueueRow {
    qint64 id = 0;
    qint64 singer_id = 0;
    QString path;
    QString artist;
    QString title;
    QString discid;
    std::optional<double> duration;
    int key = 0;
    int tempo = 100;
    qint64 pos = 0;
    QString added;
};

// Reads the current row of a statement that selects the queue's columns (by their names).
QueueRow read_queue_row(const SQLite::Statement& st);

// A saved singer as the singers dialog lists them.
struct SingerListRow {
    qint64 id = 0;
    QString name;
    QString created;
    qint64 sung = 0;                    // history rows
    std::optional<QString> last_sung;   // newest sung_at, none without history
};

// A singer's history in two figures.
struct SingerStats {
    qint64 sung = 0;
    std::optional<QString> last;
};

// A saved singer offered as possibly the same person as a typed sign-up name.
struct SimilarSinger {
    qint64 id = 0;
    QString name;
    qint64 sung = 0;
    QString last;          // last sung time, "" when never
    bool tonight = false;  // among tonight's singers
    bool operator==(const SimilarSinger&) const = default;
};

// Orders look-alike singers: tonight's first, then more songs sung, then the most recent last
// time (one without any comes first among equals). Stable: equal records keep their order.
void rank_similar(QList<SimilarSinger>& records);

}  // namespace velmora::db
