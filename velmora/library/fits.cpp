/*
 * Matches one typed word against a song's folded text, trying exact tests before fuzzy ones.
 * word_fits tries a plain piece of the search text, then the stored initials, then a run of word
 * initials, and last compares the word with each song word as a shorthand or a typo. The work
 * happens in `fit` on code-point views that own no text. The QString functions at the end convert
 * their arguments and call it, except _initials, which folds and cuts its text itself.
 */
#include "velmora/library/fits.h"

#include "velmora/base/fold.h"
#include "velmora/base/text.h"

#include <QChar>

#include <algorithm>
#include <array>

namespace velmora::library {

namespace fit {

namespace {

// An empty word is not a number here. QChar::isDigit also accepts decimal digits outside ASCII.
bool all_digits(Text w) {
    return !w.empty() && std::all_of(w.begin(), w.end(), [](char32_t c) { return QChar::isDigit(c); });
}

}  // namespace

// Greedy: taking the earliest match in `tok` leaves the longest rest for later characters, so one
// pass is enough. An empty `w` gives true.
bool subseq(Text w, Text tok) {
    size_t j = 0;
    for (char32_t c : w) {
        while (j < tok.size() && tok[j] != c) ++j;
        if (j == tok.size()) return false;
        ++j;
    }
    return true;
}

bool abbr_of(Text w, Text tok) {
    if (w.size() < 2 || w.size() >= tok.size()) return false;
    // The size test above ensures that both words have a first character.
    if (w[0] != tok[0]) return false;
    // The 40 % rule in whole numbers: two letters fit a word of five (20 >= 20) but not one of six
    // (20 < 24).
    if (w.size() * 10 < tok.size() * 4) return false;
    if (all_digits(w)) return false;
    return subseq(w, tok);
}

// Fills the edit-distance table row by row, with `a` down and `b` across, and gives up once `most`
// is out of reach.
bool near(Text a, Text b, int most) {
    const size_t la = a.size(), lb = b.size();
    // Each edit changes the length by at most one, so a larger difference in length already rules
    // the pair out.
    if ((la > lb ? la - lb : lb - la) > size_t(most)) return false;
    // Three rows of lb + 1 cells: before-previous, previous and current.
    constexpr size_t inline_cells = 64;
    // Left unset on purpose: row 0 is filled below, each later row is written before it is read,
    // and `before` is read only once have_before is set.
    std::array<int, 3 * inline_cells> small;
    std::vector<int> big;
    int* cells = small.data();
    if (lb + 1 > inline_cells) {
        big.resize(3 * (lb + 1));
        cells = big.data();
    }
    const size_t width = lb + 1;
    int* before = cells;
    int* prev = cells + width;
    int* cur = cells + 2 * width;
    for (size_t j = 0; j <= lb; ++j) prev[j] = int(j);
    bool have_before = false;
    for (size_t i = 1; i <= la; ++i) {
        cur[0] = int(i);
        int row_min = cur[0];
        for (size_t j = 1; j <= lb; ++j) {
            // The cheapest of dropping a character of `a`, inserting one of `b`, or keeping or
            // replacing one.
            int v = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (a[i - 1] != b[j - 1] ? 1 : 0)});
            // A swap of neighbours reaches back two rows: "ab" against "ba" costs 1 instead of 2.
            // have_before also keeps a[i - 2] in range, as it is false in the first row.
            if (have_before && j >= 2 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                v = std::min(v, before[j - 2] + 1);
            cur[j] = v;
            row_min = std::min(row_min, v);
        }
        // Later rows cannot get back under the limit. Even a swap, which skips this row, adds 1 to
        // a cell of the row before, and a cell low enough there would have put one within `most`
        // here.
        if (row_min > most) return false;
        // The rows rotate by pointer. The oldest becomes the next `cur` and is overwritten in
        // full.
        int* old_before = before;
        before = prev;
        prev = cur;
        cur = old_before;
        have_before = true;
    }
    return prev[lb] <= most;
}

bool initials_run(Text w, std::span<const Text> toks) {
    const size_t n = w.size();
    if (n < 2 || n > 6) return false;
    if (all_digits(w)) return false;
    if (toks.size() < n) return false;
    // Tries each start that leaves `n` words: "tlr" fits "on the long road" from its second word.
    for (size_t i = 0; i + n <= toks.size(); ++i) {
        size_t k = 0;
        while (k < n && !toks[i + k].empty() && toks[i + k][0] == w[k]) ++k;
        if (k == n) return true;
    }
    return false;
}

// Cheap tests come first. An empty `w` fits at once, since find() locates it at position 0.
bool word_fits(Text w, Text search, std::span<const Text> toks, std::span<const Text> inits, bool typos) {
    if (search.find(w) != Text::npos) return true;
    for (Text i : inits)
        if (!i.empty() && i == w) return true;
    // Two letters are not tried as a run, although initials_run itself would take them.
    if (w.size() >= 3 && initials_run(w, toks)) return true;
    // Words under four characters get no typo allowance, four to six get one, and seven or more
    // get two.
    const int most = !typos ? 0 : w.size() >= 7 ? 2 : w.size() >= 4 ? 1 : 0;
    for (Text t : toks) {
        if (abbr_of(w, t)) return true;
        if (most > 0) {
            if (near(w, t, most)) return true;
            // Compares with the start of a longer word as well: "thundre" fits "thunderstruck"
            // through "thunders", one swap and one missing letter, though the whole words differ
            // by six in length.
            if (t.size() > w.size() + 1 && near(w, t.substr(0, w.size() + 1), most)) return true;
        }
    }
    return false;
}

// The result points into `text`, whose characters must outlive it. Leading, trailing and repeated
// spaces yield no empty words.
std::vector<Text> split_words(Text text) {
    std::vector<Text> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text::is_space(text[i])) ++i;
        size_t start = i;
        while (i < text.size() && !text::is_space(text[i])) ++i;
        if (i > start) out.push_back(text.substr(start, i - start));
    }
    return out;
}

