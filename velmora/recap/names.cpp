#include "velmora/recap/names.h"

#include "velmora/base/text.h"
#include "velmora/library/names.h"

#include <QStringList>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <optional>

namespace velmora::recap {

namespace {

constexpr auto OPTS = QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;

// Compiled at first use and then only read; QRegularExpression is safe to share for matching.
QRegularExpression compiled(const QString& pattern, QRegularExpression::PatternOptions options) {
    QRegularExpression re(pattern, options);
    re.optimize();
    return re;
}

const QRegularExpression& TRAILING_HYPHENS() {
    static const QRegularExpression re =
        compiled(QStringLiteral(R"((?:\s*-\s*)+$)"), QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

const QRegularExpression& ARTIST_INVERSION() {
    static const QRegularExpression re = compiled(QRegularExpression::anchoredPattern(QStringLiteral(R"(([^,]+),\s*([^,&+]+))")),
                                                  QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

const QRegularExpression& TITLE_INVERSION() {
    static const QRegularExpression re =
        compiled(QRegularExpression::anchoredPattern(QStringLiteral(R"((.+),\s*(The|A|An))")), OPTS);
    return re;
}

// Trims the characters of `chars` from both ends.
QString strip_chars(const QString& s, const QString& chars) {
    qsizetype b = 0, e = s.size();
    while (b < e && chars.contains(s[b])) ++b;
    while (e > b && chars.contains(s[e - 1])) --e;
    return s.mid(b, e - b);
}

// The words of `s` (split on white space) joined by single blanks, in one pass.
QString collapse(const QString& s) {
    bool plain = !s.isEmpty() && !text::is_space(s.front().unicode()) && !text::is_space(s.back().unicode());
    for (qsizetype i = 1; plain && i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        plain = c == ' ' ? s[i - 1].unicode() != ' ' : !text::is_space(c);
    }
    if (plain) return s;
    QString out;
    out.reserve(s.size());
    bool blank = false;
    for (QChar c : s) {
        if (text::is_space(c.unicode())) {
            blank = !out.isEmpty();
            continue;
        }
        if (blank) out += QLatin1Char(' ');
        blank = false;
        out += c;
    }
    return out;
}

// Cheap tests that tell when a pattern cannot match, so that most names skip it. They are
// exact only for text of ASCII characters: elsewhere case folding and Unicode digits and blanks
// widen the patterns, so such text is always tried.
bool ascii(const QString& s) {
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x80; });
}

bool has_digits(const QString& s, int run) {
    int n = 0;
    for (QChar c : s) {
        n = (c.unicode() >= '0' && c.unicode() <= '9') ? n + 1 : 0;
        if (n >= run) return true;
    }
    return false;
}

// Whether `s` holds one of the lower-case ASCII `words`, ignoring ASCII case (a plain scan:
// these run on every name).
bool holds_any(QStringView s, std::initializer_list<const char*> words) {
    auto lower = [](char16_t c) { return c >= 'A' && c <= 'Z' ? char16_t(c + 32) : c; };
    for (qsizetype i = 0; i < s.size(); ++i)
        for (const char* w : words) {
            qsizetype k = 0;
            while (w[k] && i + k < s.size() && lower(s[i + k].unicode()) == char16_t(w[k])) ++k;
            if (!w[k]) return true;
        }
    return false;
}

// Three digits and then "p", as in "720p".
bool has_lines(const QString& s) {
    auto digit = [&](qsizetype k) { return s[k].unicode() >= '0' && s[k].unicode() <= '9'; };
    for (qsizetype i = 3; i < s.size(); ++i)
        if ((s[i] == QLatin1Char('p') || s[i] == QLatin1Char('P')) && digit(i - 1) && digit(i - 2) && digit(i - 3)) return true;
    return false;
}

const std::initializer_list<const char*> WORDS = {"kara", "lyrics", "instrumental", "higher", "key", "backing"};

// Every branch of the noise pattern needs an opening bracket, a dot, five digits in a row,
// three digits before a "p" or one of these words.
bool junk_possible(const QString& s) {
    if (!ascii(s) || has_digits(s, 5) || has_lines(s)) return true;
    for (QChar c : s)
        if (c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('.')) return true;
    return holds_any(s, WORDS);
}

// The noise pattern's replacement worked out by hand for ASCII text in which only its bracket
// and number branches can match (no dot, and none of the words above outside the brackets it
// takes out): each match becomes one blank. Nothing when another branch might match.
std::optional<QString> junk_by_hand(const QString& s) {
    const qsizetype n = s.size();
    for (QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() >= 0x7f) return std::nullopt;  // no \s but the blank
    const QString low = s.toLower();
    auto digit = [&](qsizetype k) { return k >= 0 && k < n && low[k].unicode() >= '0' && low[k].unicode() <= '9'; };
    auto word = [&](qsizetype k) {
        return digit(k) || (k >= 0 && k < n && ((low[k].unicode() >= 'a' && low[k].unicode() <= 'z') || low[k] == QLatin1Char('_')));
    };
    auto boundary = [&](qsizetype k) { return word(k - 1) != word(k); };
    auto at = [&](qsizetype k, const char* w) { return holds_any(QStringView(low).mid(k, qsizetype(strlen(w))), {w}); };
    auto digits_from = [&](qsizetype k) {
        qsizetype r = 0;
        while (digit(k + r)) ++r;
        return r;
    };
    // One of the words a bracket is taken out for, within [from, to).
    auto tagged = [&](qsizetype from, qsizetype to) {
        if (holds_any(QStringView(low).mid(from, to - from), {"karaoke", "instrumental", "lyric", "audio", "official"}))
            return true;
        for (qsizetype k = from; k < to; ++k) {
            if (k + 3 <= to && at(k, "mp3")) {
                qsizetype m = k + 3;
                while (m < to && low[m] == QLatin1Char(' ')) ++m;
                if (m < to && low[m] == QLatin1Char('+')) {
                    ++m;
                    while (m < to && low[m] == QLatin1Char(' ')) ++m;
                    if (m + 3 <= to && at(m, "cdg")) return true;
                }
            }
            if (k + 2 <= to && (at(k, "hd") || at(k, "hq")) && boundary(k) && boundary(k + 2)) return true;
            if (k - 3 >= from && low[k] == QLatin1Char('p') && digit(k - 1) && digit(k - 2) && digit(k - 3)) return true;
        }
        return false;
    };
    QString out, outside;
    out.reserve(n);
    for (qsizetype i = 0; i < n;) {
        const QChar c = low[i];
        if (c == QLatin1Char('(') || c == QLatin1Char('[')) {
            qsizetype j = i + 1;
            while (j < n && low[j] != QLatin1Char(')') && low[j] != QLatin1Char(']')) ++j;
            if (j < n && tagged(i + 1, j)) {
                out += QLatin1Char(' ');
                i = j + 1;
                continue;
            }
        }
        if (boundary(i)) {
            // "720p", "v1080p"
            const qsizetype d = i + (c == QLatin1Char('v') ? 1 : 0), r = digits_from(d);
            if (r >= 3 && r <= 4 && d + r < n && low[d + r] == QLatin1Char('p') && !word(d + r + 1)) {
                out += QLatin1Char(' ');
                i = d + r + 1;
                continue;
            }
            // five digits or more
            if (const qsizetype run = digits_from(i); run >= 5 && !word(i + run)) {
                out += QLatin1Char(' ');
                i += run;
                continue;
            }
        }
        out += s[i];
        outside += c;
        ++i;
    }
    if (outside.contains(QLatin1Char('.')) || holds_any(outside, WORDS)) return std::nullopt;
    return out;
}

// A disc id has three digits in a row.
bool disc_possible(const QString& s) { return !ascii(s) || has_digits(s, 3); }

// The file name of a path or address without its folder and last extension.
QString stem_of(const QString& path) {
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString name = p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
    return text::file_stem(name);
}

}  // namespace

namespace detail {

const QRegularExpression& JUNK() {
    static const QRegularExpression re = compiled(QStringLiteral(R"(
          [(\[][^)\]]*(?:karaoke|mp3\s*\+\s*cdg|instrumental|lyrics?|audio|official|\bhd\b|\bhq\b|\d{3,4}p)[^)\]]*[)\]]
        | \bkaraoke\s+version\b
        | \bkarafun\b
        | \bwith\s+lyrics\b
        | \bkaraoke\s*$
        | \bkaraoke\s+instrumental\b
        | \binstrumental\s*$
        | \blower\s+higher\b
        | \boriginal\s+key\b
        | \b(?:lower|higher)\s+key\b
        | \bfrom\s+\w+(?:\s+\w+)?\s+karaoke\b
        | \b(?:with|without|no)\s+backing\s+vocals\b
        | \s-\s*karaoke\b
        | ^\s*[\w-]+\.(?:cc|com|net|org|io|to)\b\s*-?
        | \bv?\d{3,4}p\b
        | \b\d{5,}\b
    )"),
                                                  OPTS | QRegularExpression::ExtendedPatternSyntaxOption);
    return re;
}

