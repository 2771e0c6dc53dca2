#include "velmora/library/shorthand.h"

#include "velmora/library/fits.h"
#include "velmora/library/typos.h"

#include <QCoreApplication>
#include <QHash>
#include <QThread>

#include "velmora/db/sql.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace velmora::library {

namespace {

constexpr int CANDIDATE_CAP = 60000;
constexpr int YIELD_EVERY = 200;
constexpr qsizetype ID_CHUNK = 900;

// "%b%l%k%" for "blk": the characters in order with anything between them.
QString loose_pattern(const std::u32string& tok) {
    QString out = QStringLiteral("%");
    for (char32_t c : tok) {
        out += QString::fromUcs4(&c, 1);
        out += QLatin1Char('%');
    }
    return out;
}

bool on_main_thread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

std::u32string initials_of(const QString& name) {
    return _initials(name).toStdU32String();
}

}  // namespace

SearchResult _shorthand_search(SQLite::Database& con, const QStringList& tokens, const QString& order,
                               int limit, bool typos) {
    // SQLite failures reach the caller as the program's database errors.
    return db::guarded([&]() -> SearchResult {
        std::vector<std::u32string> toks;
        toks.reserve(size_t(tokens.size()));
        for (const QString& t : tokens) toks.push_back(t.toStdU32String());

        // 1. Prefilter: every token's letters in order, or (with typos) one of its typo forms.
        QStringList conditions, params;
        for (size_t k = 0; k < toks.size(); ++k) {
            QStringList pats{loose_pattern(toks[k])};
            if (typos && toks[k].size() >= 4)
                for (const QString& p : _typo_patterns(tokens[qsizetype(k)])) pats << contains_pattern(p);
            conditions << QLatin1Char('(') + like_conditions(pats.size(), QStringLiteral(" OR ")) + QLatin1Char(')');
            params << pats;
        }
        const QString sql = QStringLiteral("SELECT %1, search FROM songs WHERE ").arg(QLatin1String(SONG_ROW_COLUMNS)) +
                            conditions.join(QStringLiteral(" AND ")) + QStringLiteral(" ORDER BY ") + order +
                            QStringLiteral(", artist COLLATE NOCASE, title COLLATE NOCASE LIMIT %1").arg(CANDIDATE_CAP);
        SQLite::Statement st(con, sql.toStdString());
        bind_texts(st, params);

        // 2. Test every candidate in memory.
        const bool may_yield = !on_main_thread();
        std::vector<qint64> hits;
        int position = 0;
        while (st.executeStep()) {
            if (may_yield && position % YIELD_EVERY == 0) QThread::yieldCurrentThread();
            ++position;
            const SQLite::Column sc = st.getColumn(8);
            const std::u32string search = sc.isNull() ? std::u32string() : fit::from_utf8(sc.getText(), size_t(sc.getBytes()));
            // Most candidates hold every token as it is; the word list and the initials (which fold
            // the names again) are made only when a token needs the looser tests.
            bool all_inside = true;
            for (const auto& t : toks)
                if (search.find(t) == std::u32string::npos) {
                    all_inside = false;
                    break;
                }
            if (!all_inside) {
                const std::vector<fit::Text> words = fit::split_words(search);
                const std::array<std::u32string, 2> inits{initials_of(column_text(st, 2)), initials_of(column_text(st, 3))};
                const std::array<fit::Text, 2> init_views{inits[0], inits[1]};
                bool fits = true;
                for (const auto& t : toks)
                    if (!fit::word_fits(t, search, words, init_views, typos)) {
                        fits = false;
                        break;
                    }
                if (!fits) continue;
            }
            hits.push_back(st.getColumn(0).getInt64());
        }
        if (hits.empty()) return {};

        // 3. Fetch the first `limit` hits by id, in chunks, and put them back in hit order.
        // A negative limit caps nothing, as "LIMIT -1" does in the other passes of the search.
        const qsizetype wanted = limit < 0 ? qsizetype(hits.size()) : std::min<qsizetype>(limit, qsizetype(hits.size()));
        QHash<qint64, qsizetype> rank;
        rank.reserve(wanted);
        for (qsizetype i = 0; i < wanted; ++i) rank.insert(hits[size_t(i)], i);
        SearchResult result;
        result.total = qint64(hits.size());
        result.fuzzy = true;
        for (qsizetype from = 0; from < wanted; from += ID_CHUNK) {
            const qsizetype n = std::min(ID_CHUNK, wanted - from);
            QStringList marks;
            for (qsizetype i = 0; i < n; ++i) marks << QStringLiteral("?");
            SQLite::Statement fetch(con, QStringLiteral("SELECT %1 FROM songs WHERE id IN (%2)")
                                             .arg(QLatin1String(SONG_ROW_COLUMNS), marks.join(QLatin1Char(',')))
                                             .toStdString());
            for (qsizetype i = 0; i < n; ++i) fetch.bind(int(i + 1), static_cast<int64_t>(hits[size_t(from + i)]));
            while (fetch.executeStep()) result.rows << read_song_row(fetch);
        }
        std::stable_sort(result.rows.begin(), result.rows.end(),
                         [&](const SongRow& a, const SongRow& b) { return rank.value(a.id) < rank.value(b.id); });
        return result;
    });
}

}  // namespace velmora::library
