/*
 * Matches UTF-8 text against a LIKE pattern byte by byte. The constructor cuts the pattern at its
 * "%"s into segments of literals and "_" runs; `matches` pins the first and last segment to the
 * ends of the text unless a "%" frees them, and looks for the others from left to right, each from
 * where the one before ended. Only the pattern's letters are lowered, and characters are stepped
 * over by their lead bytes, so a text must have passed `like_plain_text` first.
 */
#include "velmora/library/search/like_pattern.h"

#include <algorithm>
#include <cstring>

namespace velmora::library {

namespace {

constexpr size_t npos = std::string_view::npos;

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Bytes of the character that starts with `lead` (the text is well-formed).
size_t char_size(unsigned char lead) { return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

// First place of `needle` in `text` at or after `from`.
size_t search(std::string_view text, const std::string& needle, size_t from) {
    if (from + needle.size() > text.size()) return npos;
    const void* hit = needle.size() == 1 ? std::memchr(text.data() + from, needle[0], text.size() - from)
                                         : memmem(text.data() + from, text.size() - from, needle.data(), needle.size());
    return hit ? size_t(static_cast<const char*>(hit) - text.data()) : npos;
}

}  // namespace

bool like_plain_text(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            if (b == 0 || (b >= 'A' && b <= 'Z')) return false;
            ++i;
            continue;
        }
        // Well-formed sequences only (no overlong forms, surrogates or code points past U+10FFFF).
        size_t extra;
        // The range of the second byte, which some lead bytes narrow: E0 80 80 is refused because
        // after E0 the range starts at A0.
        unsigned char low = 0x80, high = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) extra = 1;
        else if (b == 0xE0) extra = 2, low = 0xA0;
        else if (b == 0xED) extra = 2, high = 0x9F;
        else if (b >= 0xE1 && b <= 0xEF) extra = 2;
        else if (b == 0xF0) extra = 3, low = 0x90;
        else if (b == 0xF4) extra = 3, high = 0x8F;
        else if (b >= 0xF1 && b <= 0xF3) extra = 3;
        else return false;
        // `n - i` counts the lead byte too: a two-byte sequence with one byte left (1 <= 1) is
        // refused before `p[i + 1]` is read.
        if (n - i <= extra) return false;
        if (p[i + 1] < low || p[i + 1] > high) return false;
        for (size_t k = 2; k <= extra; ++k)
            if (!is_continuation(p[i + k])) return false;
        if (b == 0xEF && p[i + 1] == 0xBF && (p[i + 2] == 0xBE || p[i + 2] == 0xBF)) return false;
        i += extra + 1;
    }
    return true;
}

LikePattern::LikePattern(std::string_view pattern) {
    // An empty pattern is anchored at both ends and matches only the empty text; "%" frees both
    // and matches everything.
    _anchored_start = pattern.empty() || pattern.front() != '%';
    _anchored_end = pattern.empty() || pattern.back() != '%';
    Segment seg;
    auto close = [&] {
        if (!seg.pieces.empty()) _segments.push_back(std::move(seg));
        seg = Segment();
    };
    for (char c : pattern) {
        if (c == '%') {
            close();
        } else if (c == '_') {
            // Literal and wildcard pieces alternate, an empty literal marking a wildcard: "a__b"
            // becomes "a", two of any, "b".
            if (seg.pieces.empty() || !seg.pieces.back().literal.empty()) seg.pieces.push_back(Piece());
            ++seg.pieces.back().any;
        } else {
            if (seg.pieces.empty() || seg.pieces.back().literal.empty()) seg.pieces.push_back(Piece());
            seg.pieces.back().literal += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
        }
    }
    close();
    for (std::string_view literal : literals()) _sketch.add(literal);
    const bool single_bytes = std::all_of(_segments.begin(), _segments.end(), [](const Segment& s) {
        return s.pieces.size() == 1 && s.pieces[0].literal.size() == 1;
    });
    // Anchored patterns stay out, since "b%l" must also begin with "b"; "%" alone leaves
    // `_in_order` empty and is answered by the check for no segments.
    if (!_anchored_start && !_anchored_end && single_bytes)
        for (const Segment& s : _segments) _in_order += s.pieces[0].literal;
}