std::u32string from_utf8(const char* s, size_t len) {
    std::u32string out;
    out.reserve(len);
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    size_t i = 0;
    while (i < len) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        }
        // Lead byte: how many continuation bytes follow, and the smallest code point allowed.
        size_t extra = 0;
        char32_t cp = 0, lowest = 0;
        // Stray continuation bytes, C0, C1 and F5 upwards match no branch and leave `extra` at 0,
        // which marks them malformed.
        if (c >= 0xC2 && c <= 0xDF) extra = 1, cp = c & 0x1F, lowest = 0x80;
        else if (c >= 0xE0 && c <= 0xEF) extra = 2, cp = c & 0x0F, lowest = 0x800;
        else if (c >= 0xF0 && c <= 0xF4) extra = 3, cp = c & 0x07, lowest = 0x10000;
        // Ensures that the continuation bytes lie within `len` before the loop reads them.
        bool ok = extra > 0 && len - i > extra;
        for (size_t k = 1; ok && k <= extra; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Refuses overlong forms (E0 80 80 would give 0, below 0x800), surrogates and values past
        // U+10FFFF.
        ok = ok && cp >= lowest && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        if (!ok) {
            out.push_back(U'\uFFFD');
            // Steps over one byte only, so a valid character right after a broken one is still
            // read. A cut-off E2 82 becomes two U+FFFD.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

}  // namespace fit

namespace {

std::vector<std::u32string> to_u32(const QStringList& list) {
    std::vector<std::u32string> out;
    out.reserve(size_t(list.size()));
    for (const QString& s : list) out.push_back(s.toStdU32String());
    return out;
}

std::vector<fit::Text> views_of(const std::vector<std::u32string>& list) {
    return {list.begin(), list.end()};
}

}  // namespace

bool _word_fits(const QString& w, const QString& search, const QStringList& toks,
                const QStringList& inits, bool typos) {
    // Named variables, because the views made from them must stay valid during the call.
    const auto t = to_u32(toks), i = to_u32(inits);
    return fit::word_fits(w.toStdU32String(), search.toStdU32String(), views_of(t), views_of(i), typos);
}

QString _initials(const QString& text) {
    const QStringList words = text::normalize_text(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The empty result is one that word_fits skips among its `inits`.
    if (words.size() < 2) return {};
    QString out;
    for (const QString& word : words) {
        // The first character is a whole code point (a surrogate pair stays together).
        out += word.left(word.at(0).isHighSurrogate() && word.size() > 1 ? 2 : 1);
    }
    return out;
}

bool _initials_run(const QString& w, const QStringList& toks) {
    const auto t = to_u32(toks);
    return fit::initials_run(w.toStdU32String(), views_of(t));
}

bool _subseq(const QString& w, const QString& tok) {
    return fit::subseq(w.toStdU32String(), tok.toStdU32String());
}

bool _abbr_of(const QString& w, const QString& tok) {
    return fit::abbr_of(w.toStdU32String(), tok.toStdU32String());
}

bool _near(const QString& a, const QString& b, int most) {
    return fit::near(a.toStdU32String(), b.toStdU32String(), most);
}

}  // namespace velmora::library
