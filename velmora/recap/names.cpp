#include "velmora/recap/names.h"

#include "velmora/base/text.h"
#include "velmora/library/names.h"

#include <QStringList>
#include <QVarLengthArray>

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
bool ascii(QStringView s) {
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x80; });
}

bool has_digits(QStringView s, int run) {
    int n = 0;
    for (QChar c : s) {
        n = (c.unicode() >= '0' && c.unicode() <= '9') ? n + 1 : 0;
        if (n >= run) return true;
    }
    return false;
}

// Whether `s` holds one of the lower-case ASCII `words` (each starting with a letter), ignoring
// ASCII case (a plain scan: these run on every name).
bool holds_any(QStringView s, std::initializer_list<const char*> words) {
    auto lower = [](char16_t c) { return c >= 'A' && c <= 'Z' ? char16_t(c + 32) : c; };
    quint32 firsts = 0;  // the first letters of the words
    for (const char* w : words) firsts |= 1u << (w[0] - 'a');
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (const char16_t c = lower(s[i].unicode()); c < 'a' || c > 'z' || !(firsts >> (c - 'a') & 1u)) continue;
        for (const char* w : words) {
            qsizetype k = 0;
            while (w[k] && i + k < s.size() && lower(s[i + k].unicode()) == char16_t(w[k])) ++k;
            if (!w[k]) return true;
        }
    }
    return false;
}

// Three digits and then "p", as in "720p".
bool has_lines(QStringView s) {
    auto digit = [&](qsizetype k) { return s[k].unicode() >= '0' && s[k].unicode() <= '9'; };
    for (qsizetype i = 3; i < s.size(); ++i)
        if ((s[i] == QLatin1Char('p') || s[i] == QLatin1Char('P')) && digit(i - 1) && digit(i - 2) && digit(i - 3)) return true;
    return false;
}

const std::initializer_list<const char*> WORDS = {"kara", "lyrics", "instrumental", "higher", "key", "backing"};

// Every branch of the noise pattern needs an opening bracket, a dot, five digits in a row,
// three digits before a "p" or one of these words.
bool junk_possible(QStringView s) {
    if (!ascii(s) || has_digits(s, 5) || has_lines(s)) return true;
    for (QChar c : s)
        if (c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('.')) return true;
    return holds_any(s, WORDS);
}

// Buffers for one half of a name: long enough for nearly every name, so that the fast paths
// below allocate nothing but their answer.
using Buffer = QVarLengthArray<char16_t, 160>;

