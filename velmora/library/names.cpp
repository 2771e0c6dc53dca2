#include "velmora/library/names.h"

#include "velmora/base/text.h"
#include "velmora/config/setting_rows.h"

#include <QRegularExpression>

#include <algorithm>

namespace velmora::library {
namespace {

using Re = QRegularExpression;
constexpr auto RE_OPTIONS = Re::UseUnicodePropertiesOption;

const Re& DISC_RE() {
    static const Re re(QStringLiteral(
                           "^(?:[A-Z]{2,8}[ _-]?(?:\\d{3,}[A-Z]?(?:[-_ ]?\\d{1,3}[A-Z]?)?|\\d{1,2}[A-Z]?[-_]\\d{1,3}[A-Z]?)"
                           "|[a-z]{2,8}[_-]?\\d{3,}(?:[-_]\\d{1,3})?|\\d{3,}[-_]\\d{1,3}|[A-Za-z]{2,8}\\d{3,}[-_]\\d{1,3}[A-Za-z]?)$"),
                       RE_OPTIONS);
    return re;
}
const Re& TRACK_DOT() {
    static const Re re(QStringLiteral("^(\\d{1,3})\\.\\s*(\\S.*)$"), RE_OPTIONS);
    return re;
}
const Re& TRACK_SPACE() {
    static const Re re(QStringLiteral("^(\\d{1,3})\\s+(?!-)(\\S.*)$"), RE_OPTIONS);
    return re;
}

// DISC_RE for a text of letters, digits, ' ', '_' and '-' in ASCII, without the regex: each of
// its shapes written out as a row of character classes with counts, tried with every split.
namespace disc_shapes {
enum Class : unsigned char { UPPER, LOWER, LETTER, DIGIT, SEP_SPACE, SEP };  // SEP_SPACE: [ _-]; SEP: [_-]

bool in_class(char c, Class k) {
    switch (k) {
    case UPPER: return c >= 'A' && c <= 'Z';
    case LOWER: return c >= 'a' && c <= 'z';
    case LETTER: return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    case DIGIT: return c >= '0' && c <= '9';
    case SEP_SPACE: return c == ' ' || c == '_' || c == '-';
    case SEP: return c == '_' || c == '-';
    }
    return false;
}

struct Step {
    Class k;
    int min, max;
};
constexpr int MANY = 64;  // more than the longest text tried

// Whether s[at..) matches the steps exactly, trying every count of every step.
bool match_from(const char* s, int at, int n, const Step* step, const Step* end) {
    if (step == end) return at == n;
    int run = 0;
    while (run < step->max && at + run < n && in_class(s[at + run], step->k)) ++run;
    for (int take = run; take >= step->min; --take) {
        if (match_from(s, at + take, n, step + 1, end)) return true;
    }
    return false;
}

// The regex's alternatives with their optional groups written out.
constexpr Step A1[] = {{UPPER, 2, 8}, {SEP_SPACE, 0, 1}, {DIGIT, 3, MANY}, {UPPER, 0, 1}};
constexpr Step A2[] = {{UPPER, 2, 8}, {SEP_SPACE, 0, 1}, {DIGIT, 3, MANY}, {UPPER, 0, 1},
                       {SEP_SPACE, 0, 1}, {DIGIT, 1, 3}, {UPPER, 0, 1}};
constexpr Step A3[] = {{UPPER, 2, 8}, {SEP_SPACE, 0, 1}, {DIGIT, 1, 2}, {UPPER, 0, 1}, {SEP, 1, 1}, {DIGIT, 1, 3}, {UPPER, 0, 1}};
constexpr Step B1[] = {{LOWER, 2, 8}, {SEP, 0, 1}, {DIGIT, 3, MANY}};
constexpr Step B2[] = {{LOWER, 2, 8}, {SEP, 0, 1}, {DIGIT, 3, MANY}, {SEP, 1, 1}, {DIGIT, 1, 3}};
constexpr Step C1[] = {{DIGIT, 3, MANY}, {SEP, 1, 1}, {DIGIT, 1, 3}};
constexpr Step D1[] = {{LETTER, 2, 8}, {DIGIT, 3, MANY}, {SEP, 1, 1}, {DIGIT, 1, 3}, {LETTER, 0, 1}};

struct Text {
    const char* bytes;
    int size;
};

template <size_t N>
bool shape(const Text& s, const Step (&steps)[N]) {
    return match_from(s.bytes, 0, s.size, steps, steps + N);
}

// Whether the text is one the shapes can answer for: at most MANY characters, each a letter or
// digit in ASCII, ' ', '_' or '-'.
bool plain(const QString& t) {
    if (t.size() > MANY) return false;
    for (const QChar c : t) {
        const char16_t u = c.unicode();
        if (!((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == ' ' || u == '_' ||
              u == '-'))
            return false;
    }
    return true;
}

bool matches(const QString& t) {
    // A plain text is ASCII of at most MANY characters: it is copied to bytes on the stack.
    if (t.size() > MANY) return false;
    char bytes[MANY];
    const int n = int(t.size());
    for (int i = 0; i < n; ++i) bytes[i] = char(t[i].unicode());
    const Text s{bytes, n};
    return shape(s, A1) || shape(s, A2) || shape(s, A3) || shape(s, B1) || shape(s, B2) || shape(s, C1) || shape(s, D1);
}
}  // namespace disc_shapes

const QString SEP = QStringLiteral(" - ");

using detail::SPLIT_RE;

// Whether the text holds a '-' or an en dash: every separator holds one of the two.
bool may_have_separator(const QString& s) {
    return s.contains(QLatin1Char('-')) || s.contains(QChar(0x2013));
}

bool has_separator(const QString& s) { return may_have_separator(s) && SPLIT_RE().match(s).hasMatch(); }

// Whether the character is white space to SPLIT_RE, for ASCII characters.
bool ascii_space(char16_t c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

bool ascii_text(const QString& s) {
    const char16_t* u = reinterpret_cast<const char16_t*>(s.constData());
    return std::none_of(u, u + s.size(), [](char16_t c) { return c >= 0x80; });
}

// Cuts an ASCII text where SPLIT_RE matches, as QString::split with it cuts it: piece(from, to)
// for each piece in turn, empty ones too.
template <class F>
void cut_ascii(const QString& s, F&& piece) {
    const qsizetype n = s.size();
    const char16_t* u = reinterpret_cast<const char16_t*>(s.constData());
    // The regex's first match from each place on, as it finds it: white space, then "-" and
    // more white space, or "_-_" and any white space. Inside a run of white space a match
    // found from a later place would be found from the run's start already.
    const auto space_end = [&](qsizetype i) {
        while (i < n && ascii_space(u[i])) ++i;
        return i;
    };
    qsizetype start = 0;
    for (qsizetype p = 0; p < n;) {
        const qsizetype q = space_end(p);
        qsizetype end = -1;
        if (q > p && q + 1 < n && u[q] == '-' && ascii_space(u[q + 1])) end = space_end(q + 1);
        else if (q + 2 < n && u[q] == '_' && u[q + 1] == '-' && u[q + 2] == '_') end = space_end(q + 3);
        if (end < 0) {
            p = q > p ? q : p + 1;
            continue;
        }
        piece(start, p);
        start = p = end;
    }
    piece(start, n);
}

}  // namespace

namespace detail {
QStringList separator_parts(const QString& stem) {
    QStringList parts;
    if (!may_have_separator(stem)) {
        QString p = text::strip(stem);
        if (!p.isEmpty()) parts << p;
        return parts;
    }
    if (ascii_text(stem)) {
        // Each piece trimmed by its bounds, made once.
        const char16_t* u = reinterpret_cast<const char16_t*>(stem.constData());
        parts.reserve(4);
        cut_ascii(stem, [&](qsizetype from, qsizetype to) {
            while (from < to && text::is_space(u[from])) ++from;
            while (to > from && text::is_space(u[to - 1])) --to;
            if (to > from) parts << stem.mid(from, to - from);
        });
        return parts;
    }
    for (const QString& piece : detail::separator_pieces(stem)) {
        QString p = text::strip(piece);
        if (!p.isEmpty()) parts << p;
    }
    return parts;
}
}  // namespace detail

namespace {
using detail::separator_parts;

bool one_or_two_digits(const QString& s) {
    return (s.size() == 1 || s.size() == 2) && std::all_of(s.begin(), s.end(), [](QChar c) { return c.isDigit(); });
}

QString join_from(const QStringList& parts, qsizetype from, qsizetype to = -1) {
    if (to < 0) to = parts.size();
    if (to - from == 1) return parts[from];  // one part: the join is that part
    return parts.mid(from, to - from).join(SEP);
}

NameRecord parse_auto(const QStringList& parts) {
    const qsizetype n = parts.size();
    if (n >= 3 && (looks_like_discid(parts[0]) || one_or_two_digits(parts[0])))
        return {parts[1], join_from(parts, 2), parts[0]};
    if (n >= 3 && looks_like_discid(parts[n - 1])) return {parts[0], join_from(parts, 1, n - 1), parts[n - 1]};
    if (n == 2 && looks_like_discid(parts[0])) return {QString(), parts[1], parts[0]};
    if (n >= 2) return {parts[0], join_from(parts, 1), QString()};
    return {QString(), parts[0], QString()};
}

}  // namespace

namespace detail {
const QRegularExpression& SPLIT_RE() {
    static const QRegularExpression re = [] {
        QRegularExpression r(QStringLiteral("\\s+-\\s+|\\s*_-_\\s*|\\s+\u2013\\s+"), RE_OPTIONS);
        r.optimize();  // compiled before any thread shares it
        return r;
    }();
    return re;
}

QStringList separator_pieces(const QString& s) {
    if (!ascii_text(s)) return s.split(SPLIT_RE());
    QStringList out;
    out.reserve(4);
    cut_ascii(s, [&](qsizetype from, qsizetype to) { out << s.mid(from, to - from); });
    return out;
}
}  // namespace detail

const QStringList& PATTERNS() {
    static const QStringList p = [] {
        QStringList out;
        for (const config::SettingChoice& c : config::setting::FilenamePattern.offered) out << QString::fromUtf8(c.value);
        return out;
    }();
    return p;
}

namespace {
bool discid_shape(const QString& s, bool by_regex) {
    const QString t = text::strip(s);
    if (t.isEmpty() || t.size() > 24) return false;
    if (std::none_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); })) return false;
    if (!by_regex && disc_shapes::plain(t)) return disc_shapes::matches(t);
    return DISC_RE().match(t).hasMatch();
}
}  // namespace

