#pragma once
// Whether one typed word fits a song although it is not spelled out: a piece of a word, the
// initials of the artist or title, the first letters of a run of words, a shorthand with letters
// left out, or a word with a typo. All texts are folded already (only `_initials` folds its own
// argument); lengths and positions count code points.

#include <QString>
#include <QStringList>

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::library {

// True when `w` fits the song whose search text is `search` (words `toks`); `inits` are initials
// of the song's names (empty entries are skipped). `typos` allows one or two wrong characters.
bool _word_fits(const QString& w, const QString& search, const QStringList& toks,
                const QStringList& inits, bool typos = true);
// First characters of the folded words of `text` ("The Long Road" -> "tlr"); "" under two words.
QString _initials(const QString& text);
// True when `w` (2 to 6 characters, not only digits) spells the first characters of
// consecutive words of `toks`.
bool _initials_run(const QString& w, const QStringList& toks);
// True when the characters of `w` occur in `tok` in order.
bool _subseq(const QString& w, const QString& tok);
// True when `w` is a shorthand of the single word `tok`: same first character, shorter, at least
// 40 % of its length, not only digits, and a subsequence of it ("blk" of "black").
bool _abbr_of(const QString& w, const QString& tok);
// True when the restricted edit distance (a swap of neighbours costs 1) of `a` and `b` is at
// most `most`.
bool _near(const QString& a, const QString& b, int most);

// The same tests over code-point views, for loops that test many songs without making QStrings.
namespace fit {
using Text = std::u32string_view;

bool word_fits(Text w, Text search, std::span<const Text> toks, std::span<const Text> inits,
               bool typos = true);
bool initials_run(Text w, std::span<const Text> toks);
bool subseq(Text w, Text tok);
bool abbr_of(Text w, Text tok);
bool near(Text a, Text b, int most);
// `text` cut at white space into views of it.
std::vector<Text> split_words(Text text);
// Code points of UTF-8 bytes (as SQLite hands text over); malformed bytes become U+FFFD.
std::u32string from_utf8(const char* s, size_t len);
}  // namespace fit

}  // namespace velmora::library
