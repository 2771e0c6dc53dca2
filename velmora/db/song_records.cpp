/*
 * Keeps null texts apart from empty ones for binding, and reduces queue rows to song fields.
 */
#include "velmora/db/song_records.h"

namespace velmora::db {

std::optional<QString> nullable_text(const QString& s) {
    if (s.isNull()) return std::nullopt;
    return s;
}

SongRecord song_of(const QueueRow& row) { return SongRecord{row.path, row.artist, row.title, row.discid, row.duration}; }

}  // namespace velmora::db
