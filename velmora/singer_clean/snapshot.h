#pragma once
// The singer cleaner's snapshot of the saved singers (each with how many songs they sang and
// when they last sang), the busy set (tonight's rotation and everyone with songs waiting), and
// two lists of clean-up candidates made from it: sign-ups who never sang, and singers not seen
// for months. Busy singers are never candidates.
//
// `load` runs on the thread that owns the connection; the finders are pure.

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace SQLite { class Database; }

namespace velmora::singer_clean {

// One saved singer as `load` reads it.
struct SingerRow {
    qint64 id = 0;
    QString name;                        // as stored
    std::optional<QString> created;      // when saved, as stored; none when the row has none
    QString notes;                       // "" when none are stored
    qint64 sung = 0;                     // history rows
    std::optional<QString> last_sung;    // greatest sung_at text; none without a dated history row
    friend bool operator==(const SingerRow&, const SingerRow&) = default;
};

struct Snapshot {
    QList<SingerRow> rows;  // in the database's case-insensitive name order
    QSet<qint64> busy;      // in the rotation or with songs queued
};

// Reads every saved singer with song count and last time sung, and the busy set. A database
// failure passes on (as the program's database error).
Snapshot load(SQLite::Database& con);

// The busy set alone: every singer in the rotation or with at least one queued song.
QSet<qint64> busy_ids(SQLite::Database& con);

// A stored local time ("%Y-%m-%d %H:%M:%S", or without seconds, or a date alone) read as a
// wall-clock time (no time zone; held as UTC so no daylight-saving shift applies); none when it
// cannot be read. What lies beyond the format's length is not looked at.
std::optional<QDateTime> _parse(const std::optional<QString>& stamp);

// The wall clock now as a zone-less date and time (held as UTC). Tests replace the clock.
QDateTime now_local();
void set_clock(QDateTime (*clock)());

// Never-sang, non-busy singers saved at least `min_age_days` days ago (or whose save time is
// missing or unreadable), in the order of `rows`.
QList<SingerRow> find_unsung(const QList<SingerRow>& rows, const QSet<qint64>& busy, int min_age_days = 1);
// Non-busy singers who sang, last more than `months` months ago (30.44 days each, rounded),
// in the order of `rows`. A last time that cannot be read never lists a singer.
QList<SingerRow> find_inactive(const QList<SingerRow>& rows, const QSet<qint64>& busy, int months = 10);

}  // namespace velmora::singer_clean
