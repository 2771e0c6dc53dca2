/*
 * Ranks library songs against a typed text by word likeness. best_matches searches for the whole
 * text and falls back to single words only when that finds nothing; each row is scored, kept once
 * per path, and dropped if below a floor. Copies of the winning song are then gathered at the
 * front and ordered by brand, ahead of the other songs in score order. same, _tw, _aw and
 * same_song hold the rules for when words, titles and artists count as equal.
 */
#include "velmora/requests/ranking.h"

#include "velmora/base/fold.h"
#include "velmora/db/names.h"
#include "velmora/library/search/search.h"
#include "velmora/requests/brands.h"
#include "velmora/requests/words.h"

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <thread>

namespace velmora::requests {

namespace {

constexpr int WHOLE_TEXT_LIMIT = 60;
constexpr int WORD_LIMIT = 400;
constexpr int WORD_SEARCHES = 3;
// The base is what a row scores when each query word is found exactly; rows from a fuzzy search or
// from single words start lower.
constexpr double BASE_PLAIN = 1.0;
constexpr double BASE_FORGIVING = 0.92;
constexpr double BASE_WORD = 0.9;
constexpr double SAME_WORD = 1.0;
constexpr double NEAR_WORD = 0.85;
constexpr double WORD_RATIO = 0.8;
// Equal to NEAR_WORD, so near words count as found. Lowering NEAR_WORD alone would leave only
// exact words counting.
constexpr double WORD_FOUND = 0.85;
constexpr double TITLE_IN_QUERY = 0.15;
constexpr double TITLE_WORDS_FOUND = 0.1;
constexpr double QUERY_WORDS_IN_TITLE = 0.05;
constexpr double LENGTH_PENALTY = 0.002;
constexpr double SOUND_CHOICE_BONUS = 0.03;
constexpr double FLOOR_MANY = 0.55;
constexpr double FLOOR_FEW = 0.8;
constexpr double SAME_SONG_WINDOW = 0.35;
constexpr double SAME_TITLE_RATIO = 0.9;

// Counts code points by skipping the second half of each surrogate pair.
qsizetype length(const QString& s) {
    qsizetype n = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (!s[i].isLowSurrogate()) ++n;
    }
    return n;
}

QStringList words_of(const QString& folded) { return folded.split(u' ', Qt::SkipEmptyParts); }

// From an opening parenthesis or square bracket to the nearest closing one, kinds mixed.
const QRegularExpression& BRACKETS() {
    static const QRegularExpression re(QStringLiteral("[\\(\\[].*?[\\)\\]]"));
    return re;
}

QString without_brackets(const QString& title) {
    QString t = title;
    return t.replace(BRACKETS(), QStringLiteral(" "));
}

// Left out of the single-word searches only; where such a word remains in the query it still
// counts in the score.
const QSet<QString>& SKIPPED_SEARCH_WORDS() {
    static const QSet<QString> words{QStringLiteral("the"), QStringLiteral("and"), QStringLiteral("you"),
                                     QStringLiteral("for")};
    return words;
}

// Words _tw must not complete with a "g"; without this list "train" would become "traing".
const QSet<QString>& KEEP_IN() {
    static const QSet<QString> words{
        QStringLiteral("again"), QStringLiteral("begin"), QStringLiteral("rain"),   QStringLiteral("brain"),
        QStringLiteral("train"), QStringLiteral("chain"), QStringLiteral("plain"),  QStringLiteral("pain"),
        QStringLiteral("main"),  QStringLiteral("cabin"), QStringLiteral("robin"),  QStringLiteral("satin"),
        QStringLiteral("basin"), QStringLiteral("violin"), QStringLiteral("within")};
    return words;
}

// Ignored when artists are compared, so a leading "the" on one side does not make two artists
// differ.
const QSet<QString>& ARTIST_SKIP() {
    static const QSet<QString> words{QStringLiteral("the"), QStringLiteral("and"), QStringLiteral("feat"),
                                     QStringLiteral("ft"), QStringLiteral("featuring")};
    return words;
}

bool off_main_thread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app == nullptr || QThread::currentThread() != app->thread();
}

// The sort key of a copy of the top song: Sound Choice, then Sunfly, then the rest; each with
// old laserdisc-era copies last; then the higher score.
struct BrandKey {
    // False sorts before true, hence the negated flags. The defaulted comparison goes through the
    // members in the order declared, so reordering them changes the ranking.
    bool not_sc, not_sf, old;
    double neg_score;
    auto operator<=>(const BrandKey&) const = default;
};