char16_t ascii_lower(char16_t c) { return c >= 'A' && c <= 'Z' ? char16_t(c + 32) : c; }
bool ascii_digit(char16_t c) { return c >= '0' && c <= '9'; }
bool ascii_letter(char16_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool ascii_space(char16_t c) { return c == ' ' || (c >= 0x09 && c <= 0x0d); }

// The noise pattern's replacement worked out by hand, into `out`, for text of printable ASCII
// characters in which only its bracket and number branches can match (no dot, and none of the
// words above outside the brackets it takes out): each match becomes one blank. False when
// another branch might match.
bool junk_by_hand(QStringView s, Buffer& out) {
    const qsizetype n = s.size();
    auto low = [&](qsizetype k) { return ascii_lower(s[k].unicode()); };
    auto digit = [&](qsizetype k) { return k >= 0 && k < n && ascii_digit(s[k].unicode()); };
    auto word = [&](qsizetype k) {
        return k >= 0 && k < n && (ascii_digit(s[k].unicode()) || ascii_letter(s[k].unicode()) || s[k] == QLatin1Char('_'));
    };
    auto boundary = [&](qsizetype k) { return word(k - 1) != word(k); };
    auto at = [&](qsizetype k, const char* w) { return holds_any(s.mid(k, qsizetype(strlen(w))), {w}); };
    auto digits_from = [&](qsizetype k) {
        qsizetype r = 0;
        while (digit(k + r)) ++r;
        return r;
    };
    // One of the words a bracket is taken out for, within [from, to).
    auto tagged = [&](qsizetype from, qsizetype to) {
        if (holds_any(s.mid(from, to - from), {"karaoke", "instrumental", "lyric", "audio", "official"})) return true;
        for (qsizetype k = from; k < to; ++k) {
            const char16_t c = low(k);
            if (c == 'm' && k + 3 <= to && at(k, "mp3")) {
                qsizetype m = k + 3;
                while (m < to && s[m] == QLatin1Char(' ')) ++m;
                if (m < to && s[m] == QLatin1Char('+')) {
                    ++m;
                    while (m < to && s[m] == QLatin1Char(' ')) ++m;
                    if (m + 3 <= to && at(m, "cdg")) return true;
                }
            }
            if (c == 'h' && k + 2 <= to && (at(k, "hd") || at(k, "hq")) && boundary(k) && boundary(k + 2)) return true;
            if (c == 'p' && k - 3 >= from && digit(k - 1) && digit(k - 2) && digit(k - 3)) return true;
        }
        return false;
    };
    Buffer outside;  // the text left, lower-cased
    out.clear();
    for (qsizetype i = 0; i < n;) {
        const char16_t c = low(i);
        if (c == '(' || c == '[') {
            qsizetype j = i + 1;
            while (j < n && s[j] != QLatin1Char(')') && s[j] != QLatin1Char(']')) ++j;
            if (j < n && tagged(i + 1, j)) {
                out.append(u' ');
                i = j + 1;
                continue;
            }
        }
        if (boundary(i)) {
            // "720p", "v1080p"
            const qsizetype d = i + (c == 'v' ? 1 : 0), r = digits_from(d);
            if (r >= 3 && r <= 4 && d + r < n && low(d + r) == 'p' && !word(d + r + 1)) {
                out.append(u' ');
                i = d + r + 1;
                continue;
            }
            // five digits or more
            if (const qsizetype run = digits_from(i); run >= 5 && !word(i + run)) {
                out.append(u' ');
                i += run;
                continue;
            }
        }
        out.append(s[i].unicode());
        outside.append(c);
        ++i;
    }
    const QStringView left(outside.constData(), outside.size());
    return !left.contains(QLatin1Char('.')) && !holds_any(left, WORDS);
}

// The whole clean-up of one half for text of printable ASCII characters, where every pattern
// but the noise pattern is decided by hand: the noise taken out (by hand where it can be), the
// words joined by single blanks, and outer " -," removed (which takes the trailing hyphens too).
// Nothing when the noise pattern must be tried.
std::optional<QString> tidy_ascii(const QString& s) {
    for (QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() >= 0x7f) return std::nullopt;
    Buffer t(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) t[i] = s[i] == QLatin1Char('_') ? u' ' : s[i].unicode();
    QStringView v(t.constData(), t.size());
    Buffer junked;
    if (junk_possible(v)) {
        if (!junk_by_hand(v, junked)) return std::nullopt;
        v = QStringView(junked.constData(), junked.size());
    }
    Buffer words;
    for (qsizetype i = 0; i < v.size(); ++i) {
        if (v[i] == QLatin1Char(' ')) continue;
        if (i > 0 && v[i - 1] == QLatin1Char(' ') && !words.isEmpty()) words.append(u' ');
        words.append(v[i].unicode());
    }
    auto outer = [](char16_t c) { return c == ' ' || c == '-' || c == ','; };
    qsizetype b = 0, e = words.size();
    while (b < e && outer(words[b])) ++b;
    while (e > b && outer(words[e - 1])) --e;
    const QStringView kept(words.constData() + b, e - b);
    if (kept == QStringView(s)) return s;
    return kept.toString();
}

// Where a disc id at the start of ASCII text ends, just after its number: blanks, 1 to 5
// letters, at most one blank and 3 to 6 digits. -1 when the text does not start so. Each run
// is taken whole: a shorter one leaves a character the next part cannot take.
qsizetype disc_number_end(QStringView s) {
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n && ascii_space(s[i].unicode())) ++i;
    const qsizetype letters = i;
    while (i < n && ascii_letter(s[i].unicode())) ++i;
    if (i - letters < 1 || i - letters > 5) return -1;
    if (i < n && ascii_space(s[i].unicode())) ++i;
    const qsizetype digits = i;
    while (i < n && ascii_digit(s[i].unicode())) ++i;
    return i - digits < 3 || i - digits > 6 ? -1 : i;
}

