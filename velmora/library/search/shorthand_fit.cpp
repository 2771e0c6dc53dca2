#include "velmora/library/search/shorthand_fit.h"

#include "velmora/base/text.h"
#include "velmora/library/fits.h"

#include <algorithm>

namespace velmora::library {

namespace {

bool is_ascii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace

ShorthandFit::ShorthandFit(const QStringList& tokens, bool typos, bool well_formed) : _typos(typos), _well_formed(well_formed) {
    for (const QString& t : tokens) {
        Token& token = _tokens.emplace_back();
        token.chars = t.toStdU32String();
        token.bytes = t.toStdString();
        token.first_bytes = token.chars.empty() ? 0 : QString::fromUcs4(token.chars.data(), 1).toStdString().size();
    }
}

bool ShorthandFit::may_abbreviate(const Token& t, std::string_view search) {
    // Both tests need a word that begins with the token's first character. A word begins after
    // a blank of any kind: an ASCII one, or (counted in to be safe) any character beyond ASCII.
    const std::string_view first(t.bytes.data(), t.first_bytes);
    const bool run_possible = t.chars.size() >= 3 && t.chars.size() <= 6;
    for (size_t at = search.find(first); at != std::string_view::npos; at = search.find(first, at + 1)) {
        const unsigned char before = at == 0 ? ' ' : static_cast<unsigned char>(search[at - 1]);
        if (before < 0x80 && !text::ASCII_SPACE[before]) continue;
        if (run_possible) return true;
        // A shorthand holds the token's characters in order inside that one word; the word ends
        // at the next ASCII blank at the latest.
        size_t i = at, k = 0;
        while (i < search.size() && k < t.bytes.size()) {
            const unsigned char c = static_cast<unsigned char>(search[i]);
            if (c < 0x80 && text::ASCII_SPACE[c]) break;
            if (search[i] == t.bytes[k]) ++k;
            ++i;
        }
        if (k == t.bytes.size()) return true;
    }
    return false;
}

bool ShorthandFit::operator()(std::string_view search, const Initials& initials) {
    // A token that is a piece of the search text fits at once (the first of the word tests);
    // most candidates hold every token so.
    _open.clear();
    for (size_t k = 0; k < _tokens.size(); ++k)
        if (search.find(_tokens[k].bytes) == std::string_view::npos) _open.push_back(k);
    if (_open.empty()) return true;

    std::array<std::u32string_view, 2> inits;
    bool have_inits = false;
    auto is_initials = [&](const std::u32string& t) {
        if (!have_inits) {
            inits = initials();
            have_inits = true;
        }
        return !t.empty() && (t == inits[0] || t == inits[1]);
    };
    // Without typos, a token that no word can abbreviate fits only as the initials of a name:
    // settled without making the word list.
    if (_well_formed && !_typos) {
        size_t keep = 0;
        for (size_t k : _open) {
            if (may_abbreviate(_tokens[k], search)) _open[keep++] = k;
            else if (!is_initials(_tokens[k].chars)) return false;
        }
        _open.resize(keep);
        if (_open.empty()) return true;
    }

    _words.clear();
    if (is_ascii(search)) {
        _text.assign(search.begin(), search.end());
        const std::u32string_view text(_text);
        size_t i = 0;
        while (i < text.size()) {
            while (i < text.size() && velmora::text::ASCII_SPACE[text[i]]) ++i;
            const size_t start = i;
            while (i < text.size() && !velmora::text::ASCII_SPACE[text[i]]) ++i;
            if (i > start) _words.push_back(text.substr(start, i - start));
        }
    } else {
        _text = fit::from_utf8(search.data(), search.size());
        _words = fit::split_words(_text);
    }
    // In well-formed text the piece test has already failed for these tokens.
    const std::u32string_view whole = _well_formed ? std::u32string_view() : std::u32string_view(_text);
    for (size_t k : _open) {
        const std::u32string& t = _tokens[k].chars;
        if (!fit::word_fits(t, whole, _words, {}, _typos) && !is_initials(t)) return false;
    }
    return true;
}

}  // namespace velmora::library
