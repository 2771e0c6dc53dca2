#include "velmora/library/search/search.h"

#include "velmora/base/fold.h"
#include "velmora/library/nicknames.h"
#include "velmora/library/search/index_passes.h"
#include "velmora/library/search/search_index.h"
#include "velmora/library/search/sql_passes.h"
#include "velmora/library/search/typo_patterns.h"

#include "velmora/db/sql.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <algorithm>

namespace velmora::library {

QString build_search_text(const QString& artist, const QString& title, const QString& discid,
                          const QString& category, const QString& stem) {
    const QChar blank = QLatin1Char(' ');
    // ASCII folds character by character, so the whole text folds part by part, and the artist
    // and title folded for it serve the blank-free forms too: each part is folded once.
    const auto ascii = [](const QString& s) {
        return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x80; });
    };
    if (ascii(artist) && ascii(title) && ascii(discid) && ascii(category) && ascii(stem)) {
        const QString folded[] = {text::normalize_text(artist), text::normalize_text(title), text::normalize_text(discid),
                                  text::normalize_text(category), text::normalize_text(stem)};
        // Written into one text of the longest size it can take, then cut to what was written.
        qsizetype most = 2;
        for (const QString& part : folded) most += part.size() + 1;
        most += folded[0].size() + folded[1].size();
        QString out(most, Qt::Uninitialized);
        char16_t* const begin = reinterpret_cast<char16_t*>(out.data());
        char16_t* o = begin;
        const auto put = [&o](const QString& part, bool blanks) {
            const char16_t* u = reinterpret_cast<const char16_t*>(part.constData());
            for (qsizetype k = 0; k < part.size(); ++k) {
                if (blanks || u[k] != u' ') *o++ = u[k];
            }
        };
        for (const QString& part : folded) {
            if (part.isEmpty()) continue;
            if (o != begin) *o++ = u' ';
            put(part, true);
        }
        *o++ = u' ';
        bool first = true;
        for (int i = 0; i < 2; ++i) {
            if ((i == 0 ? artist : title).isEmpty()) continue;
            if (!first) *o++ = u' ';
            first = false;
            put(folded[i], false);
        }
        out.truncate(o - begin);
        return out;
    }
    const QString whole = text::normalize_text(QStringList{artist, title, discid, category, stem}.join(blank));
    QStringList compact;
    for (const QString* name : {&artist, &title}) {
        if (name->isEmpty()) continue;
        compact << text::normalize_text(*name).remove(blank);
    }
    return whole + blank + compact.join(blank);
}

const QMap<int, QString>& SORT_COLUMNS() {
    static const QMap<int, QString> map = [] {
        QMap<int, QString> m;
        for (LibraryColumn c : LIBRARY_COLUMNS) m.insert(int(index_of(c)), QString::fromLatin1(column_name(c)));
        return m;
    }();
    return map;
}

namespace {

QStringList contains_patterns(const QStringList& words) {
    QStringList out;
    out.reserve(words.size());
    for (const QString& w : words) out << contains_pattern(w);
    return out;
}

// One group per word, each holding the word alone.
PassCondition every_word(const QStringList& words) {
    PassCondition c;
    for (const QString& p : contains_patterns(words)) c.groups << QStringList{p};
    return c;
}

// The passes in order; the first that finds anything answers.
SearchResult search_with(SearchPasses& passes, const QStringList& words, bool allow_fuzzy) {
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
        if (any) {
            SearchResult r = passes.run(every_word(expanded), true);
            if (r.total > 0) return r;
        }
    }

    // Plain pass: every typed word somewhere in the search text.
    {
        SearchResult r = passes.run(every_word(words), false);
        if (r.total > 0 || words.isEmpty() || !allow_fuzzy) return r;
    }

    // Shorthand and initials, no typos.
    if (SearchResult r = passes.shorthand(words, false); r.total > 0) return r;

    // Typo pass: every word as typed or with one character wrong, missing, extra or swapped.
    {
        PassCondition typo{{}, true};
        for (const QString& w : words) {
            QStringList pats{w};
            if (w.toStdU32String().size() >= 4) pats << typo_patterns(w);
            typo.groups << contains_patterns(pats);
        }
        SearchResult r = passes.run(typo, true);
        if (r.total > 0) return r;
    }

    // Shorthand with typos decides.
    return passes.shorthand(words, true);
}

QStringList typed_words(const QString& text) {
    return text::normalize_text(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

SongOrder order_of(int sort_col, bool desc) {
    return {column_at(sort_col).value_or(LibraryColumn::ARTIST), desc};
}

// A read transaction of the search's own around one search, so that the copy's check, the
// passes and the rows read by id see one state of the database.
class ReadTransaction {
public:
    explicit ReadTransaction(SQLite::Database& con) : _con(con) { _con.exec("BEGIN"); }
    ~ReadTransaction() {
        sqlite3* h = _con.getHandle();
        if (!sqlite3_get_autocommit(h)) sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    }
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    SQLite::Database& _con;
};

}  // namespace

SearchResult search_songs(SQLite::Database& con, const QString& text, int sort_col, bool desc, int limit,
                          bool allow_fuzzy, RowPaths paths) {
    // SQLite failures reach the caller as the program's database errors.
    return db::guarded([&]() -> SearchResult {
        const QStringList words = typed_words(text);
        const SongOrder order = order_of(sort_col, desc);
        // Inside the caller's own transaction the copy is not used: a rollback could take back
        // what it holds.
        if (sqlite3_get_autocommit(con.getHandle())) {
            const ReadTransaction read(con);
            if (const SearchIndex::Held index = SearchIndex::of(con)) {
                IndexPasses passes(*index, order, limit);
                SearchResult r = search_with(passes, words, allow_fuzzy);
                if (paths == RowPaths::READ) SearchIndex::add_paths(con, r.rows);
                return r;
            }
        }
        SqlPasses passes(con, order, limit);
        return search_with(passes, words, allow_fuzzy);
    });
}

void read_song_paths(SQLite::Database& con, QList<SongRow>& rows) {
    db::guarded([&] { SearchIndex::add_paths(con, rows); });
}

void keep_search_copy(SQLite::Database& con) { SearchIndex::keep_for(con); }

void prepare_search_copy(SQLite::Database& con) { SearchIndex::prepare(con); }

SearchResult search_songs_sql(SQLite::Database& con, const QString& text, int sort_col, bool desc, int limit,
                              bool allow_fuzzy) {
    return db::guarded([&]() -> SearchResult {
        SqlPasses passes(con, order_of(sort_col, desc), limit);
        return search_with(passes, typed_words(text), allow_fuzzy);
    });
}

}  // namespace velmora::library
