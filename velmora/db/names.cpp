/*
 * Brings names into the form that is stored and judges whether two spellings may mean the same
 * person. For comparing, _name_words reduces a name to words without case or accents; same_name
 * wants those lists equal, while names_could_match also accepts shortened words and small
 * misspellings. The misspellings are measured by similarity_ratio, which runs Matcher over code
 * points. Cleaning is separate from this and keeps case and accents.
 */
#include "velmora/db/names.h"

#include "velmora/base/fold.h"
#include "velmora/base/text.h"
#include "velmora/db/value_caps.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

namespace velmora::db {
namespace {

// The numeric test is wider than 0 to 9: any character with a Unicode numeric type counts. Blanks,
// hyphens and apostrophes do not, so they end a word.
bool is_word_char(char32_t c) {
    auto u = static_cast<UChar32>(c);
    return c == U'_' || (U_GET_GC_MASK(u) & U_GC_L_MASK) || u_getIntPropertyValue(u, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

// A run of `size` equal characters starting at a[i] and b[j]; size 0 means none was found.
struct Match {
    int i = 0;
    int j = 0;
    int size = 0;
};

// The longest-run search of the gestalt pattern matcher over a[alo:ahi] and b[blo:bhi].
class Matcher {
public:
    // Only references are kept, so both strings must outlive the matcher.
    Matcher(const std::u32string& a, const std::u32string& b) : _a(a), _b(b) {
        const int n = static_cast<int>(b.size());
        for (int j = 0; j < n; ++j) _b2j[b[j]].push_back(j);
        // In a long b, characters that occur too often are left out of the index: at 200 code
        // points, those found more than 3 times. Since only b is thinned, swapping the two strings
        // can change the result.
        if (n >= 200) {
            const size_t most = static_cast<size_t>(n / 100 + 1);
            for (auto it = _b2j.begin(); it != _b2j.end();) {
                it = it->second.size() > most ? _b2j.erase(it) : std::next(it);
            }
        }
        // One slot more than b has characters: entry j + 1 belongs to b[j], so j = 0 can read slot
        // 0, which stays 0.
        _j2len.assign(b.size() + 1, 0);
        _next.assign(b.size() + 1, 0);
    }

    // Goes through a row by row, extending runs that ended one character earlier in both strings.
    // For "abc" and "xabc" the lengths grow 1, 2, 3 and the best is {0, 1, 3}. Among equal lengths
    // the first found stays. Both work rows must be all zero again on return, because the next
    // call reuses them.
    Match longest(int alo, int ahi, int blo, int bhi) {
        Match best{alo, blo, 0};
        // _j2len[j + 1] holds the length of the run ending at a[i - 1], b[j] (0 when none);
        // only the entries set in the previous row are non-zero.
        std::vector<int> touched, next_touched;
        for (int i = alo; i < ahi; ++i) {
            next_touched.clear();
            auto found = _b2j.find(_a[i]);
            if (found != _b2j.end()) {
                for (int j : found->second) {
                    if (j < blo) continue;
                    if (j >= bhi) break;
                    int k = _j2len[j] + 1;
                    // Written to a second row, since the next j may still need the old value of
                    // this slot.
                    _next[j + 1] = k;
                    next_touched.push_back(j + 1);
                    if (k > best.size) best = {i - k + 1, j - k + 1, k};
                }
            }
            // Clearing comes before copying: a slot set in both rows must end up with its new
            // value.
            for (int t : touched) _j2len[t] = 0;
            for (int t : next_touched) {
                _j2len[t] = _next[t];
                _next[t] = 0;
            }
            std::swap(touched, next_touched);
        }
        for (int t : touched) _j2len[t] = 0;
        // Widen over equal characters of any kind (those left out of the search included).
        while (best.i > alo && best.j > blo && _a[best.i - 1] == _b[best.j - 1]) {
            --best.i;
            --best.j;
            ++best.size;
        }
        while (best.i + best.size < ahi && best.j + best.size < bhi && _a[best.i + best.size] == _b[best.j + best.size])
            ++best.size;
        return best;
    }

private:
    const std::u32string& _a;
    const std::u32string& _b;
    std::unordered_map<char32_t, std::vector<int>> _b2j;
    std::vector<int> _j2len;
    std::vector<int> _next;
};

int length(const QString& s) { return static_cast<int>(s.toUcs4().size()); }

std::u32string code_points(const QString& s) {
    const QList<uint> ucs = s.toUcs4();
    return std::u32string(ucs.begin(), ucs.end());
}

}  // namespace

// Splitting comes first, so a tab separates words instead of vanishing and gluing them together.
// Control characters inside a word are dropped, and a word made only of them disappears. The strip
// comes last because the cut may end just after a blank.
QString clean_name(const QString& name) {
    QStringList words;
    for (const QString& word : text::split_ws(name)) {
        QString kept;
        kept.reserve(word.size());
        for (const QChar c : word)
            if (c.category() != QChar::Other_Control) kept += c;
        if (!kept.isEmpty()) words << kept;
    }
    return text::rstrip(cut_units(words.join(QLatin1Char(' ')), NAME_UNITS_MAX));
}

// Decomposing first turns an accent into a code point of its own, which the combining class test
// then drops: "José-María" gives "jose" and "maria".
QStringList _name_words(const QString& n) {
    QString bare;
    for (char32_t c : text::nfkd(n).toUcs4()) {
        if (u_getCombiningClass(static_cast<UChar32>(c)) == 0) bare.append(QString::fromUcs4(&c, 1));
    }
    QStringList words;
    QString word;
    for (char32_t c : text::casefold(bare).toUcs4()) {
        if (is_word_char(c)) {
            word.append(QString::fromUcs4(&c, 1));
        } else if (!word.isEmpty()) {
            words << word;
            word.clear();
        }
    }
    if (!word.isEmpty()) words << word;
    return words;
}

bool same_name(const QString& a, const QString& b) { return _name_words(a) == _name_words(b); }

// Twice the matched characters over the total length: "anna" and "anne" share "ann", so 6 / 8 =
// 0.75. After each longest run, the pieces to its left and right are searched in turn; their order
// is free, as only the sum counts. Two empty strings give 1.0 and avoid a division by zero.
double similarity_ratio(const QString& s, const QString& t) {
    const std::u32string a = code_points(s);
    const std::u32string b = code_points(t);
    const size_t total = a.size() + b.size();
    if (total == 0) return 1.0;
    Matcher m(a, b);
    int matched = 0;
    struct Range {
        int alo, ahi, blo, bhi;
    };
    std::vector<Range> todo{{0, static_cast<int>(a.size()), 0, static_cast<int>(b.size())}};
    while (!todo.empty()) {
        Range r = todo.back();
        todo.pop_back();
        Match x = m.longest(r.alo, r.ahi, r.blo, r.bhi);
        if (x.size == 0) continue;
        matched += x.size;
        if (r.alo < x.i && r.blo < x.j) todo.push_back({r.alo, x.i, r.blo, x.j});
        if (x.i + x.size < r.ahi && x.j + x.size < r.bhi) todo.push_back({x.i + x.size, r.ahi, x.j + x.size, r.bhi});
    }
    return 2.0 * matched / static_cast<double>(total);
}

bool names_could_match(const QString& a, const QString& b) {
    const QStringList wa = _name_words(a);
    const QStringList wb = _name_words(b);
    // Names without any word characters match nothing here, whereas same_name calls two of them
    // equal.
    if (wa.isEmpty() || wb.isEmpty()) return false;
    if (wa == wb) return true;
    const bool a_short = wa.size() <= wb.size();
    const QStringList& shorter = a_short ? wa : wb;
    const QStringList& longer = a_short ? wb : wa;
    const QString& fa = shorter.front();
    const QString& fb = longer.front();
    const int la = length(fa), lb = length(fb);
    // Short first words must be equal, as one letter weighs too much in them. "jonas" and "jonah"
    // share four of five letters and just reach 0.8.
    const bool first_agree = fa == fb || (std::min(la, lb) >= 4 && similarity_ratio(fa, fb) >= 0.8);
    if (first_agree && la >= 2 && lb >= 2) {
        bool fits = true;
        // The remaining words are compared in pairs, and one may be the start of the other: "Anna
        // S" fits "Anna Smith", and so does "Anna" alone, where this loop has nothing to check.
        for (qsizetype i = 1; i < shorter.size() && fits; ++i) {
            fits = longer[i].startsWith(shorter[i]) || shorter[i].startsWith(longer[i]);
        }
        if (fits) return true;
    }
    const QString ja = wa.join(QLatin1Char(' '));
    const QString jb = wb.join(QLatin1Char(' '));
    // Catches what the word comparison misses, such as a lost blank: "annasmith" and "anna smith"
    // share 9 characters, 18 / 19 or about 0.95. Below five characters this is not tried.
    return std::min(length(ja), length(jb)) >= 5 && similarity_ratio(ja, jb) >= 0.86;
}

}  // namespace velmora::db
