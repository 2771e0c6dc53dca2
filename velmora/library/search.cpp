/*
 * Builds the text a song is searched by and answers typed searches over `songs` with a ladder of
 * passes from strict to loose. The song's text and the typed text both go through normalize_text,
 * so the two can be compared word by word. The first pass with a match gives the whole answer;
 * results of different passes are not mixed. With `allow_fuzzy` off, the plain pass alone runs.
 */
#include "velmora/library/search.h"

#include "velmora/library/fold.h"
#include "velmora/library/nicknames.h"
#include "velmora/library/shorthand.h"
#include "velmora/library/typos.h"

#include "velmora/db/sql.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace velmora::library {

// The artist and title go in a second time with their blanks removed, so a name typed as one word
// is found too: "red sky" also adds "redsky". An empty name is skipped and leaves no extra blank
// between the two.
QString build_search_text(const QString& artist, const QString& title, const QString& discid,
                          const QString& category, const QString& stem) {
    const QChar blank = QLatin1Char(' ');
    const QString whole = normalize_text(QStringList{artist, title, discid, category, stem}.join(blank));
    QStringList compact;
    for (const QString* name : {&artist, &title}) {
        if (name->isEmpty()) continue;
        compact << normalize_text(*name).remove(blank);
    }
    return whole + blank + compact.join(blank);
}

const QMap<int, QString>& SORT_COLUMNS() {
    static const QMap<int, QString> map{
        {0, QStringLiteral("artist")},   {1, QStringLiteral("title")},    {2, QStringLiteral("discid")},
        {3, QStringLiteral("category")}, {4, QStringLiteral("duration")}, {5, QStringLiteral("ext")},
    };
    return map;
}

namespace {

// Keeps the number and order of the words, as each pattern is bound to the placeholder at its own
// position.
QStringList contains_patterns(const QStringList& words) {
    QStringList out;
    out.reserve(words.size());
    for (const QString& w : words) out << contains_pattern(w);
    return out;
}

}  // namespace

SearchResult search_songs(SQLite::Database& con, const QString& text, int sort_col, bool desc, int limit,
                          bool allow_fuzzy) {
    // SQLite failures reach the caller as the program's database errors.
    return db::guarded([&]() -> SearchResult {
        const QStringList words = normalize_text(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // A column name can't be a bound value, so it comes from the fixed map; an unknown number
        // sorts by artist.
        const QString col = SORT_COLUMNS().value(sort_col, QStringLiteral("artist"));
        const QString dir = desc ? QStringLiteral("DESC") : QStringLiteral("ASC");
        // Durations compare as numbers, the other columns as text without ASCII letter case.
        // `desc` turns this column alone; the artist and title that break ties stay ascending.
        const QString order = col == QLatin1String("duration") ? QStringLiteral("duration ") + dir
                                                                : col + QStringLiteral(" COLLATE NOCASE ") + dir;

        // One pass: how many songs meet `where`, and the first `limit` of them in order.
        auto run = [&](const QString& where, const QStringList& args, bool fuzzy) {
            SearchResult r;
            r.fuzzy = fuzzy;
            // Counted apart because LIMIT cuts the rows: `total` can be larger than the number of
            // rows returned.
            SQLite::Statement count(con, (QStringLiteral("SELECT COUNT(*) FROM songs WHERE ") + where).toStdString());
            bind_texts(count, args);
            if (count.executeStep()) r.total = count.getColumn(0).getInt64();
            SQLite::Statement rows(con, QStringLiteral("SELECT %1 FROM songs WHERE %2 ORDER BY %3, artist COLLATE NOCASE, "
                                                       "title COLLATE NOCASE LIMIT ?")
                                            .arg(QLatin1String(SONG_ROW_COLUMNS), where, order)
                                            .toStdString());
            // The limit takes the index bind_texts returns, so its placeholder has to stay behind
            // those of `where`.
            rows.bind(bind_texts(rows, args), limit);
            while (rows.executeStep()) r.rows << read_song_row(rows);
            return r;
        };

        // Nickname pass: a typed band shorthand stands for the words of the band's name.
        if (allow_fuzzy) {
            const QHash<QString, QString>& nick = NICKNAMES();
            bool any = false;
            QStringList expanded;
            for (const QString& w : words) {
                if (auto it = nick.constFind(w); it != nick.constEnd()) {
                    any = true;
                    expanded << it->split(QLatin1Char(' '), Qt::SkipEmptyParts);
                } else {
                    expanded << w;
                }
            }
            // Without a nickname this would be the plain pass again, its result wrongly marked
            // fuzzy.
            if (any) {
                // Sized by `expanded`: three typed words, one standing for two, need four
                // conditions.
                SearchResult r = run(like_conditions(expanded.size(), QStringLiteral(" AND ")), contains_patterns(expanded), true);
                if (r.total > 0) return r;
            }
        }

        // Plain pass: every typed word somewhere in the search text.
        {
            const QString where = words.isEmpty() ? QStringLiteral("1=1") : like_conditions(words.size(), QStringLiteral(" AND "));
            SearchResult r = run(where, contains_patterns(words), false);
            // A search without words lists every song and ends here, even in an empty table, so
            // the looser passes always get at least one word.
            if (r.total > 0 || words.isEmpty() || !allow_fuzzy) return r;
        }

        // Shorthand and initials, no typos.
        if (SearchResult r = _shorthand_search(con, words, order, limit, false); r.total > 0) return r;

        // Typo pass: every word as typed or with one character wrong, missing, extra or swapped.
        {
            QStringList groups, args;
            for (const QString& w : words) {
                QStringList pats{w};
                // Counts whole code points, not UTF-16 units; words of up to three characters must
                // match as typed.
                if (w.toStdU32String().size() >= 4) pats << _typo_patterns(w);
                // AND binds tighter than OR in SQL, so without the brackets one word's variants
                // would mix with the next word's condition.
                groups << QLatin1Char('(') + like_conditions(pats.size(), QStringLiteral(" OR ")) + QLatin1Char(')');
                args << contains_patterns(pats);
            }
            SearchResult r = run(groups.join(QStringLiteral(" AND ")), args, true);
            if (r.total > 0) return r;
        }

        // Shorthand with typos decides.
        return _shorthand_search(con, words, order, limit, true);
    });
}

}  // namespace velmora::library
