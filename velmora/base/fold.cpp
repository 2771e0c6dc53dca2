#include "velmora/base/fold.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <QStringList>

namespace velmora::text {
namespace {

const UChar* u16(const QString& s) { return reinterpret_cast<const UChar*>(s.utf16()); }

// Runs one ICU string transform that writes into a buffer, growing the buffer once when the
// first guess is too small. ICU only fails here on a broken surrogate pair or memory; the input
// then comes back unchanged rather than lost.
template <class F>
QString transform(const QString& s, F&& fn) {
    if (s.isEmpty()) return QString();
    QString out(s.size() * 2 + 8, Qt::Uninitialized);
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode err = U_ZERO_ERROR;
        int32_t n = fn(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), &err);
        if (err == U_BUFFER_OVERFLOW_ERROR) {
            out.resize(n);
            continue;
        }
        if (U_FAILURE(err)) return s;
        out.resize(n);
        return out;
    }
    return s;
}

QString normalize_with(const QString& s, const UNormalizer2* n) {
    if (!n) return s;
    return transform(s, [&](UChar* dst, int32_t cap, UErrorCode* err) {
        return unorm2_normalize(n, u16(s), static_cast<int32_t>(s.size()), dst, cap, err);
    });
}

// One of ICU's shared normalizer instances (null when ICU's data cannot be loaded: texts then
// pass unchanged).
const UNormalizer2* normalizer(const UNormalizer2* (*get)(UErrorCode*)) {
    UErrorCode err = U_ZERO_ERROR;
    const UNormalizer2* n = get(&err);
    return U_SUCCESS(err) ? n : nullptr;
}

// Apostrophes and quote marks that vanish from a folded text.
bool is_quote(char32_t c) {
    return c == 0x27 || c == 0x2019 || c == 0x2018 || c == 0x60 || c == 0xB4 || c == 0x22;
}

// Letters spelled out after lower-casing; null for every other character.
const char* fold_letter(char32_t c) {
    switch (c) {
    case 0xDF: return "ss";
    case 0xE6: return "ae";
    case 0x153: return "oe";
    case 0xF8: return "o";
    case 0x111: return "d";
    case 0xF0: return "d";
    case 0x142: return "l";
    case 0xFE: return "th";
    case 0x131: return "i";
    default: return nullptr;
    }
}

void append_cp(QString& out, char32_t c) {
    if (QChar::requiresSurrogates(c)) {
        out.append(QChar(QChar::highSurrogate(c)));
        out.append(QChar(QChar::lowSurrogate(c)));
    } else {
        out.append(QChar(static_cast<char16_t>(c)));
    }
}

// Calls fn(code point) for each code point of s (a lone surrogate comes through as itself).
template <class F>
void for_each_cp(const QString& s, F&& fn) {
    const UChar* p = u16(s);
    const int32_t n = static_cast<int32_t>(s.size());
    for (int32_t i = 0; i < n;) {
        UChar32 c;
        U16_NEXT(p, i, n, c);
        fn(static_cast<char32_t>(c));
    }
}

// Collapses blanks: words joined by one blank, none at either end.
QString join_words(const QString& s) {
    return s.split(QLatin1Char(' '), Qt::SkipEmptyParts).join(QLatin1Char(' '));
}

QString fold_ascii(const QString& s) {
    // Folded and its blanks collapsed in one pass (as join_words would): a blank is written
    // only between two words, when the next word starts.
    qsizetype ands = 0;
    for (QChar qc : s) ands += qc == u'&' || qc == u'+';
    QString out(s.size() + 4 * ands, Qt::Uninitialized);  // "&" and "+" become " and "
    char16_t* const begin = reinterpret_cast<char16_t*>(out.data());
    char16_t* o = begin;
    bool blank = false;
    const auto put = [&](char16_t c) {
        if (blank && o != begin) *o++ = u' ';
        blank = false;
        *o++ = c;
    };
    for (QChar qc : s) {
        char c = static_cast<char>(qc.unicode());
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c == '&' || c == '+') {
            blank = true;
            put(u'a');
            put(u'n');
            put(u'd');
            blank = true;
        } else if (c == '\'' || c == '`' || c == '"') {
            continue;
        } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            put(char16_t(c));
        } else {
            blank = true;
        }
    }
    if (o == begin) return QString();
    out.truncate(o - begin);
    return out;
}

