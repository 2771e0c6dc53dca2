/*
 * Splits a sign-up text into a singer's name and a song query. Separate song boxes or a typed
 * "name is" settle it directly; otherwise readings lists the possible splits, interpret looks each
 * query up in the library, and the split with the best corrected score wins. The order of that
 * list matters, as each place costs a little and the first entry is the fallback.
 */
#include "velmora/requests/interpret.h"

#include "velmora/base/fold.h"
#include "velmora/base/text.h"
#include "velmora/requests/names.h"
#include "velmora/requests/words.h"

#include <QRegularExpression>
#include <QSet>

namespace velmora::requests {

namespace {

constexpr QRegularExpression::PatternOptions CASELESS =
    QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::CaseInsensitiveOption;

// Bonuses of the readings.
constexpr double FIRST_PIECE = 0.1;
constexpr double LAST_PIECE = 0.05;
constexpr double HYPHEN = 0.08;
constexpr double MARK_AFTER_NAME = 0.15;
constexpr double MARK_INSIDE_NAME = -0.3;
constexpr double NAME_LAST = -0.05;
// Score corrections.
constexpr double ARTIST_ONLY_FACTOR = 0.6;
constexpr double NAME_HOLDS_SONG = 0.3;
constexpr double KNOWN_NAME = 0.2;
constexpr double PER_EXTRA_WORD = 0.12;
constexpr double LONG_NAME = 0.3;
constexpr double ARTIST_ONLY_PER_EXTRA_WORD = 0.25;
constexpr double PER_PLACE = 0.01;
constexpr double START_SCORE = -1.0;

struct Patterns {
    // "name", "my name is", "Name:" and the name after it, up to the next separator mark.
    QRegularExpression name{QStringLiteral(R"(\b(?:my\s+)?name\s*(?:is|:|-)?\s*([^\-,.;:()]+))"), CASELESS};
    // A hyphen needs a space on at least one side, and a slash or colon a space after it, so
    // "Ann-Marie" and "and/or" stay whole.
    QRegularExpression split{
        QStringLiteral("\\s+-+\\s*|\\s*-+\\s+|\\.{2,}|\u2026|\\s+by\\s+|\\s*\\|\\s*|\\s*/\\s+|\\s*:\\s+"), CASELESS};
    QRegularExpression hyphen_in_word{QStringLiteral(R"(\w-\w)"), CASELESS};
};

// Built once for each thread that uses them, so threads share no pattern objects.
const Patterns& patterns() {
    thread_local const Patterns p;
    return p;
}

QString strip_chars(const QString& s, QStringView chars) {
    qsizetype a = 0, b = s.size();
    while (a < b && chars.contains(s[a])) ++a;
    while (b > a && chars.contains(s[b - 1])) --b;
    return s.mid(a, b - a);
}

bool ends_with_mark(const QString& word) {
    return !word.isEmpty() && QStringView(u".,:;").contains(word.back());
}

QString join_words(const QStringList& words, qsizetype from, qsizetype to) {
    return words.mid(from, to - from).join(u' ');
}

QList<Match> lookup(SQLite::Database& con, const QString& query, MatchMemo* memo) {
    if (!memo) return best_matches(con, query, 1);
    const auto at = memo->constFind(query);
    if (at != memo->constEnd()) return *at;
    QList<Match> hits = best_matches(con, query, 1);
    // An empty result is kept too, so a query without a hit is not searched again.
    memo->insert(query, hits);
    return hits;
}

}  // namespace

QStringList _segments(const QString& text) {
    QStringList segs;
    for (const QString& piece : text.split(patterns().split)) {
        const QString s = strip_chars(piece, u" -.,");
        if (!s.isEmpty()) segs << s;
    }
    return segs;
}

QList<Reading> readings(const QString& text) {
    QList<Reading> options;
    const QStringList segs = _segments(text);
    if (segs.size() >= 2) {
        // For "Ann - Hello - Band" this gives Ann with "Hello - Band", and the next line gives
        // Band with "Ann - Hello".
        options << Reading{segs.front(), segs.mid(1).join(QStringLiteral(" - ")), FIRST_PIECE};
        options << Reading{segs.back(), segs.mid(0, segs.size() - 1).join(QStringLiteral(" - ")), LAST_PIECE};
    } else if (text.contains(patterns().hyphen_in_word)) {
        QStringList pieces;
        for (const QString& p : text.split(u'-')) {
            const QString s = text::strip(p);
            if (!s.isEmpty()) pieces << s;
        }
        if (pieces.size() >= 2) options << Reading{pieces.front(), pieces.mid(1).join(QStringLiteral(" - ")), HYPHEN};
    }
    const QStringList words = text::split_ws(QString(text).replace(QStringLiteral(" - "), QStringLiteral(" ")));
    const qsizetype n = words.size();
    for (qsizetype k = 1; k <= 3; ++k) {
        // At least one word must remain for the query, so a single word gives no reading here.
        if (n <= k) break;
        double bonus = 0.0;
        if (ends_with_mark(words[k - 1])) bonus += MARK_AFTER_NAME;
        // In "Ann, Hello World" the comma favours Ann as the name (plus 0.15), while the name
        // "Ann, Hello" has the mark inside and loses 0.3.
        for (qsizetype j = 0; j + 1 < k; ++j) {
            if (ends_with_mark(words[j])) {
                bonus += MARK_INSIDE_NAME;
                break;
            }
        }
        options << Reading{join_words(words, 0, k), join_words(words, k, n), bonus};
    }
    for (qsizetype k = 1; k <= 2; ++k) {
        // Here at least two words must remain for the song, so a text of three words allows only a
        // one-word name at the end.
        if (n <= k + 1) break;
        options << Reading{join_words(words, n - k, n), join_words(words, 0, n - k), NAME_LAST};
    }
    return options;
}

Interpreted interpret(SQLite::Database& con, const SignupRow& f, const QStringList& singer_names, MatchMemo* memo) {
    const QString note = f.note;

    // The sheet asked for the song in boxes of its own: nothing to guess.
    if (!f.title.isEmpty() || !f.artist.isEmpty() || !f.song.isEmpty()) {
        QStringList parts;
        for (const QString& p : {f.artist, f.title, f.song}) {
            if (!p.isEmpty()) parts << p;
        }
        return {tidy_name(f.name.isEmpty() ? f.combined : f.name), clean(parts.join(QStringLiteral(" - "))), note};
    }

    QString text = f.combined.isEmpty() ? f.name : f.combined;
    QString said_name;
    const QRegularExpressionMatch m = patterns().name.match(text);
    if (m.hasMatch()) {
        const QString group = text::strip(m.captured(1));
        // A blank name after the keyword is ignored, and the whole text goes on to the guessing
        // below.
        if (!group.isEmpty()) {
            said_name = group;
            text = text::strip(text.left(m.capturedStart(0)) + u' ' + text.mid(m.capturedEnd(0)));
        }
    }
    text = clean(text);
    if (!said_name.isEmpty()) return {tidy_name(said_name), _segments(text).join(QStringLiteral(" - ")), note};

    const QList<Reading> options = readings(text);
    // A lone word without a hyphen gives no reading and is taken as the song, with the name left
    // empty.
    if (options.isEmpty()) return {QString(), text, note};

    QSet<QString> known;
    for (const QString& s : singer_names) known.insert(text::casefold(s));

    // Points into options, which must not change while it is used. It starts at the first reading,
    // so there is a result even if no score exceeds -1.
    const Reading* best = &options.front();
    double best_score = START_SCORE;
    for (qsizetype i = 0; i < options.size(); ++i) {
        const Reading& r = options[i];
        const QList<Match> hits = lookup(con, r.query, memo);
        double s = hits.isEmpty() ? 0.0 : hits.front().score;
        const bool artist_only = !hits.isEmpty() && !_names_title(r.query, hits.front().song);
        if (artist_only) s *= ARTIST_ONLY_FACTOR;
        const QStringList name_ws = text::split_ws(r.name);
        const qsizetype nw = name_ws.size();
        if (!hits.isEmpty() && nw > 1) {
            const library::SongRow& song = hits.front().song;
            const QStringList hay = text::normalize_text(song.artist + u' ' + song.title).split(u' ', Qt::SkipEmptyParts);
            const QStringList name_words = text::normalize_text(r.name).split(u' ', Qt::SkipEmptyParts);
            bool near = false;
            // The first word of the name may resemble the song, but a later one that does suggests
            // the name has swallowed a word of it.
            for (qsizetype w = 1; w < name_words.size() && !near; ++w) {
                for (const QString& h : hay) {
                    if (_near(name_words[w], h)) {
                        near = true;
                        break;
                    }
                }
            }
            if (near) s -= NAME_HOLDS_SONG;
        }
        s += r.bonus;
        const bool is_known = known.contains(text::casefold(text::strip(r.name)));
        if (is_known) s += KNOWN_NAME;
        // A one-word name costs nothing. An unknown two-word name in second place, with a title
        // hit of 0.9 and no other correction, ends at 0.9 - 0.12 - 0.01 = 0.77; a known one ends
        // at 0.97.
        s -= PER_EXTRA_WORD * double(nw - 1);
        if (nw > 3) s -= LONG_NAME;
        if (artist_only && !is_known) s -= ARTIST_ONLY_PER_EXTRA_WORD * double(nw - 1);
        s -= PER_PLACE * double(i);
        if (s > best_score) {
            best = &r;
            best_score = s;
        }
    }
    return {tidy_name(best->name), best->query, note};
}

}  // namespace velmora::requests
