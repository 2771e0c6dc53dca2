#pragma once
// Small text and number habits the program's texts depend on: Unicode white space, stripping
// and splitting on it, half-to-even rounding, "1,234" grouping, signed numbers, file extensions.

#include <QString>
#include <QStringList>

#include <array>

namespace velmora::text {

// True for every character Unicode counts as white space (the set str.isspace-style stripping
// uses: ASCII blanks and controls 0x09-0x0D, 0x1C-0x1F, U+0085, U+00A0, U+1680, U+2000-U+200A,
// U+2028, U+2029, U+202F, U+205F, U+3000).
bool is_space(char32_t c);
// The same for an ASCII byte (below 0x80), as a table for the search's tight loops.
extern const std::array<bool, 128> ASCII_SPACE;

// Removes white space from both ends / the start / the end.
QString strip(const QString& s);
QString lstrip(const QString& s);
QString rstrip(const QString& s);
// Splits on runs of white space, dropping empty pieces.
QStringList split_ws(const QString& s);

// Rounds half to even (2.5 -> 2, 3.5 -> 4).
double round_half_even(double v);
long long round_half_even_int(double v);
// Rounds to `digits` decimals, half to even on the decimal value.
double round_to(double v, int digits);

// "1,234,567" whatever the locale.
QString group_thousands(long long n);
// "+2", "-3", "0".
QString signed_number(long long n);

// The extension of a file name with its dot, as written ("" when there is none):
// what follows the last dot of the name, unless the name starts with that dot (".bashrc" -> "").
QString file_ext(const QString& path);
// The length of file_ext(path), without making the text.
qsizetype file_ext_size(QStringView path);
// `s` as a quoted literal for log lines: in single quotes, with backslashes and single quotes
// escaped, and control characters written \n, \r, \t, \xNN or \uNNNN ("it's" -> 'it\'s').
QString quoted(const QString& s);

// The first `n` characters of `s`, counting code points: a surrogate pair is one character and
// is never split (a lone surrogate counts as one too).
QString left_code_points(const QString& s, qsizetype n);

// The name without its extension.
QString file_stem(const QString& path);

// Unicode's first-strong isolate and pop directional isolate.
inline constexpr char16_t FSI = 0x2068;
inline constexpr char16_t PDI = 0x2069;
// `name` kept apart in a line of other text, whatever its script: between FSI and PDI, so that a
// Hebrew or Arabic name neither reorders the numbers and names around it nor takes them into its
// own direction. For what is drawn or shown only, never for what is stored, matched or sent.
// An empty name stays empty.
QString isolate(const QString& name);

// The most bytes one file name may take in UTF-8 on the file systems the program writes to.
inline constexpr qsizetype NAME_MAX_BYTES = 255;

// `stem` + `tail` as one file name of at most `max_bytes` bytes in UTF-8, for every name the
// program makes from outside text. The tail (the extension, a " (2)" counter, a temporary
// suffix) is kept whole; the stem is cut on a code-point boundary (a surrogate pair is never
// split) and spaces and full stops bared at the cut are trimmed. A tail that alone passes the
// limit is returned as it is.
QString fit_file_name(const QString& stem, const QString& tail = QString(), qsizetype max_bytes = NAME_MAX_BYTES);

// True for a web address: text beginning "http://" or "https://", ignoring case and the white
// space around it.
bool is_web_path(const QString& path);

}  // namespace velmora::text