size_t LikePattern::match_at(const Segment& seg, std::string_view text, size_t at) {
    size_t p = at;
    for (const Piece& piece : seg.pieces) {
        if (!piece.literal.empty()) {
            if (text.size() - p < piece.literal.size()) return npos;
            if (std::memcmp(text.data() + p, piece.literal.data(), piece.literal.size()) != 0) return npos;
            p += piece.literal.size();
        } else {
            for (size_t k = 0; k < piece.any; ++k) {
                if (p >= text.size()) return npos;
                p += char_size(static_cast<unsigned char>(text[p]));
            }
        }
    }
    return p;
}

size_t LikePattern::find(const Segment& seg, std::string_view text, size_t from) {
    // Wildcards before the first literal are stepped back over from each place of the literal.
    size_t first = 0, lead = 0;
    while (first < seg.pieces.size() && seg.pieces[first].literal.empty()) lead += seg.pieces[first++].any;
    if (first == seg.pieces.size()) return match_at(seg, text, from);
    const std::string& literal = seg.pieces[first].literal;
    for (size_t q = from;; ++q) {
        const size_t hit = search(text, literal, q);
        if (hit == npos) return npos;
        size_t start = hit;
        bool room = true;
        for (size_t k = 0; k < lead && room; ++k) {
            // The wildcards may not reach back before `from`: "_b" in "bab" has no room at the
            // first "b", then matches from the "a" and ends at 3.
            if (start == from) {
                room = false;
                break;
            }
            --start;
            while (is_continuation(static_cast<unsigned char>(text[start]))) --start;
        }
        if (room) {
            const size_t end = match_at(seg, text, start);
            if (end != npos) return end;
        }
        // The loop goes on one byte after the hit, not after the literal, as hits may overlap:
        // "aa_b" in "aaacb" fails at 0 but matches at 1.
        q = hit;
    }
}

bool LikePattern::match_tail(const Segment& seg, std::string_view text, size_t from) {
    size_t p = text.size();
    for (auto it = seg.pieces.rbegin(); it != seg.pieces.rend(); ++it) {
        if (!it->literal.empty()) {
            const size_t len = it->literal.size();
            // Bytes before `from` belong to earlier segments and can't serve twice: "%ab%b"
            // doesn't match "ab", where nothing is left for the last "b".
            if (p - from < len) return false;
            if (std::memcmp(text.data() + p - len, it->literal.data(), len) != 0) return false;
            p -= len;
        } else {
            for (size_t k = 0; k < it->any; ++k) {
                if (p == from) return false;
                --p;
                while (is_continuation(static_cast<unsigned char>(text[p]))) --p;
            }
        }
    }
    return true;
}

bool LikePattern::matches(std::string_view text) const {
    if (!_in_order.empty()) {
        // Each byte found after the one before it: what the segments below would find.
        // A byte at a time: the texts are short, and a search call per byte costs more.
        size_t k = 0;
        char want = _in_order[0];
        for (const char c : text)
            if (c == want) {
                if (++k == _in_order.size()) return true;
                want = _in_order[k];
            }
        return false;
    }
    if (_segments.empty()) return !(_anchored_start && _anchored_end) || text.empty();
    size_t first = 0, last = _segments.size();
    size_t pos = 0;
    if (_anchored_start) {
        pos = match_at(_segments[0], text, 0);
        if (pos == npos) return false;
        // Settled here, or the same segment would be matched again as the tail and "ab" would
        // accept "abab".
        if (last == 1 && _anchored_end) return pos == text.size();
        first = 1;
    }
    if (_anchored_end) --last;
    // No backtracking is needed: a segment spans a fixed number of characters, so its earliest
    // match also ends earliest and leaves the most text to the segments after it.
    for (size_t i = first; i < last; ++i) {
        pos = find(_segments[i], text, pos);
        if (pos == npos) return false;
    }
    return !_anchored_end || match_tail(_segments.back(), text, pos);
}

// The views point into the pieces' own strings, so they must not outlive the pattern.
std::vector<std::string_view> LikePattern::literals() const {
    std::vector<std::string_view> out;
    for (const Segment& seg : _segments)
        for (const Piece& piece : seg.pieces)
            if (!piece.literal.empty()) out.emplace_back(piece.literal);
    return out;
}

}  // namespace velmora::library