// The end of a run from `i` of characters that `in` takes.
template <typename F>
qsizetype run_end(QStringView s, qsizetype i, F in) {
    while (i < s.size() && in(s[i].unicode())) ++i;
    return i;
}

bool disc_separator(char16_t c) { return ascii_space(c) || c == '_' || c == '-'; }

// After a disc id's number at `i`, the end of its issue number ("-05", " 05"): 1 to 3 digits
// after separators. -1 when there is none.
qsizetype disc_issue_end(QStringView s, qsizetype i) {
    const qsizetype d = run_end(s, i, disc_separator);
    if (d == i) return -1;
    const qsizetype e = run_end(s, d, ascii_digit);
    return e - d < 1 || e - d > 3 ? -1 : e;
}

// DISC's match for ASCII text.
bool disc_by_hand(QStringView s) {
    const qsizetype i = disc_number_end(s);
    if (i < 0) return false;
    if (run_end(s, i, ascii_space) == s.size()) return true;
    const qsizetype e = disc_issue_end(s, i);
    return e >= 0 && run_end(s, e, ascii_space) == s.size();
}

// The length of DISC_LEAD's match for ASCII text, 0 for none: the id with its issue number if
// " - " follows that, else the id alone if " - " follows it.
qsizetype disc_lead_by_hand(QStringView s) {
    const qsizetype i = disc_number_end(s);
    if (i < 0) return 0;
    auto dash_from = [&](qsizetype k) -> qsizetype {
        const qsizetype j = run_end(s, k, ascii_space);
        if (j == k || j == s.size() || s[j] != QLatin1Char('-')) return 0;
        const qsizetype e = run_end(s, j + 1, ascii_space);
        return e == j + 1 ? 0 : e;
    };
    if (const qsizetype e = disc_issue_end(s, i); e >= 0)
        if (const qsizetype end = dash_from(e)) return end;
    return dash_from(i);
}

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
    if (!every)
        if (std::optional<QString> by_hand = tidy_ascii(s)) return *by_hand;
    QString t = s;
    t.replace(QLatin1Char('_'), QLatin1Char(' '));
    if (every || junk_possible(t)) t.replace(detail::JUNK(), QStringLiteral(" "));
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

    if (every || (title.contains(QLatin1Char('-')) && !ascii(title))) title.remove(detail::DISC_LEAD());
    else if (const qsizetype lead = title.contains(QLatin1Char('-')) ? disc_lead_by_hand(title) : 0) title.remove(0, lead);

    if (!artist.isEmpty() &&
        (every || !ascii(artist) ? detail::DISC().match(artist).hasMatch() : disc_by_hand(artist))) {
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

    if (every || artist.contains(QLatin1Char(',')))
        if (const QRegularExpressionMatch m = ARTIST_INVERSION().match(artist); m.hasMatch()) {
            const QString last = text::strip(m.captured(1));
            const QString first = text::strip(m.captured(2));
            const qsizetype words = text::split_ws(first).size();
            const bool the_band = first.toLower().startsWith(QLatin1String("the ")) && words > 1;
            if (words <= 3 && !the_band) artist = first + QLatin1Char(' ') + last;
        }
    if (every || title.contains(QLatin1Char(',')))
        if (const QRegularExpressionMatch m = TITLE_INVERSION().match(title); m.hasMatch())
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
