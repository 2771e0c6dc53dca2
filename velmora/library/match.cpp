/*
 * Finds one row in two stages: a loose SQL search by the words of the title, then an exact
 * comparison of title keys in memory. find_in_library draws two word lists from the title and
 * hands them in turn to fetch_candidates, and _best_match scores what comes back. The SQL only
 * narrows the choice: a row can win only if one of its readings has the wanted key.
 */
#include "velmora/library/match.h"

#include "velmora/base/fold.h"
#include "velmora/library/song_rows.h"

#include "velmora/db/sql.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>

namespace velmora::library {

namespace {

// Words that say little about which song is meant: the short forms and their full words, and a
// few stop and junk words.
const QSet<QString>& WEAK_WORDS() {
    static const QSet<QString> set = [] {
        QSet<QString> s;
        const QHash<QString, QString>& same = detail::TITLE_SAME();
        for (auto it = same.begin(); it != same.end(); ++it) {
            s.insert(it.key());
            // A value such as "going to" holds two words; each is entered alone, because titles
            // are tested word by word.
            for (const QString& w : it.value().split(QLatin1Char(' '))) s.insert(w);
        }
        for (const char* w : {"a", "i", "in", "instrumental", "it", "karaoke", "me", "my", "of", "on", "the", "to", "version"})
            s.insert(QString::fromLatin1(w));
        return s;
    }();
    return set;
}

// Counts code points, so a character that takes two UTF-16 units in a QString counts as one.
qsizetype length(const QString& s) { return qsizetype(s.toStdU32String().size()); }

QList<LibraryRow> fetch_candidates(SQLite::Database& con, const QStringList& words, int limit) {
    SQLite::Statement st(con, QStringLiteral("SELECT path, artist, title, discid FROM songs WHERE %1 LIMIT %2")
                                  .arg(like_conditions(words.size(), QStringLiteral(" AND ")))
                                  .arg(limit)
                                  .toStdString());
    // One text is bound for each word, matching the number of conditions made from words.size()
    // above.
    QStringList args;
    for (const QString& w : words) args << contains_pattern(w);
    bind_texts(st, args);
    QList<LibraryRow> rows;
    while (st.executeStep())
        rows << LibraryRow{column_text(st, 0), column_text(st, 1), column_text(st, 2), column_text(st, 3)};
    return rows;
}

}  // namespace

std::pair<std::optional<LibraryRow>, double> _best_match(const QList<LibraryRow>& rows, const QString& t_key,
                                                         const QSet<QString>& a_words, const QString& discid) {
    std::optional<LibraryRow> best;
    double best_score = 0.0;
    for (const LibraryRow& row : rows) {
        double score = 0.0;
        const QList<NamePair> pairs = _name_pairs(row);
        for (qsizetype i = 0; i < pairs.size(); ++i) {
            if (_title_key(pairs[i].second) != t_key) continue;
            const QSet<QString> words = text::_artist_words(pairs[i].first);
            double s;
            // An artist can be compared only when both sides have words; otherwise the title alone
            // earns 1.0. Sets that differ must contain one another to earn 2.0, and a conflict
            // drops this reading only, not the row.
            if (!a_words.isEmpty() && !words.isEmpty()) {
                if (a_words == words) s = 3.0;
                else if (words.contains(a_words) || a_words.contains(words)) s = 2.0;
                else continue;
            } else {
                s = 1.0;
            }
            // The first pair is the row as stored, so it beats an equally good swapped or file
            // name reading: 3.1 against 3.0.
            if (i == 0) s += 0.1;
            score = std::max(score, s);
        }
        // Tested before the disc bonus, so that a matching disc id cannot bring in a row whose
        // title or artist failed.
        if (score == 0.0) continue;
        score += _disc_bonus(discid, row);
        if (score > best_score) {
            best = row;
            best_score = score;
        }
    }
    return {best, best_score};
}

std::optional<LibraryRow> find_in_library(SQLite::Database& con, const QString& artist, const QString& title,
                                          const QString& discid) {
    // SQLite failures reach the caller as the program's database errors.
    return db::guarded([&]() -> std::optional<LibraryRow> {
        const QString t_key = _title_key(title);
        if (t_key.isEmpty()) return std::nullopt;
        const QSet<QString> a_words = text::_artist_words(artist);

        const QStringList raw = text::normalize_text(QString(title).remove(text::detail::TITLE_JUNK())).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QStringList title_words;
        for (const QString& w : raw)
            if (w != QLatin1String("karaoke") && w != QLatin1String("instrumental") && w != QLatin1String("version"))
                title_words << w;
        if (title_words.isEmpty()) title_words = raw;

        // The words least likely to be spelled another way in the library. "Hold Me Thru The Nite"
        // leaves only "hold", which also finds a row that says "Through The Night"; "Because the
        // Night" leaves nothing and falls back to title_words.
        QStringList strong;
        for (const QString& w : raw)
            if (!WEAK_WORDS().contains(w) && length(w) >= 2) strong << w;
        if (strong.isEmpty()) strong = title_words;
        std::stable_sort(strong.begin(), strong.end(), [](const QString& a, const QString& b) { return length(a) > length(b); });
        strong = strong.mid(0, 4);

        const std::pair<const QStringList*, int> passes[] = {{&title_words, 2000}, {&strong, 6000}};
        // The narrow search goes first, and any match from it ends the search. The wider one is
        // skipped when its list is identical, as it would ask for the same words.
        for (const auto& [words, limit] : passes) {
            const auto [row, score] = _best_match(fetch_candidates(con, *words, limit), t_key, a_words, discid);
            if (row) return row;
            if (strong == title_words) break;
        }
        return std::nullopt;
    });
}

}  // namespace velmora::library
