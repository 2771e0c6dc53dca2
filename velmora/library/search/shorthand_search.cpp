#include "velmora/library/search/shorthand_search.h"

#include "velmora/library/fits.h"
#include "velmora/library/search/shorthand_fit.h"
#include "velmora/library/search/typo_patterns.h"

#include <QCoreApplication>
#include <QHash>
#include <QThread>

#include "velmora/db/sql.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <bit>
#include <iterator>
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

// Off the main thread, the candidate loop lets other threads run now and then.
class Yielder {
public:
    void operator()() {
        if (_may && _position % YIELD_EVERY == 0) QThread::yieldCurrentThread();
        ++_position;
    }

private:
    bool _may = !on_main_thread();
    int _position = 0;
};

// The songs with these ids, in the order of `ids` (ids no longer in the table are left out).
QList<SongRow> fetch_songs(SQLite::Database& con, const std::vector<qint64>& ids) {
    QHash<qint64, qsizetype> rank;
    rank.reserve(qsizetype(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i) rank.insert(ids[i], qsizetype(i));
    QList<SongRow> rows;
    rows.reserve(qsizetype(ids.size()));
    const qsizetype total = qsizetype(ids.size());
    for (qsizetype from = 0; from < total; from += ID_CHUNK) {
        const qsizetype n = std::min(ID_CHUNK, total - from);
        QStringList marks;
        for (qsizetype i = 0; i < n; ++i) marks << QStringLiteral("?");
        SQLite::Statement fetch(con, QStringLiteral("SELECT %1 FROM songs WHERE id IN (%2)")
                                         .arg(QLatin1String(SONG_ROW_COLUMNS), marks.join(QLatin1Char(',')))
                                         .toStdString());
        for (qsizetype i = 0; i < n; ++i) fetch.bind(int(i + 1), static_cast<int64_t>(ids[size_t(from + i)]));
        while (fetch.executeStep()) rows << read_song_row(fetch);
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const SongRow& a, const SongRow& b) { return rank.value(a.id) < rank.value(b.id); });
    return rows;
}

}  // namespace

QList<QStringList> shorthand_prefilter(const QStringList& tokens, bool typos) {
    QList<QStringList> groups;
    for (const QString& t : tokens) {
        const std::u32string tok = t.toStdU32String();
        QStringList pats{loose_pattern(tok)};
        if (typos && tok.size() >= 4)
            for (const QString& p : typo_patterns(t)) pats << contains_pattern(p);
        groups << pats;
    }
    return groups;
}

SearchResult shorthand_search(SQLite::Database& con, const QStringList& tokens, const QString& order,
                              int limit, bool typos) {
    // SQLite failures reach the caller as the program's database errors.
    return db::guarded([&]() -> SearchResult {
        // 1. Prefilter: every token's letters in order, or (with typos) one of its typo forms.
        QStringList conditions, params;
        for (const QStringList& pats : shorthand_prefilter(tokens, typos)) {
            conditions << QLatin1Char('(') + like_conditions(pats.size(), QStringLiteral(" OR ")) + QLatin1Char(')');
            params << pats;
        }
        // One pass over the table and a sort: walking the artist index instead would look up every
        // candidate in turn, many times slower when the candidates are not most of the library.
        const QString sql = QStringLiteral("SELECT %1, search FROM songs NOT INDEXED WHERE ").arg(QLatin1String(SONG_ROW_COLUMNS)) +
                            conditions.join(QStringLiteral(" AND ")) + QStringLiteral(" ORDER BY ") + order +
                            QStringLiteral(", artist COLLATE NOCASE, title COLLATE NOCASE, id LIMIT %1").arg(CANDIDATE_CAP);
        SQLite::Statement st(con, sql.toStdString());
        bind_texts(st, params);

        // 2. Test every candidate in memory.
        ShorthandFit fits(tokens, typos, false);
        Yielder yield;
        std::vector<qint64> hits;
        while (st.executeStep()) {
            yield();
            const SQLite::Column sc = st.getColumn(8);
            const std::string_view search = sc.isNull() ? std::string_view() : std::string_view(sc.getText(), size_t(sc.getBytes()));
            std::array<std::u32string, 2> made;
            auto initials = [&]() -> std::array<std::u32string_view, 2> {
                made = {_initials(column_text(st, 2)).toStdU32String(), _initials(column_text(st, 3)).toStdU32String()};
                return {made[0], made[1]};
            };
            if (fits(search, initials)) hits.push_back(st.getColumn(0).getInt64());
        }
        // 3. Fetch the first `limit` hits by id, in hit order. A negative limit caps nothing, as
        // "LIMIT -1" does in the other passes of the search.
        if (hits.empty()) return {};
        SearchResult result;
        result.total = qint64(hits.size());
        result.fuzzy = true;
        if (limit >= 0 && size_t(limit) < hits.size()) hits.resize(size_t(limit));
        result.rows = fetch_songs(con, hits);
        return result;
    });
}