bool looks_like_discid(const QString& s) { return discid_shape(s, false); }

bool _looks_like_discid_by_regex(const QString& s) { return discid_shape(s, true); }

NameRecord parse_filename(const QString& stem, const QString& pattern) {
    if (pattern != QLatin1String("auto")) return _parse_filename(stem, pattern);
    QString s = stem;
    // Both track forms start with a digit: a name starting with any other ASCII character
    // skips the two matches.
    const bool may_have_track = !s.isEmpty() && (s[0].unicode() >= 0x80 || (s[0] >= u'0' && s[0] <= u'9'));
    if (!may_have_track) return _parse_filename(s, pattern);
    if (auto m = TRACK_DOT().match(s); m.hasMatch()) {
        const QString rest = m.captured(2);
        if (!has_separator(rest) && rest.count(QLatin1Char('-')) == 1) {
            // "01. Title-Artist": the title comes first in this form.
            const qsizetype cut = rest.indexOf(QLatin1Char('-'));
            QString title = text::strip(rest.left(cut));
            QString artist = text::strip(rest.mid(cut + 1));
            if (!title.isEmpty() && !artist.isEmpty()) return {artist, title, QString()};
        }
        s = rest;
    } else if (auto m2 = TRACK_SPACE().match(s); m2.hasMatch()) {
        if (m2.captured(1).startsWith(QLatin1Char('0')) || !has_separator(s)) s = m2.captured(2);
    }
    return _parse_filename(s, pattern);
}

