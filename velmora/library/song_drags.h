#pragma once
// The drag data songs travel in between the library table and the rotation and queue lists, and
// the file addresses a drop from another program brings. Plain functions over QMimeData (any
// thread): no window is needed to read or make them.

#include "velmora/db/song_records.h"

#include <QList>
#include <QString>
#include <QStringList>

class QMimeData;

namespace velmora::library {

// The drag-data type under which library songs travel: a UTF-8 JSON list of song records, each
// an object "path", "artist", "title", "discid" (texts), "duration" (seconds above 0, or null).
inline const QString SONG_MIME = QStringLiteral("application/x-velmora-songs");

// The song records a drag carries under SONG_MIME; empty when it has none or they do not read
// as UTF-8 JSON. Any program may offer that type, so only objects with a non-empty text "path"
// are kept (other texts, else ""; a length above 0, else none).
QList<db::SongRecord> songs_from_mime(const QMimeData* md);
// The local files (not folders) a drag carries as file addresses, in their order; empty for
// none, for a drag without addresses, or one that carries library songs.
QStringList _local_files(const QMimeData* md);

// The song drag data of some records: SONG_MIME holds their JSON list, the text one
// "artist - title" line per record.
QMimeData* song_mime_data(const QList<db::SongRecord>& songs);

}  // namespace velmora::library
