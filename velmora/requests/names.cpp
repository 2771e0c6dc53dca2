/*
 * Cleans typed names and matches them against known ones by case-folded text. ClosestSinger sorts
 * its names once, answers an exact folded match by binary search, and otherwise scans them all,
 * using two cheap upper bounds to avoid most of the cost of a full similarity comparison.
 * duet_names splits on joining words and signs and passes each piece through tidy_name.
 */
#include "velmora/requests/names.h"

#include "velmora/base/fold.h"
#include "velmora/base/text.h"
#include "velmora/db/names.h"

#include <QMap>

#include <algorithm>
#include <QRegularExpression>

namespace velmora::requests {

namespace {

// The least ratio, 2 * matched / total letters, that counts as the same name. One wrong letter in
// seven gives 12/14 = 0.857 and passes; one in six gives 10/12 = 0.833 and does not.
constexpr double CLOSE_ENOUGH = 0.84;

QString strip_chars(const QString& s, QStringView chars) {
    qsizetype a = 0, b = s.size();
    while (a < b && chars.contains(s[a])) ++a;
    while (b > a && chars.contains(s[b - 1])) --b;
    return s.mid(a, b - a);
}

// The first `n` characters (code points) of `s`; a surrogate pair is never split.
QString first_chars(const QString& s, int n) {
    qsizetype i = 0;
    for (int count = 0; i < s.size() && count < n; ++count) {
        i += (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) ? 2 : 1;
    }
    return s.left(i);
}

// Code-point order (QString compares UTF-16 units, which puts U+E000..U+FFFF after the
// characters written as surrogate pairs).
bool code_points_less(const QString& a, const QString& b) {
    const QList<uint> x = a.toUcs4(), y = b.toUcs4();
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
}

}  // namespace

// Blanks are collapsed first so that the dots really stand at the end when they are removed: " Sam
// Lee... " gives "Sam Lee". A name of nothing but trimmed characters comes out empty.
QString tidy_name(const QString& n) {
    thread_local const QRegularExpression dots(QStringLiteral("[.\u2026]+$"));
    QString s = text::split_ws(n).join(u' ');
    s.remove(dots);
    return first_chars(strip_chars(s, u" -,:;"), NAME_MAX_CHARS);
}

// Prepares the whole list for a single look-up; use one ClosestSinger when there are many names to
// find.
QString closest_singer(const QString& name, const QStringList& singer_names) {
    return ClosestSinger(singer_names).find(name);
}

namespace {

std::u32string sorted_letters(const QString& s) {
    const QList<uint> ucs = s.toUcs4();
    std::u32string out(ucs.begin(), ucs.end());
    std::sort(out.begin(), out.end());
    return out;
}

// How many letters two sorted strings have in common, counted with their repeats: no
// sequence of matching blocks can hold more.
size_t common_letters(const std::u32string& a, const std::u32string& b) {
    size_t n = 0;
    // Merges the two sorted strings, advancing past the smaller letter: "aab" and "abb" share one
    // a and one b, so 2.
    for (size_t i = 0, j = 0; i < a.size() && j < b.size();) {
        if (a[i] < b[j]) ++i;
        else if (b[j] < a[i]) ++j;
        else ++n, ++i, ++j;
    }
    return n;
}

}  // namespace

ClosestSinger::ClosestSinger(const QStringList& singer_names) {
    // A QMap gives its keys in ascending order, which the binary search in find relies on, and a
    // later name with the same folded form replaces the earlier one.
    QMap<QString, QString> low;
    for (const QString& s : singer_names) low.insert(text::casefold(s), s);
    _names.reserve(size_t(low.size()));
    for (auto it = low.constBegin(); it != low.constEnd(); ++it)
        _names.push_back({it.key(), it.value(), sorted_letters(it.key())});
}

QString ClosestSinger::find(const QString& name) const {
    if (name.isEmpty()) return {};
    const QString folded = text::casefold(name);
    const auto same = std::lower_bound(_names.begin(), _names.end(), folded,
                                       [](const Name& n, const QString& key) { return n.folded < key; });
    if (same != _names.end() && same->folded == folded) return same->shown;
    const std::u32string letters = sorted_letters(folded);
    const Name* best_name = nullptr;
    double best = 0.0;
    for (const Name& n : _names) {
        // The ratio is 2 * matched / total; matched is at most the shorter length, and at most
        // the letters in common.
        const double total = double(n.letters.size() + letters.size());
        // Two empty folded texts would divide by zero, so they skip the bounds and go to the full
        // comparison.
        if (total > 0) {
            const double by_length = 2.0 * double(std::min(n.letters.size(), letters.size())) / total;
            // "sam" against "samantha" can reach at most 6/11 = 0.55 and is skipped. A bound equal
            // to the best so far is not skipped, because a tie still has to be settled below.
            if (by_length < CLOSE_ENOUGH || (best_name && by_length < best)) continue;
            const double by_letters = 2.0 * double(common_letters(n.letters, letters)) / total;
            if (by_letters < CLOSE_ENOUGH || (best_name && by_letters < best)) continue;
        }
        const double r = db::similarity_ratio(n.folded, folded);
        if (r < CLOSE_ENOUGH) continue;
        // On equal ratios the name later in code-point order wins, so the answer does not depend
        // on the order of the rotation.
        if (!best_name || r > best || (r == best && code_points_less(best_name->folded, n.folded))) {
            best_name = &n;
            best = r;
        }
    }
    return best_name ? best_name->shown : name;
}

// Empty pieces are dropped before counting: "Sam, and Susan" splits at the comma and again at
// "and", leaving two names. The word boundaries keep "Andy" whole. One name, or more than four, is
// not a duet.
QStringList duet_names(const QString& name) {
    thread_local const QRegularExpression duet(QStringLiteral(R"(\s*(?:&|\+|/|,|\band\b|\bw/|\bwith\b)\s*)"),
                                               QRegularExpression::UseUnicodePropertiesOption |
                                                   QRegularExpression::CaseInsensitiveOption);
    QStringList names;
    for (const QString& piece : name.split(duet)) {
        if (strip_chars(piece, u" -.,").isEmpty()) continue;
        const QString n = tidy_name(piece);
        if (!n.isEmpty()) names << n;
    }
    return names.size() >= 2 && names.size() <= 4 ? names : QStringList{};
}

}  // namespace velmora::requests
