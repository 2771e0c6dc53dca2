/*
 * Turns loosely typed source values into three fixed forms: a time text, a whole number and a
 * tempo percentage. Text is the common ground: value_text flattens a value, then parse_date tries
 * it against the table of time forms through match_format, while parse_int checks its notation
 * with plain_decimal before converting it. _tempo_percent builds on parse_int and settles whether
 * a number is a percentage or a change from 100. Only date-and-time values skip the text step in
 * parse_date. The tables are constant and nothing is kept between calls; unreadable input comes
 * back as an empty optional or a fallback number.
 */
#include "velmora/history_import/values.h"

#include "velmora/base/numbers.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace velmora::history_import {

namespace {

// The accepted time forms, in the order they are tried: the first that matches the whole text
// wins. Directives as strptime writes them; see match_format for the exact rules.
constexpr std::array<const char*, 21> DATE_FORMATS = {
    "%Y-%m-%d %H:%M:%S",    "%Y-%m-%d %H:%M",       "%Y/%m/%d %H:%M",       "%Y-%m-%d",
    "%m/%d/%Y %I:%M:%S %p", "%m/%d/%Y %I:%M %p",    "%m/%d/%Y %H:%M:%S",    "%m/%d/%Y %H:%M",
    "%m/%d/%Y",             "%m/%d/%y %I:%M:%S %p", "%m/%d/%y %H:%M:%S",    "%m/%d/%y %H:%M",
    "%m/%d/%y",             "%d.%m.%Y %H:%M:%S",    "%d.%m.%Y",             "%Y/%m/%d %H:%M:%S",
    "%Y/%m/%d",             "%Y-%m-%dT%H:%M:%S",    "%Y-%m-%d %H:%M:%S.%f", "%b %d %Y",
    "%B %d, %Y",
};

// The position plus one is the month number, so the order matters. The first three letters of each
// entry serve as its abbreviation.
constexpr std::array<const char*, 12> MONTHS = {"january", "february", "march",     "april",   "may",      "june",
                                                "july",    "august",   "september", "october", "november", "december"};

// Whatever a format does not mention keeps these defaults, so a date without a time, such as
// "2024-03-05", is stored as midnight.
struct Moment {
    int year = 1900, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    int hour12 = -1;  // %I, until %p settles it
    int pm = -1;      // 0 AM, 1 PM
};

// Only ASCII digits count: read_digits gets the value by subtracting '0', which would be wrong for
// the digits of other scripts.
bool is_digit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Reads between `min` and `max` ASCII digits at `pos` (as many as there are, up to `max`).
bool read_digits(const QString& s, qsizetype& pos, int min, int max, int& out) {
    int n = 0;
    int value = 0;
    while (n < max && pos + n < s.size() && is_digit(s[pos + n])) {
        value = value * 10 + (s[pos + n].unicode() - '0');
        ++n;
    }
    // Too few digits leave both `pos` and `out` untouched. "%Y" asks for exactly four, so "3/4/24"
    // fails the "%m/%d/%Y" form and is left for "%m/%d/%y".
    if (n < min) return false;
    pos += n;
    out = value;
    return true;
}

bool read_word(const QString& s, qsizetype& pos, const QString& word) {
    // Near the end of the text mid() returns a shorter piece, which cannot equal the word, so no
    // separate length check is needed.
    if (s.mid(pos, word.size()).compare(word, Qt::CaseInsensitive) != 0) return false;
    pos += word.size();
    return true;
}

// The month of a full or abbreviated English month name at `pos`, 1..12, or 0.
int read_month(const QString& s, qsizetype& pos, bool full) {
    for (int i = 0; i < 12; ++i) {
        const QString name = QString::fromLatin1(MONTHS[static_cast<size_t>(i)]);
        // An abbreviation takes exactly three letters. "Sept 5 2020" reads "Sep" and then fails,
        // because the format wants a blank where the "t" stands.
        if (read_word(s, pos, full ? name : name.left(3))) return i + 1;
    }
    return 0;
}

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// `m` must be 1 to 12, as it indexes the table; match_format has refused other months before it
// calls this.
int days_in(int y, int m) {
    static constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : DAYS[m - 1];
}

// Matches one format against the whole text.
std::optional<Moment> match_format(const char* format, const QString& s) {
    Moment t;
    qsizetype pos = 0;
    for (const char* f = format; *f; ++f) {
        if (*f != '%') {
            // Letters in a format match in either case, so the "T" between date and time may be
            // "t". A blank matches a single blank, which is enough because parse_date squeezes the
            // text first.
            if (pos >= s.size() || s[pos].toLower() != QChar::fromLatin1(*f).toLower()) return std::nullopt;
            ++pos;
            continue;
        }
        int v = 0;
        switch (*++f) {
        case 'Y':
            if (!read_digits(s, pos, 4, 4, t.year)) return std::nullopt;
            break;
        case 'y':
            if (!read_digits(s, pos, 2, 2, v)) return std::nullopt;
            // Two-digit years split at 69: "69" gives 1969 and "68" gives 2068.
            t.year = v >= 69 ? 1900 + v : 2000 + v;
            break;
        case 'm':
            if (!read_digits(s, pos, 1, 2, t.month) || t.month < 1 || t.month > 12) return std::nullopt;
            break;
        case 'd':
            // A first rough limit only. In "%d.%m.%Y" the day comes before its month, so the
            // month's real length is tested after the loop.
            if (!read_digits(s, pos, 1, 2, t.day) || t.day < 1 || t.day > 31) return std::nullopt;
            break;
        case 'H':
            if (!read_digits(s, pos, 1, 2, t.hour) || t.hour > 23) return std::nullopt;
            break;
        case 'I':
            if (!read_digits(s, pos, 1, 2, t.hour12) || t.hour12 < 1 || t.hour12 > 12) return std::nullopt;
            break;
        case 'M':
            if (!read_digits(s, pos, 1, 2, t.minute) || t.minute > 59) return std::nullopt;
            break;
        case 'S':
            if (!read_digits(s, pos, 1, 2, t.second) || t.second > 59) return std::nullopt;
            break;
        case 'f':
            // The fraction must be there but is dropped, not rounded: "12:00:00.999" is stored as
            // 12:00:00. A seventh digit stays unread and fails the form.
            if (!read_digits(s, pos, 1, 6, v)) return std::nullopt;
            break;
        case 'p':
            if (read_word(s, pos, QStringLiteral("AM"))) {
                t.pm = 0;
            } else if (read_word(s, pos, QStringLiteral("PM"))) {
                t.pm = 1;
            } else {
                return std::nullopt;
            }
            break;
        case 'b':
        case 'B':
            t.month = read_month(s, pos, *f == 'B');
            if (t.month == 0) return std::nullopt;
            break;
        default:
            return std::nullopt;
        }
    }
    // Text left over means no match. This keeps "%Y-%m-%d" from taking a text that goes on with a
    // time, and "%y" from reading just the "20" of "2024".
    if (pos != s.size()) return std::nullopt;
    // The remainder turns 12 into 0 before the afternoon is added: 12 AM gives 0, 12 PM gives 12
    // and 5 PM gives 17.
    if (t.hour12 >= 0) t.hour = t.hour12 % 12 + (t.pm == 1 ? 12 : 0);
    if (t.day > days_in(t.year, t.month)) return std::nullopt;
    return t;
}

// Zero padding gives every part a fixed width, so for four-digit years the order of the texts is
// the order of the times. The import relies on this when it looks for a singer's latest
// performance.
QString stored(int y, int mo, int d, int h, int mi, int s) {
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
}

// The shortest decimal text that reads back as the same number, always with a point or an
// exponent ("2.0", "0.5", "1e+20").
QString number_text(double d) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, d);
    std::string s(buf, r.ptr);
    // Infinity and NaN get no ".0"; their texts hold letters that plain_decimal refuses later.
    if (std::isfinite(d) && s.find_first_of(".e") == std::string::npos) s += ".0";
    return QString::fromStdString(s);
}

