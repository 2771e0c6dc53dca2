#include "velmora/library/search/sql_passes.h"

#include "velmora/db/sql.h"
#include "velmora/library/search/shorthand_search.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace velmora::library {

namespace {

// Where the rows of a pass are read from. Sorted by artist, SQLite would walk the artist index
// and look every song up in turn, which pays off only when matches are so common that the first
// `limit` of them come early; for rarer matches one pass over the table and a sort is many times
// faster. The count already run tells which case this is; the rows are the same either way.
QString rows_source(qint64 total, int limit) {
    constexpr qint64 INDEX_WALK_FACTOR = 8;
    const bool common = limit >= 0 && total > INDEX_WALK_FACTOR * qint64(limit);
    return common ? QStringLiteral("songs") : QStringLiteral("songs NOT INDEXED");
}

}  // namespace

SqlPasses::SqlPasses(SQLite::Database& con, SongOrder order, int limit) : _con(con), _limit(limit) {
    const QString col = QString::fromLatin1(column_name(order.column));
    const QString dir = order.desc ? QStringLiteral("DESC") : QStringLiteral("ASC");
    _order = order.column == LibraryColumn::DURATION ? col + QLatin1Char(' ') + dir
                                                     : col + QStringLiteral(" COLLATE NOCASE ") + dir;
}

SearchResult SqlPasses::run(const PassCondition& where, bool fuzzy) {
    QStringList parts, args;
    for (const QStringList& group : where.groups) {
        const QString ors = like_conditions(group.size(), QStringLiteral(" OR "));
        parts << (where.grouped ? QLatin1Char('(') + ors + QLatin1Char(')') : ors);
        args << group;
    }
    const QString cond = parts.isEmpty() ? QStringLiteral("1=1") : parts.join(QStringLiteral(" AND "));
    SearchResult r;
    r.fuzzy = fuzzy;
    SQLite::Statement count(_con, (QStringLiteral("SELECT COUNT(*) FROM songs WHERE ") + cond).toStdString());
    bind_texts(count, args);
    if (count.executeStep()) r.total = count.getColumn(0).getInt64();
    SQLite::Statement rows(_con, QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4, artist COLLATE NOCASE, "
                                                "title COLLATE NOCASE, id LIMIT ?")
                                     .arg(QLatin1String(SONG_ROW_COLUMNS), rows_source(r.total, _limit), cond, _order)
                                     .toStdString());
    rows.bind(bind_texts(rows, args), _limit);
    while (rows.executeStep()) r.rows << read_song_row(rows);
    return r;
}

SearchResult SqlPasses::shorthand(const QStringList& words, bool typos) {
    return shorthand_search(_con, words, _order, _limit, typos);
}

}  // namespace velmora::library
