#include "velmora/library/search/typo_patterns.h"

#include <set>
#include <string>

namespace velmora::library {

QStringList typo_patterns(const QString& tok) {
    // Work on code points so a character outside the BMP counts as one, and so the std::set
    // orders the result by code point (QString compares UTF-16 units).
    const std::u32string w = tok.toStdU32String();
    const size_t n = w.size();
    std::set<std::u32string> pats;
    for (size_t i = 0; i < n; ++i) {
        std::u32string wrong = w;
        wrong[i] = U'_';
        pats.insert(std::move(wrong));
        pats.insert(w.substr(0, i) + w.substr(i + 1));
        if (i + 1 < n) {
            std::u32string swapped = w;
            std::swap(swapped[i], swapped[i + 1]);
            pats.insert(std::move(swapped));
        }
    }
    for (size_t i = 0; i <= n; ++i) pats.insert(w.substr(0, i) + U'_' + w.substr(i));

    QStringList out;
    out.reserve(qsizetype(pats.size()));
    for (const auto& p : pats) {
        size_t letters = 0;
        for (char32_t c : p) letters += c != U'_';
        if (letters >= 3) out << QString::fromStdU32String(p);
    }
    return out;
}

}  // namespace velmora::library
