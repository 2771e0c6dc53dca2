#include "velmora/base/text.h"

#include "velmora/base/numbers.h"

#include <QStringView>
#include <cmath>

namespace velmora::text {

bool is_space(char32_t c) {
    if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F);
    switch (c) {
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

const std::array<bool, 128> ASCII_SPACE = [] {
    std::array<bool, 128> table{};
    for (char32_t c = 0; c < 128; ++c) table[c] = is_space(c);
    return table;
}();

namespace {
// Index just past leading space, and of the end of trailing space (all characters in the BMP
// that count as space are single UTF-16 units).
qsizetype first_non_space(const QString& s) {
    qsizetype i = 0;
    while (i < s.size() && is_space(s[i].unicode())) ++i;
    return i;
}
qsizetype end_non_space(const QString& s, qsizetype from) {
    qsizetype j = s.size();
    while (j > from && is_space(s[j - 1].unicode())) --j;
    return j;
}
}  // namespace

QString strip(const QString& s) {
    qsizetype i = first_non_space(s);
    return s.mid(i, end_non_space(s, i) - i);
}
QString lstrip(const QString& s) { return s.mid(first_non_space(s)); }
QString rstrip(const QString& s) { return s.left(end_non_space(s, 0)); }

QStringList split_ws(const QString& s) {
    QStringList out;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= s.size(); ++i) {
        bool sp = i == s.size() || is_space(s[i].unicode());
        if (sp) {
            if (start >= 0) out << s.mid(start, i - start);
            start = -1;
        } else if (start < 0) {
            start = i;
        }
    }
    return out;
}

double round_half_even(double v) { return std::nearbyint(v); }
long long round_half_even_int(double v) { return static_cast<long long>(std::nearbyint(v)); }

double round_to(double v, int digits) {
    // The C library prints the exact binary value correctly rounded, ties to even: the same
    // decision the program's texts were defined with (2.675 -> 2.67, 0.125 -> 0.12).
    if (!std::isfinite(v)) return v;
    const std::string text = numbers::fixed(v, digits);
    return text.empty() ? v : numbers::c_strtod(text.c_str());
}

QString group_thousands(long long n) {
    bool neg = n < 0;
    QString digits = QString::number(neg ? -(unsigned long long)n : (unsigned long long)n);
    QString out;
    int count = 0;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        out.prepend(digits[i]);
        if (++count % 3 == 0 && i > 0) out.prepend(QLatin1Char(','));
    }
    return neg ? QLatin1Char('-') + out : out;
}

QString signed_number(long long n) {
    return n > 0 ? QLatin1Char('+') + QString::number(n) : QString::number(n);
}

qsizetype file_ext_size(QStringView path) {
    // From the end: the name's last dot, unless a slash or backslash (the name's start) comes
    // first. Only the characters after the extension and the one before the dot are read for
    // most names.
    const char16_t* u = path.utf16();
    qsizetype dot = path.size();
    for (;;) {
        if (dot == 0) return 0;
        const char16_t c = u[--dot];
        if (c == u'.') break;
        if (c == u'/' || c == u'\\') return 0;
    }
    // A name that starts with its last dot, or is made only of dots before it ("..x"), has no
    // extension.
    qsizetype k = dot;
    while (k > 0 && u[k - 1] == u'.') --k;
    if (k == 0 || u[k - 1] == u'/' || u[k - 1] == u'\\') return 0;
    return path.size() - dot;
}

QString file_ext(const QString& path) {
    const qsizetype size = file_ext_size(path);
    return size > 0 ? path.right(size) : QString();
}

QString left_code_points(const QString& s, qsizetype n) {
    qsizetype units = 0, points = 0;
    while (units < s.size() && points < n) {
        units += (s.at(units).isHighSurrogate() && units + 1 < s.size() && s.at(units + 1).isLowSurrogate()) ? 2 : 1;
        ++points;
    }
    return s.left(units);
}

QString fit_file_name(const QString& stem, const QString& tail, qsizetype max_bytes) {
    const qsizetype room = max_bytes - tail.toUtf8().size();
    if (room < 0) return tail;
    qsizetype units = 0, bytes = 0;
    while (units < stem.size()) {
        const char16_t c = stem.at(units).unicode();
        const bool pair = QChar::isHighSurrogate(c) && units + 1 < stem.size() && stem.at(units + 1).isLowSurrogate();
        // A lone surrogate is written as the three bytes of U+FFFD.
        const qsizetype len = pair ? 4 : c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        if (bytes + len > room) break;
        bytes += len;
        units += pair ? 2 : 1;
    }
    if (units == stem.size()) return stem + tail;
    QString cut = stem.left(units);
    while (!cut.isEmpty() && (cut.back() == QLatin1Char(' ') || cut.back() == QLatin1Char('.'))) cut.chop(1);
    return cut + tail;
}

QString file_stem(const QString& path) {
    qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    QString name = path.mid(slash + 1);
    QString ext = file_ext(name);
    return ext.isEmpty() ? name : name.left(name.size() - ext.size());
}

QString isolate(const QString& name) {
    if (name.isEmpty()) return name;
    return QChar(FSI) + name + QChar(PDI);
}

bool is_web_path(const QString& path) {
    const QString p = strip(path);
    return p.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           p.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

QString quoted(const QString& s) {
    QString out;
    out.reserve(s.size() + 2);
    out += u'\'';
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'\'') {
            out += u'\\';
            out += c;
        } else if (u == u'\n') {
            out += QLatin1String("\\n");
        } else if (u == u'\r') {
            out += QLatin1String("\\r");
        } else if (u == u'\t') {
            out += QLatin1String("\\t");
        } else if (u < 0x20 || (u >= 0x7f && u < 0xa0)) {
            out += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
        } else if (u == 0x2028 || u == 0x2029) {
            out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    out += u'\'';
    return out;
}

}  // namespace velmora::text
