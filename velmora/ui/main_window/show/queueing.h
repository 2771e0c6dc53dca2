#pragma once
// The two jobs of the rotation and queue panel that read the disk and the song library off the
// GUI thread: turning dropped files into song records ("drop-files") and writing the song book
// ("songbook-export"). Plain functions over a connection the calling thread owns.

#include "velmora/ui/main_window/song_list.h"

#include <SQLiteCpp/Database.h>

#include <QString>
#include <QStringList>

namespace velmora::db { class ShowDB; }

namespace velmora::ui {

// What a drop of files gave: the song records in drop order and how many files were of no use
// (an unknown type, a CD+G graphics file without its audio).
struct DroppedSongs {
    SongList songs;
    int skipped = 0;
};

// The song records of dropped file paths. A file with a CD+G file of the same name beside it
// stands for that CD+G file; a CD+G file needs its audio partner; paths are cleaned and a file
// met twice (in any letter case) counts once. A file in the library gives the library's record
// (looked up without regard to letter case); any other is named from its file name. A failing
// library look-up is logged ("library lookup for a dropped file") and costs only the library's
// names. Touches the disk: run it on a worker.
DroppedSongs songs_from_files(SQLite::Database& con, const QStringList& paths);
// The same over the show database's own connection (GUI thread).
DroppedSongs songs_from_files(const db::ShowDB& sdb, const QStringList& paths);

// Writes the whole song library as the song book CSV to `path`: a byte-order mark, the header,
// then one line per song by artist and title (letter case of A to Z ignored), streamed from the
// query. The file is written beside `path` and replaces it only once complete, so a failure
// leaves a file that was there as it was. Returns the number of songs; throws OSError (file)
// or a database error.
qint64 write_songbook(SQLite::Database& con, const QString& path);
// The same over the show database's own connection (GUI thread).
qint64 write_songbook(const db::ShowDB& sdb, const QString& path);

}  // namespace velmora::ui
