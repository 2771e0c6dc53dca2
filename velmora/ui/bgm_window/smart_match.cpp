// The forgiving search over a listing's rows: every typed word must fit a row, as a word, a band
// shorthand, initials, first letters, a vowel-dropped shorthand or a typo; whole artist words
// count most. File-type words ("*.mp4", ".avi") narrow the rows by file name first.

#include "velmora/ui/bgm_window/browse.h"

#include "velmora/ui/bgm_window/module.h"

#include <QCoreApplication>
#include <QHash>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <thread>

namespace velmora::ui::bgm_window {

namespace {

// Counts code points by skipping the second half of each surrogate pair: a letter followed by an
// emoji is three QChars but counts as 2. The typo limits and length rules below depend on this
// count.
qsizetype cp_len(const QString& s) {
    qsizetype n = 0;
    for (const QChar c : s)
        if (!c.isLowSurrogate()) ++n;
    return n;
}

// The first n code points.
QString cp_left(const QString& s, qsizetype n) {
    qsizetype i = 0;
    // Steps over a surrogate pair as one, so the cut never splits a character. Text shorter than n
    // comes back whole.
    for (; i < s.size() && n > 0; --n) i += (s.at(i).isHighSurrogate() && i + 1 < s.size()) ? 2 : 1;
    return s.left(i);
}

bool digits_only(const QString& s) {
    if (s.isEmpty()) return false;
    for (const char32_t c : s.toUcs4())
        if (QChar::digitValue(c) < 0) return false;
    return true;
}

// Normalized the same way as the query, so a typed word can be compared with the set exactly.
QSet<QString> word_set(const QString& text) {
    const QStringList words = normalize_text(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return QSet<QString>(words.begin(), words.end());
}

QString file_name(const QString& path) {
    // With neither separator both searches give -1, and the whole text is taken as the name.
    const qsizetype at = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(at + 1);
}

// One distinct typed word and what the search prepares for it.
struct Typed {
    QString t;
    qsizetype len = 0;
    bool digits = false;
    QStringList nick;
    int typos = 0;                // edits allowed
    QHash<QString, bool> memo;    // row word -> word check
};

// Tries the abbreviation test first, then a near match on the whole row word. A row word at least
// two code points longer is also tried by its first len + 1 code points, so a mistyped beginning
// can still fit: "metalica" (8) is compared with "metallica", the first 9 of "metallicamania". The
// answer is kept in the memo, since the same words recur over many rows.
bool word_check(Typed& w, const QString& tok) {
    const auto known = w.memo.constFind(tok);
    if (known != w.memo.constEnd()) return *known;
    bool ok = _abbr_of(w.t, tok);
    if (!ok && w.typos > 0) {
        ok = _near(w.t, tok, w.typos);
        if (!ok && cp_len(tok) >= w.len + 2) ok = _near(w.t, cp_left(tok, w.len + 1), w.typos);
    }
    w.memo.insert(tok, ok);
    return ok;
}

// Rates one typed word against one row; 0 means no fit. A whole artist word or a nickname gives 7,
// a whole title word 6, another whole word or name initials 5, the start of a word 4, text inside
// a word 3, and first letters, a shorthand or a typo 2. The word sets are built on first need and
// kept on the row.
int score(Typed& w, Row& r, const RowText& tx) {
    const QString& t = w.t;
    int best = 0;
    if (tx.hay.contains(t)) {
        if (!r._aw) r._aw = word_set(tx.artist);
        if (r._aw->contains(t)) {
            best = 7;
        } else {
            if (!r._tw) r._tw = word_set(tx.title);
            if (r._tw->contains(t)) {
                best = 6;
            } else {
                const QStringList& words = detail::row_words(r, tx);
                if (words.contains(t))
                    best = 5;
                else if (std::any_of(words.begin(), words.end(), [&](const QString& x) { return x.startsWith(t); }))
                    best = 4;
                else
                    best = 3;
            }
        }
    }
    // The check for an empty nick is needed: all_of over no words is true, and every row would
    // score 7.
    if (best < 7 && !w.nick.isEmpty() &&
        std::all_of(w.nick.begin(), w.nick.end(), [&](const QString& x) { return tx.hay.contains(x); }))
        best = 7;
    if (best < 5 && w.len >= 2 && detail::name_inits(r, tx).contains(t)) best = 5;
    // The loosest tests run only when nothing else fitted, so they never change the score of a row
    // with a plain match and their cost is spared there.
    if (best == 0) {
        if (w.len >= 3 && w.len <= 6 && !w.digits && detail::first_letters(r, tx).contains(t)) {
            best = 2;
        } else {
            for (const QString& tok : detail::row_words(r, tx)) {
                if (word_check(w, tok)) {
                    best = 2;
                    break;
                }
            }
        }
    }
    return best;
}

bool on_main_thread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

}  // namespace

// Splits the query into file patterns and plain words, narrows the rows by the patterns, then
// scores what is left and returns the best rows up to the limit. A negative limit counts as 0. Off
// the main thread it throws SearchCancelled once cancel returns true, so a caller passing cancel
// must catch it.
Rows smart_match(const Rows& rows, const QString& query, int limit, const std::function<bool()>& cancel) {
    const auto cap = static_cast<size_t>(std::max(limit, 0));
    QStringList patterns;
    QStringList plain;
    static const QRegularExpression blanks(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    // ".MP4" becomes the pattern "*.mp4", while a lone "." stays a plain word.
    for (const QString& raw : query.split(blanks, Qt::SkipEmptyParts)) {
        if (raw.startsWith(QLatin1Char('*')))
            patterns << raw.toLower();
        else if (raw.startsWith(QLatin1Char('.')) && raw.size() >= 2)
            patterns << QLatin1Char('*') + raw.toLower();
        else
            plain << raw;
    }

    Rows narrowed;
    const Rows* pool = &rows;
    if (!patterns.isEmpty()) {
        for (const RowPtr& r : rows) {
            const QString name = file_name(r->path).toLower();
            // One fitting pattern is enough: "*.mp4 .avi" keeps both kinds.
            if (std::any_of(patterns.begin(), patterns.end(), [&](const QString& p) { return wild_match(p, name); }))
                narrowed.push_back(r);
        }
        pool = &narrowed;
    }

    const QStringList words = normalize_text(plain.join(QLatin1Char(' '))).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // With no words to score, such as a query of file types alone, the rows keep the order they
    // came in and are only cut to the limit.
    if (words.isEmpty()) {
        const auto n = static_cast<qsizetype>(std::min(cap, pool->size()));
        return Rows(pool->begin(), pool->begin() + n);
    }

    std::vector<Typed> distinct;
    // Indexes rather than pointers, because distinct may move its elements as it grows. A word
    // typed twice shares one entry and its memo but still counts twice in the total.
    std::vector<size_t> order;  // typed words as indexes into distinct, in typed order
    for (const QString& t : words) {
        auto known = std::find_if(distinct.begin(), distinct.end(), [&](const Typed& d) { return d.t == t; });
        if (known == distinct.end()) {
            Typed d;
            d.t = t;
            d.len = cp_len(t);
            d.digits = digits_only(t);
            // A word without a nickname gives an empty list. Underscores separate words too, and
            // score wants all of them in the row.
            d.nick = QString(NICKNAMES().value(t))
                         .replace(QLatin1Char('_'), QLatin1Char(' '))
                         .split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // Up to 3 code points allow no typo, 4 to 6 allow one, 7 or more allow two.
            d.typos = d.len >= 7 ? 2 : d.len >= 4 ? 1 : 0;
            distinct.push_back(std::move(d));
            known = distinct.end() - 1;
        }
        order.push_back(static_cast<size_t>(known - distinct.begin()));
    }

    struct Scored {
        int total;
        QString key;
        RowPtr row;
    };
    std::vector<Scored> scored;
    const bool main = on_main_thread();
    for (size_t n = 0; n < pool->size(); ++n) {
        // A worker asks for cancellation and yields for a millisecond at rows 0, 400, 800 and so
        // on. The main thread skips both, so there the search runs to its end.
        if (!main && n % 400 == 0) {
            if (cancel && cancel()) throw SearchCancelled();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const RowPtr& row = (*pool)[n];
        const RowTextPtr tx = row->text();  // read once: wholly before or after a tag change
        int total = 0;
        // Every typed word must fit; one zero drops the row. For "queen love", an artist word and
        // a title word give 7 + 6 = 13.
        for (const size_t k : order) {
            const int best = score(distinct[k], *row, *tx);
            if (best == 0) {
                total = -1;
                break;
            }
            total += best;
        }
        if (total > 0) scored.push_back({total, row->path.toLower(), row});
    }
    // Higher totals come first, equal totals go by lower-cased path, and rows equal in both keep
    // their incoming order. The limit is applied only after this, so it cuts the weakest matches.
    std::stable_sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) {
        if (a.total != b.total) return a.total > b.total;
        return code_point_less(a.key, b.key);
    });
    Rows out;
    out.reserve(std::min(cap, scored.size()));
    for (size_t i = 0; i < scored.size() && i < cap; ++i) out.push_back(scored[i].row);
    return out;
}

}  // namespace velmora::ui::bgm_window