namespace {

bool all_digits(std::u32string_view w) {
    return !w.empty() && std::all_of(w.begin(), w.end(), [](char32_t c) { return QChar::isDigit(c); });
}

// The rows of the copy where `token` may fit (every row where it does, and some more): where
// it is a piece of the search text, the initials of a name, the first letters of a run of
// words, or a shorthand (or with typos, a near spelling) of one of its words. Each way is
// looked up over the whole copy at once.
std::vector<uint32_t> may_fit(const SearchIndex& index, const QString& token, bool typos) {
    const std::u32string w = token.toStdU32String();
    const std::string bytes = token.toStdString();
    std::vector<uint32_t> out = index.rows_with(bytes);
    auto add = [&](const std::vector<uint32_t>& more) {
        if (more.empty()) return;
        std::vector<uint32_t> both;
        both.reserve(out.size() + more.size());
        std::set_union(out.begin(), out.end(), more.begin(), more.end(), std::back_inserter(both));
        out = std::move(both);
    };
    add(index.rows_with_initials(w));
    if (w.size() >= 3 && w.size() <= 6 && !all_digits(w)) add(index.rows_with_run(bytes));
    const int most = !typos ? 0 : w.size() >= 7 ? 2 : w.size() >= 4 ? 1 : 0;
    const uint32_t letters = WordIndex::letter_bits(w);
    // A shorthand keeps the word's first character and lacks none of the word's letters; a
    // character of the token that a word lacks costs one typo at least.
    WordIndex::Filter shorthand_of;
    shorthand_of.first = w[0];
    shorthand_of.letters = letters;
    shorthand_of.shortest = w.size() + 1;
    shorthand_of.longest = w.size() * 10 / 4;
    add(index.rows_with_word(shorthand_of, [&](std::u32string_view t) { return fit::abbr_of(w, t); }));
    if (most > 0) {
        WordIndex::Filter near_to;
        near_to.letters = letters;
        near_to.missing = most;
        add(index.rows_with_word(near_to, [&](std::u32string_view t) {
            return fit::near(w, t, most) || (t.size() > w.size() + 1 && fit::near(w, t.substr(0, w.size() + 1), most));
        }));
    }
    return out;
}

}  // namespace

SearchResult shorthand_search(SearchIndex& index, const QStringList& tokens, SongOrder order, int limit,
                              bool typos) {
    // 1. The rows where every token may fit; most searches that reach this pass end here.
    std::vector<uint32_t> candidates;
    for (qsizetype k = 0; k < tokens.size(); ++k) {
        std::vector<uint32_t> may = may_fit(index, tokens[k], typos);
        if (k == 0) {
            candidates = std::move(may);
        } else {
            std::vector<uint32_t> both;
            std::set_intersection(candidates.begin(), candidates.end(), may.begin(), may.end(), std::back_inserter(both));
            candidates = std::move(both);
        }
        if (candidates.empty()) return {};
    }

    // 2. Of those, the ones the prefilter lets through; with more rows let through than the
    // cap, only those among the first of them in the result order, as the statements keep them
    // (the cut does not hang on the test below, so it comes first and spares most tests).
    LikeGroups where;
    for (const QStringList& pats : shorthand_prefilter(tokens, typos)) {
        std::vector<LikePattern>& group = where.emplace_back();
        for (const QString& p : pats) group.emplace_back(p.toStdString());
    }
    const bool capped = index.most_selected(where, size_t(CANDIDATE_CAP)) > size_t(CANDIDATE_CAP);
    candidates = index.select_among(where, candidates);
    if (capped) index.keep_among_first_meeting(candidates, where, order, size_t(CANDIDATE_CAP));

    // 3. Each of the rest is tested in full.
    ShorthandFit fits(tokens, typos, true);
    Yielder yield;
    std::vector<uint32_t> hits;
    for (uint32_t row : candidates) {
        yield();
        if (fits(index.search(row), [&] { return index.initials(row); })) hits.push_back(row);
    }
    if (hits.empty()) return {};
    index.sort(hits, order, limit);
    SearchResult result;
    result.total = qint64(hits.size());
    result.fuzzy = true;
    result.rows = index.song_rows(hits, limit);
    return result;
}

}  // namespace velmora::library
