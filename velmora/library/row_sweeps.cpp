// Whole-table changes of the songs table that follow the host's library settings.

#include "velmora/library/row_sweeps.h"

#include "velmora/config/paths.h"
#include "velmora/library/song_writes.h"

#include <QStringList>

namespace velmora::library {

int forget_scan_times(SQLite::Database& con) { return song_exec(con, "UPDATE songs SET mtime = 0"); }

int drop_plain_audio_rows(SQLite::Database& con) {
    const QStringList& exts = config::CDG_AUDIO_EXTS();
    QStringList marks;
    for (qsizetype i = 0; i < exts.size(); ++i) marks << QStringLiteral("?");
    const std::string sql = "DELETE FROM songs WHERE lower(ext) IN (" + marks.join(QStringLiteral(", ")).toStdString() + ")";
    SongWrite write(con);
    const int removed = db::guarded([&] {
        SQLite::Statement st(con, sql);
        for (qsizetype i = 0; i < exts.size(); ++i) db::bind_value(st, int(i) + 1, exts[i]);
        return st.exec();
    });
    write.commit();
    return removed;
}

}  // namespace velmora::library
