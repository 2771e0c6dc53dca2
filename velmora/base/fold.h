#pragma once
// The program's one text folding: the forgiving form in which names and titles are compared
// and searched ("Don't Stop" and "dont stop", "Rock & Roll" and "rock and roll", "Brücke" and
// "brucke" come out the same), plus the Unicode building blocks other foldings share.
//
// Pure functions over their arguments and constant tables: any thread may call them at once.

#include <QRegularExpression>
#include <QSet>
#include <QString>

namespace velmora::text {

// The folded search form of `s` (a null or empty text gives ""): lower case; accents of Latin,
// Greek and Cyrillic letters and Arabic/Hebrew vowel pointing dropped, other marks kept;
// ß æ œ ø đ ð ł þ ı spelled out; "&" and "+" read as " and "; apostrophes and quote marks
// dropped; every other character that is not a letter, number or kept mark becomes a blank;
// blanks collapsed and trimmed.
QString normalize_text(const QString& s);

// True for a code point of the scripts whose accents may be dropped for searching (Latin,
// Greek, Cyrillic ranges, and everything below U+0250).
bool _accent_script(char32_t c);
// True for the optional Arabic and Hebrew vowel marks (and the Arabic tatweel).
bool _drop_mark(char32_t c);

// The set of the words of the folded artist without "the" and "and": "Lane, Avery" and
// "Avery Lane" give the same set.
QSet<QString> _artist_words(const QString& a);

// Unicode building blocks (ICU), shared by the foldings of names and titles.
QString nfkd(const QString& s);
QString nfc(const QString& s);
// Full lower-case mapping (context-sensitive: a word-final capital sigma becomes ς).
QString lower(const QString& s);
// Full case folding (ß becomes ss).
QString casefold(const QString& s);

namespace detail {
// A bracketed karaoke tail of a title with the white space before it, matched without regard to
// case: "(Karaoke Version)", "[MP3+G]", "(Acoustic Conversion)". Removing every match cleans a
// title. Compiled once; safe to use from any thread.
const QRegularExpression& TITLE_JUNK();
}  // namespace detail

}  // namespace velmora::text
