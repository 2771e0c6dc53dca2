/*
 * Rebuilds the name columns of the whole songs table in two phases: every row is read and parsed
 * into memory, then the results are written back in chunks. The parser version is stored after the
 * writes, and the signals go out last.
 */
#include "velmora/library/reparse.h"

#include "velmora/db/sql.h"
#include "velmora/library/manager.h"
#include "velmora/library/names.h"
#include "velmora/library/rows.h"
#include "velmora/library/scan.h"
#include "velmora/library/search/search.h"
#include "velmora/base/text.h"

#include <vector>

namespace velmora::library {

QString reparse_status_text(qint64 count) {
    return QStringLiteral("Re-read song names for %1 songs").arg(text::group_thousands(count));
}

namespace {
// One row's new values, held in memory between the read and the write.
struct NameUpdate {
    QString artist;
    QString title;
    QString discid;
    QString search;
    qint64 id;
};
}  // namespace

void LibraryManager::reparse_all(SQLite::Database& con) {
    const QString pattern = settings.get(config::setting::FilenamePattern);
    std::vector<NameUpdate> updates;
    // The SELECT statement ends with this block, so no read is still open on the connection when
    // the writes to the same table begin.
    db::guarded([&] {
        SQLite::Statement st(con, "SELECT id, path, category FROM songs");
        while (st.executeStep()) {
            const qint64 id = st.getColumn(0).getInt64();
            const QString name = file_name(db::text(st.getColumn(1)));
            // Cuts the extension by length: "A - B.cdg" leaves "A - B".
            const QString stem = name.left(name.size() - text::file_ext(name).size());
            const NameRecord n = parse_filename(stem, pattern);
            const QString category = db::text(st.getColumn(2));
            updates.push_back({n.artist, n.title, n.discid,
                               build_search_text(n.artist, n.title, n.discid, category, stem), id});
        }
    });
    _write_in_chunks(con, "UPDATE songs SET artist=?, title=?, discid=?, search=? WHERE id=?", qsizetype(updates.size()),
                     [&](SQLite::Statement& st, qsizetype i) {
                         const NameUpdate& u = updates[size_t(i)];
                         // The order must follow the placeholders in the UPDATE, with the id last
                         // for the WHERE.
                         db::bind_all(st, u.artist, u.title, u.discid, u.search, u.id);
                     });
    // Reached only if the updates did not throw, so a failed run leaves the old version in place.
    // It also comes before the empty check, so an empty library gets its version recorded too.
    db::exec(con, "INSERT OR REPLACE INTO state(k, v) VALUES ('parser_version', ?)", PARSER_VERSION);
    // An empty library (a first start) has nothing re-read to tell of.
    if (updates.empty()) return;
    Q_EMIT status(reparse_status_text(qint64(updates.size())));
    Q_EMIT changed();
}

}  // namespace velmora::library