QString fold_general(const QString& s) {
    // Quote marks go first: the acute accent U+00B4 would otherwise decompose to a blank and a
    // combining accent, splitting "don´t" into two words.
    QString unquoted;
    unquoted.reserve(s.size());
    for_each_cp(s, [&](char32_t c) {
        if (!is_quote(c)) append_cp(unquoted, c);
    });

    // Decompose, then keep a combining mark only after a base of a script whose marks carry
    // meaning (Devanagari virama, kana voicing...), and never the optional Arabic/Hebrew points.
    QString kept;
    kept.reserve(unquoted.size() * 2);
    bool have_base = false;
    char32_t base = 0;
    for_each_cp(nfkd(unquoted), [&](char32_t c) {
        if (u_getCombiningClass(static_cast<UChar32>(c)) == 0) {
            have_base = true;
            base = c;
            append_cp(kept, c);
        } else if (have_base && !_accent_script(base) && !_drop_mark(c)) {
            append_cp(kept, c);
        }
    });

    QString out;
    out.reserve(kept.size() + 8);
    for_each_cp(lower(nfc(kept)), [&](char32_t c) {
        if (const char* f = fold_letter(c)) {
            out.append(QLatin1String(f));
        } else if (c == '&' || c == '+') {
            out.append(QLatin1String(" and "));
        } else if (c == 0x640 || is_quote(c)) {
            return;
        } else if (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_N_MASK | U_GC_M_MASK)) {
            append_cp(out, c);
        } else {
            out.append(QLatin1Char(' '));
        }
    });
    return join_words(out);
}

}  // namespace

QString nfkd(const QString& s) {
    static const UNormalizer2* n = normalizer(unorm2_getNFKDInstance);
    return normalize_with(s, n);
}

QString nfc(const QString& s) {
    static const UNormalizer2* n = normalizer(unorm2_getNFCInstance);
    return normalize_with(s, n);
}

QString lower(const QString& s) {
    // ASCII text has one lower-case mapping whatever the context: A-Z to a-z. Text that is
    // already lower case comes back shared, without a copy.
    qsizetype upper = -1;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c >= 0x80) {
            upper = -2;
            break;
        }
        if (upper < 0 && c >= 'A' && c <= 'Z') upper = i;
    }
    if (upper == -1) return s.isEmpty() ? QString() : s;
    if (upper >= 0) {
        QString out = s;
        char16_t* d = reinterpret_cast<char16_t*>(out.data());
        for (qsizetype i = upper; i < out.size(); ++i)
            if (d[i] >= 'A' && d[i] <= 'Z') d[i] = char16_t(d[i] + ('a' - 'A'));
        return out;
    }
    return transform(s, [&](UChar* dst, int32_t cap, UErrorCode* err) {
        return u_strToLower(dst, cap, u16(s), static_cast<int32_t>(s.size()), "", err);
    });
}

QString casefold(const QString& s) {
    return transform(s, [&](UChar* dst, int32_t cap, UErrorCode* err) {
        return u_strFoldCase(dst, cap, u16(s), static_cast<int32_t>(s.size()), U_FOLD_CASE_DEFAULT, err);
    });
}

bool _accent_script(char32_t c) {
    return c <= 0x024F || (c >= 0x0370 && c <= 0x052F) || (c >= 0x1E00 && c <= 0x1FFF);
}

bool _drop_mark(char32_t c) {
    return (c >= 0x0591 && c <= 0x05C7) || (c >= 0x0610 && c <= 0x061A) || (c >= 0x064B && c <= 0x065F) ||
           c == 0x0670 || c == 0x0640;
}

QString normalize_text(const QString& s) {
    for (QChar c : s) {
        if (c.unicode() >= 0x80) return fold_general(s);
    }
    return fold_ascii(s);
}

QSet<QString> _artist_words(const QString& a) {
    QSet<QString> words;
    for (const QString& w : normalize_text(a).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (w != QLatin1String("the") && w != QLatin1String("and")) words.insert(w);
    }
    return words;
}

namespace detail {

const QRegularExpression& TITLE_JUNK() {
    // White space is the program's one set (text::is_space), written out for the pattern.
    static const QRegularExpression re = [] {
        QRegularExpression r(
            QStringLiteral("[\\t\\n\\x{0b}\\f\\r\\x{1c}-\\x{1f} \\x{85}\\x{a0}\\x{1680}\\x{2000}-\\x{200a}"
                           "\\x{2028}\\x{2029}\\x{202f}\\x{205f}\\x{3000}]*"
                           "[\\(\\[][^\\)\\]]*(karaoke|instrumental|version|vocal|mp3|cdg|with lyrics)[^\\)\\]]*[\\)\\]]"),
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
        r.optimize();
        return r;
    }();
    return re;
}

}  // namespace detail

}  // namespace velmora::text