// The ratio of two texts can reach the word ratio only when their lengths are close enough:
// the matched characters are at most the shorter length.
bool may_be_near(qsizetype lt, qsizetype lh) {
    // Lengths 4 and 6 can reach 8/10 = 0.8 and pass; 4 and 7 reach only 8/11 = 0.73. The lengths
    // must not both be zero.
    return 2.0 * double(std::min(lt, lh)) / double(lt + lh) >= WORD_RATIO;
}

// Word likeness within one ranking: library words repeat across rows, so each pair of words
// is judged once per call.
class Likeness {
public:
    double best_in(const QString& t, const QStringList& words) {
        double best = 0.0;
        for (const QString& h : words) {
            best = std::max(best, both_ways(t, h));
            if (best >= SAME_WORD) break;
        }
        return best;
    }

private:
    double both_ways(const QString& t, const QString& h) {
        if (t == h) return SAME_WORD;
        // The separator keeps pairs apart that would otherwise join to the same key, such as "ab"
        // with "c" and "a" with "bc".
        QString key = t;
        key += QChar(0x1f);
        key += h;
        const auto at = _memo.constFind(key);
        if (at != _memo.constEnd()) return *at;
        // same is not symmetric, since its prefix tests only ask whether h begins with t, so both
        // directions are tried and the better one is kept.
        const double v = std::max(same(t, h), same(h, t));
        _memo.insert(key, v);
        return v;
    }
    QHash<QString, double> _memo;
};

}  // namespace

// Gives 1.0 for equal words, 0.85 for near ones and 0 otherwise. Four or more letters may begin a
// word of any length ("wago" and "wagon"), but three letters only a word of four: "car" is near
// "cars", not "carry".
double same(const QString& t, const QString& h) {
    if (t == h) return SAME_WORD;
    const qsizetype lt = length(t);
    const qsizetype lh = length(h);
    if (lt >= 4 && h.startsWith(t)) return NEAR_WORD;
    if (lt >= 4 && lh >= 4 && may_be_near(lt, lh) && db::similarity_ratio(t, h) >= WORD_RATIO) return NEAR_WORD;
    if (lt == 3 && lh == 4 && h.startsWith(t)) return NEAR_WORD;
    return 0.0;
}

double best_in(const QString& t, const QStringList& words) { return Likeness().best_in(t, words); }

// Makes clipped endings agree, "nothin" with "nothing". The length test leaves short words such as
// "win" alone.
QStringList _tw(const QString& t) {
    QStringList words = words_of(text::normalize_text(without_brackets(t)));
    for (QString& w : words) {
        if (length(w) >= 4 && w.endsWith(QLatin1String("in")) && !KEEP_IN().contains(w)) w += u'g';
    }
    return words;
}

QSet<QString> _aw(const QString& a) {
    QSet<QString> out;
    for (const QString& w : words_of(text::normalize_text(a))) {
        if (!ARTIST_SKIP().contains(w)) out.insert(w);
    }
    return out;
}

// Titles are compared without their bracketed parts, so a version note there does not separate two
// copies. Artists agree when one word set contains the other, or when either is empty. A title
// with no words outside its brackets is never the same song, not even as itself.
bool same_song(const library::SongRow& a, const library::SongRow& b) {
    const QString ta = _tw(a.title).join(u' ');
    const QString tb = _tw(b.title).join(u' ');
    if (ta.isEmpty() || tb.isEmpty()) return false;
    if (ta != tb && db::similarity_ratio(ta, tb) < SAME_TITLE_RATIO) return false;
    const QSet<QString> xa = _aw(a.artist);
    const QSet<QString> xb = _aw(b.artist);
    return xa.isEmpty() || xb.isEmpty() || xa.contains(xb) || xb.contains(xa);
}