const QRegularExpression& DISC() {
    static const QRegularExpression re = compiled(QStringLiteral(R"(^\s*[a-z]{1,5}\s?\d{3,6}(?:[\s_-]+\d{1,3})?\s*$)"), OPTS);
    return re;
}

const QRegularExpression& DISC_LEAD() {
    static const QRegularExpression re = compiled(QStringLiteral(R"(^\s*[a-z]{1,5}\s?\d{3,6}(?:[\s_-]+\d{1,3})?\s+-\s+)"), OPTS);
    return re;
}

}  // namespace detail

namespace {

// `every` tries each pattern on every name; otherwise a pattern is skipped where it cannot match.
QString tidy(const QString& s, bool every) {
    QString t = s;
    t.replace(QLatin1Char('_'), QLatin1Char(' '));
    if (every) {
        t.replace(detail::JUNK(), QStringLiteral(" "));
    } else if (junk_possible(t)) {
        if (std::optional<QString> by_hand = junk_by_hand(t)) t = std::move(*by_hand);
        else t.replace(detail::JUNK(), QStringLiteral(" "));
    }
    t = collapse(t);
    if (every || t.contains(QLatin1Char('-'))) t.replace(TRAILING_HYPHENS(), QString());
    return strip_chars(t, QStringLiteral(" -,"));
}

std::pair<QString, QString> clean(const QString& artist_in, const QString& title_in, const QString& path, bool every) {
    QString artist = text::strip(artist_in);
    QString title = text::strip(title_in);

    // Tags that look unusable: the file name may say more.
    if (!path.isEmpty() && !path.toLower().startsWith(QLatin1String("http")) &&
        (title.size() <= 3 || artist.endsWith(QLatin1Char('-')))) {
        try {
            const library::NameRecord r = library::parse_filename(stem_of(path));
            if (!r.title.isEmpty()) {
                artist = r.artist;
                title = r.title;
            }
        } catch (...) {
            // The tags stay.
        }
    }

    if (every || (title.contains(QLatin1Char('-')) && disc_possible(title))) title.remove(detail::DISC_LEAD());

    if (!artist.isEmpty() && (every || disc_possible(artist)) && detail::DISC().match(artist).hasMatch()) {
        artist.clear();
        const qsizetype at = title.indexOf(QLatin1String(" - "));
        if (at >= 0) {
            artist = text::strip(title.left(at));
            title = text::strip(title.mid(at + 3));
        }
    }

    artist = tidy(artist, every);
    title = tidy(title, every);
    if (title.isEmpty() && !artist.isEmpty()) std::swap(artist, title);

    if (const auto m = every || artist.contains(QLatin1Char(',')) ? ARTIST_INVERSION().match(artist) : QRegularExpressionMatch();
        m.hasMatch()) {
        const QString last = text::strip(m.captured(1));
        const QString first = text::strip(m.captured(2));
        const qsizetype words = text::split_ws(first).size();
        const bool the_band = first.toLower().startsWith(QLatin1String("the ")) && words > 1;
        if (words <= 3 && !the_band) artist = first + QLatin1Char(' ') + last;
    }
    if (const auto m = every || title.contains(QLatin1Char(',')) ? TITLE_INVERSION().match(title) : QRegularExpressionMatch();
        m.hasMatch())
        title = m.captured(2) + QLatin1Char(' ') + text::strip(m.captured(1));

    return {artist, title};
}

}  // namespace

QString _tidy(const QString& s) { return tidy(s, false); }

std::pair<QString, QString> clean_song(const QString& artist, const QString& title, const QString& path) {
    return clean(artist, title, path, false);
}

std::pair<QString, QString> detail::clean_song_every_pattern(const QString& artist, const QString& title, const QString& path) {
    return clean(artist, title, path, true);
}

}  // namespace velmora::recap