QString trimmed(const QString& s) {
    const auto u = s.toUcs4();
    qsizetype a = 0, b = u.size();
    while (a < b && is_space(u[a])) ++a;
    while (b > a && is_space(u[b - 1])) --b;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(u.constData()) + a, b - a);
}

// Ordinary decimal notation: optional minus, digits with an optional point (".5" and "5."
// too), optional exponent.
bool plain_decimal(const QString& s) {
    qsizetype i = 0;
    const qsizetype n = s.size();
    if (i < n && s[i] == QLatin1Char('-')) ++i;
    qsizetype digits = 0;
    while (i < n && is_digit(s[i])) ++i, ++digits;
    if (i < n && s[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && is_digit(s[i])) ++i, ++digits;
    }
    // The count covers both sides of the point, so "5." and ".5" pass while "." and "-" fail.
    if (digits == 0) return false;
    if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        ++i;
        if (i < n && s[i] == QLatin1Char('-')) ++i;
        qsizetype exp = 0;
        while (i < n && is_digit(s[i])) ++i, ++exp;
        if (exp == 0) return false;
    }
    // The whole text must be used up. parse_int does not look at where from_chars stopped, so
    // "3abc" is refused here.
    return i == n;
}

}  // namespace

bool is_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

QString squeeze_spaces(const QString& s) {
    QStringList parts;
    QString word;
    for (const uint u : s.toUcs4()) {
        const char32_t c = u;
        if (is_space(c)) {
            // A word is added only when it holds something, so leading blanks and runs leave no
            // empty pieces: "  Ann \t Lee" becomes "Ann Lee".
            if (!word.isEmpty()) parts << word;
            word.clear();
        } else {
            word += QString::fromUcs4(&c, 1);
        }
    }
    if (!word.isEmpty()) parts << word;
    return parts.join(QLatin1Char(' '));
}

