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

SearchResult found(SQLite::Database& con, const std::vector<qint64>& hits, int limit) {
    if (hits.empty()) return {};
    // A negative limit caps nothing, as "LIMIT -1" does in the other passes of the search.
    const size_t wanted = limit < 0 ? hits.size() : std::min(size_t(limit), hits.size());
    SearchResult result;
    result.total = qint64(hits.size());
    result.fuzzy = true;
    result.rows = fetch_songs(con, std::vector<qint64>(hits.begin(), hits.begin() + qsizetype(wanted)));
    return result;
}

}  // namespace

namespace shorthand {

QList<QStringList> prefilter(const QStringList& tokens, bool typos) {
    QList<QStringList> groups;
    for (const QString& t : tokens) {
        const std::u32string tok = t.toStdU32String();
        QStringList pats{loose_pattern(tok)};
        if (typos && tok.size() >= 4)
            for (const QString& p : _typo_patterns(t)) pats << contains_pattern(p);
        groups << pats;
    }
    return groups;
}

Fit::Fit(const QStringList& tokens, bool typos) : _typos(typos) {
    for (const QString& t : tokens) {
        _tokens.push_back(t.toStdU32String());
        _bytes.push_back(t.toStdString());
    }
}

bool Fit::operator()(std::string_view search, const Initials& initials) const {
    // Most candidates hold every token as it is (a piece of the search text fits at once); the
    // word list and the initials are made only when a token needs the looser tests.
    bool all_inside = true;
    for (const std::string& t : _bytes)
        if (search.find(t) == std::string_view::npos) {
            all_inside = false;
            break;
        }
    if (all_inside) return true;
    const std::u32string text = fit::from_utf8(search.data(), search.size());
    const std::vector<fit::Text> words = fit::split_words(text);
    std::array<std::u32string_view, 2> inits;
    bool have_inits = false;
    for (const std::u32string& t : _tokens) {
        if (fit::word_fits(t, text, words, {}, _typos)) continue;
        // Equal to the artist's or the title's initials: the one test that needs them.
        if (!have_inits) {
            inits = initials();
            have_inits = true;
        }
        if (t.empty() || (t != inits[0] && t != inits[1])) return false;
    }
    return true;
}

}  // namespace shorthand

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

SearchResult _shorthand_search(SQLite::Database& con, const QStringList& tokens, const QString& order,
                               int limit, bool typos) {
    // SQLite failures reach the caller as the program's database errors.
    return db::guarded([&]() -> SearchResult {
        // 1. Prefilter: every token's letters in order, or (with typos) one of its typo forms.
        QStringList conditions, params;
        for (const QStringList& pats : shorthand::prefilter(tokens, typos)) {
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
        const shorthand::Fit fits(tokens, typos);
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
        // 3. Fetch the first `limit` hits by id, in hit order.
        return found(con, hits, limit);
    });
}

SearchResult _shorthand_search(SQLite::Database& con, SearchIndex& index, const QStringList& tokens,
                               SongOrder order, int limit, bool typos) {
    return db::guarded([&]() -> SearchResult {
        LikeGroups where;
        for (const QStringList& pats : shorthand::prefilter(tokens, typos)) {
            std::vector<LikePattern>& group = where.emplace_back();
            for (const QString& p : pats) group.emplace_back(p.toStdString());
        }
        std::vector<uint32_t> candidates = index.select(where);
        index.sort(candidates, order, CANDIDATE_CAP);
        if (candidates.size() > size_t(CANDIDATE_CAP)) candidates.resize(CANDIDATE_CAP);

        const shorthand::Fit fits(tokens, typos);
        Yielder yield;
        std::vector<qint64> hits;
        for (uint32_t row : candidates) {
            yield();
            if (fits(index.search(row), [&] { return index.initials(row); })) hits.push_back(index.id(row));
        }
        return found(con, hits, limit);
    });
}

}  // namespace velmora::library