// Returns nothing when the query holds only filler words, before any search is made.
QList<Match> best_matches(SQLite::Database& con, const QString& query, int limit) {
    const QString folded = text::normalize_text(query);
    const QStringList toks = without_filler(words_of(folded));
    if (toks.isEmpty()) return {};
    // The blanks at both ends make the title test below match whole words only.
    const QString q_words = u' ' + folded + u' ';
    const bool off_main = off_main_thread();

    Likeness like;
    QList<Match> scored;             // best match per path, in order of first insertion
    QHash<QString, qsizetype> slot;  // path -> index in `scored`

    const auto add = [&](const QList<library::SongRow>& rows, double base) {
        for (const library::SongRow& d : rows) {
            // Off the main thread, gives other threads a chance to run between rows.
            if (off_main) std::this_thread::yield();
            QString title = text::normalize_text(without_brackets(d.title));
            // A title that stands wholly in brackets would be left with no words, so its full text
            // is used.
            if (title.isEmpty()) title = text::normalize_text(d.title);
            const QStringList twords = words_of(title);
            const QStringList hay = words_of(text::normalize_text(d.artist + u' ' + d.title));
            double hit = 0.0;
            for (const QString& t : toks) hit += like.best_in(t, hay);
            // The mean likeness of the query words, times the base. With a plain hit, two query
            // words found exactly and a title made of just those two, this is 1.0; the title
            // extras add 0.15 + 0.1 + 0.05, and four words of artist and title take off 0.008,
            // giving 1.292.
            double s = base * hit / double(toks.size());
            if (!title.isEmpty() && q_words.contains(u' ' + title + u' ')) s += TITLE_IN_QUERY;
            const QStringList tw = without_filler(twords);
            if (!tw.isEmpty()) {
                qsizetype found = 0;
                for (const QString& w : tw) found += like.best_in(w, toks) >= WORD_FOUND ? 1 : 0;
                s += TITLE_WORDS_FOUND * double(found) / double(tw.size());
                qsizetype in_title = 0;
                for (const QString& t : toks) in_title += like.best_in(t, twords) >= WORD_FOUND ? 1 : 0;
                s += QUERY_WORDS_IN_TITLE * double(in_title) / double(toks.size());
            }
            // Between otherwise equal rows, the one with fewer words in artist and title wins.
            s -= LENGTH_PENALTY * double(hay.size());
            if (is_sound_choice(d)) s += SOUND_CHOICE_BONUS;
            // Several word searches can return the same file; only its best score is kept. The
            // stored indexes stay valid because `scored` is only appended to or overwritten in
            // place.
            const auto at = slot.constFind(d.path);
            if (at == slot.constEnd()) {
                slot.insert(d.path, scored.size());
                scored.append(Match{s, d, std::nullopt});
            } else if (scored[*at].score < s) {
                scored[*at] = Match{s, d, std::nullopt};
            }
        }
    };

    const library::SearchResult whole = library::search_songs(con, query, 0, false, WHOLE_TEXT_LIMIT);
    if (whole.total != 0) {
        add(whole.rows, whole.fuzzy ? BASE_FORGIVING : BASE_PLAIN);
    } else {
        // The longest distinct words first; words of equal length in the order they were typed.
        QStringList picked;
        for (const QString& t : toks) {
            if (length(t) >= 3 && !SKIPPED_SEARCH_WORDS().contains(t) && !picked.contains(t)) picked << t;
        }
        std::stable_sort(picked.begin(), picked.end(),
                         [](const QString& a, const QString& b) { return length(a) > length(b); });
        for (const QString& w : picked.mid(0, WORD_SEARCHES)) {
            add(library::search_songs(con, w, 0, false, WORD_LIMIT, false).rows, BASE_WORD);
        }
    }

    QList<Match> best = scored;
    std::stable_sort(best.begin(), best.end(), [](const Match& a, const Match& b) { return a.score > b.score; });
    // Longer queries may miss a word: two of three found by word search give 0.9 * 2/3 = 0.6,
    // above the 0.55 floor before extras and penalty. With one or two words the floor is 0.8.
    const double need = toks.size() >= 3 ? FLOOR_MANY : FLOOR_FEW;
    best.erase(std::remove_if(best.begin(), best.end(), [&](const Match& m) { return m.score < need; }), best.end());
    if (best.isEmpty()) return {};

    const library::SongRow top_d = best.front().song;
    const double top_s = best.front().score;
    QList<Match> copies;
    QList<Match> rest;
    for (const Match& b : best) {
        // A copy scoring more than 0.35 below the top stays with the rest, in score order. If the
        // top title has no words outside brackets, `copies` stays empty and the result is in plain
        // score order.
        if (same_song(b.song, top_d) && b.score >= top_s - SAME_SONG_WINDOW) copies << b;
        else rest << b;
    }
    const auto key = [](const Match& m) {
        return BrandKey{!is_sound_choice(m.song), !is_sunfly(m.song), is_old_numbered(m.song), -m.score};
    };
    // Brand comes before score here, so a preferred brand's copy can pass a higher-scoring copy of
    // the same song, but never a reason to lift a different song.
    std::stable_sort(copies.begin(), copies.end(), [&](const Match& a, const Match& b) { return key(a) < key(b); });
    copies += rest;
    // A negative length would make mid return the whole list, so a negative limit is raised to 0
    // and gives none.
    return copies.mid(0, std::max(0, limit));
}

}  // namespace velmora::requests