std::optional<QString> value_text(const Value& v) {
    // A null text comes back as an empty, non-null one, which keeps it apart from a value that
    // holds nothing.
    if (const auto* t = std::get_if<QString>(&v)) return t->isNull() ? QString(QLatin1String("")) : *t;
    if (const auto* d = std::get_if<double>(&v)) return number_text(*d);
    if (const auto* i = std::get_if<int64_t>(&v)) return QString::number(*i);
    if (const auto* dt = std::get_if<QDateTime>(&v)) return dt->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return std::nullopt;
}

std::optional<QString> parse_date(const Value& v) {
    if (const auto* dt = std::get_if<QDateTime>(&v)) {
        if (!dt->isValid()) return std::nullopt;
        // The parts are taken as the value shows them, with no time zone conversion; milliseconds
        // are dropped.
        const QDate d = dt->date();
        const QTime t = dt->time();
        return stored(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
    }
    const auto raw = value_text(v);
    if (!raw) return std::nullopt;
    const QString s = squeeze_spaces(*raw);
    if (s.isEmpty()) return std::nullopt;
    for (const char* format : DATE_FORMATS) {
        // The table's order decides how slashes read: "03/04/2024" is March 4. "13/04/2024" gives
        // none, since no slash form puts the day first.
        if (const auto t = match_format(format, s)) return stored(t->year, t->month, t->day, t->hour, t->minute, t->second);
    }
    return std::nullopt;
}

int64_t parse_int(const Value& v, int64_t fallback) {
    const auto raw = value_text(v);
    if (!raw) return fallback;
    QString s = trimmed(*raw);
    // This also turns the "1e+20" that number_text can write into "1e20", the only exponent style
    // plain_decimal takes. The second trim is for "+ 5", which leaves a blank in front.
    s.remove(QLatin1Char('+'));
    s = trimmed(s);
    if (s.isEmpty() || !plain_decimal(s)) return fallback;
    const std::string ascii = s.toStdString();
    double d = 0;
    const auto r = std::from_chars(ascii.data(), ascii.data() + ascii.size(), d);
    if (r.ec == std::errc::invalid_argument || !std::isfinite(d)) return fallback;
    if (r.ec == std::errc::result_out_of_range) {
        // Too small rounds to zero; too large is held at the integer limit below.
        d = numbers::c_strtod(ascii.c_str());
        if (!std::isfinite(d)) return fallback;
    }
    // Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    const double whole = std::nearbyint(d);  // the default rounding mode: half to even
    // Converting a double outside the int64_t range is undefined, so values from 9.2e18 on, a
    // little below the real limit, are set to the limit instead.
    if (whole >= 9.2e18) return std::numeric_limits<int64_t>::max();
    if (whole <= -9.2e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(whole);
}

int _tempo_percent(const Value& v, bool is_offset) {
    const QString s = trimmed(value_text(v).value_or(QString()));
    QString digits = s;
    while (digits.endsWith(QLatin1Char('%'))) digits.chop(1);
    const int64_t n = parse_int(Value(digits), 0);
    int64_t tempo = 0;
    // The sign is looked for in `s`, since `digits` has lost it. With `is_offset` false, "95%" and
    // "95" both give 95, while "10" gives 110 and "-10" gives 90.
    if (s.endsWith(QLatin1Char('%'))) {
        tempo = n;
    } else if (!is_offset && (n > 50 || n < -50)) {
        tempo = n;
    } else {
        // parse_int can return the largest integer, and adding 100 to that would overflow.
        tempo = n >= INT64_MAX - 100 ? INT64_MAX : 100 + n;
    }
    // Zero means normal speed, not the slowest: "0%", an unreadable text before "%" and an offset
    // of -100 all give 100. An offset of -90 gives 10, which is then raised to 50.
    if (tempo == 0) tempo = 100;
    return static_cast<int>(std::clamp<int64_t>(tempo, 50, 150));
}

}  // namespace velmora::history_import
