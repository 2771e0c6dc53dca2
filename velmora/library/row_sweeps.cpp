// Whole-table changes of the songs table that follow the host's library settings, made range
// by range of rows so that the show's changes get in between.

#include "velmora/library/row_sweeps.h"

#include "velmora/config/paths.h"
#include "velmora/db/showdb.h"
#include "velmora/db/sql.h"
#include "velmora/library/chunked_writes.h"

#include <SQLiteCpp/Statement.h>

#include <QStringList>

namespace velmora::library {

int forget_scan_times(SQLite::Database& con) {
    return _change_in_ranges(con, "UPDATE songs SET mtime = 0 WHERE id > ? AND id <= ?");
}

int drop_plain_audio_rows(SQLite::Database& con) {
    const QStringList& exts = config::CDG_AUDIO_EXTS();
    QStringList marks;
    for (qsizetype i = 0; i < exts.size(); ++i) marks << QStringLiteral("?");
    const std::string sql =
        "DELETE FROM songs WHERE id > ? AND id <= ? AND lower(ext) IN (" + marks.join(QStringLiteral(", ")).toStdString() + ")";
    return _change_in_ranges(con, sql, [&](SQLite::Statement& st) {
        for (qsizetype i = 0; i < exts.size(); ++i) db::bind_value(st, int(i) + 3, exts[i]);
    });
}

int forget_scan_times(const db::ShowDB& sdb) { return forget_scan_times(sdb.con()); }

int drop_plain_audio_rows(const db::ShowDB& sdb) { return drop_plain_audio_rows(sdb.con()); }

}  // namespace velmora::library