NameRecord _parse_filename(const QString& stem_in, const QString& pattern) {
    QString stem = stem_in;
    if (!stem.contains(QLatin1Char(' ')) && stem.contains(QLatin1Char('_')) && !stem.contains(QLatin1String("_-_")))
        stem.replace(QLatin1Char('_'), QLatin1Char(' '));
    const QStringList parts = separator_parts(stem);
    if (parts.isEmpty()) return {QString(), stem, QString()};
    if (pattern == QLatin1String("auto")) return parse_auto(parts);
    if (pattern == QLatin1String("Title only")) return {QString(), stem, QString()};

    QStringList fields;
    for (const QString& f : pattern.split(QLatin1Char('-'))) fields << text::strip(f).toLower();
    if (parts.size() < fields.size()) return _parse_filename(stem, QStringLiteral("auto"));
    QStringList taken = parts;
    if (taken.size() > fields.size()) {
        const qsizetype last = fields.size() - 1;
        taken = parts.mid(0, last);
        taken << join_from(parts, last);
    }
    NameRecord r;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (fields[i] == QLatin1String("artist")) r.artist = taken[i];
        else if (fields[i] == QLatin1String("title")) r.title = taken[i];
        else if (fields[i] == QLatin1String("discid")) r.discid = taken[i];
    }
    return r;
}

}  // namespace velmora::library
