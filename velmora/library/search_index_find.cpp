// Finding rows in the search copy: the byte search, word and initials filters, and the rows
// a set of LIKE groups selects.
#include "velmora/library/search_index.h"

#include "velmora/library/fits.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif
#include <algorithm>
#include <bit>
#include <cstring>

namespace velmora::library {

namespace {

// The first place of `needle` (not empty) in [p, end), or null. Sixteen places at a time are
// checked for the needle's first and last byte together; only where both match are the bytes
// between compared.
const char* find_bytes(const char* p, const char* end, std::string_view needle) {
    const size_t k = needle.size();
    if (k == 1) return static_cast<const char*>(std::memchr(p, needle[0], size_t(end - p)));
#if defined(__SSE2__) || defined(_M_X64)
    const __m128i first = _mm_set1_epi8(needle[0]);
    const __m128i last = _mm_set1_epi8(needle[k - 1]);
    while (end - p >= qsizetype(k - 1 + 16)) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k - 1));
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
        while (mask) {
            const int bit = std::countr_zero(mask);
            if (std::memcmp(p + bit + 1, needle.data() + 1, k - 2) == 0) return p + bit;
            mask &= mask - 1;
        }
        p += 16;
    }
#endif
    if (end - p < qsizetype(k)) return nullptr;
    return static_cast<const char*>(memmem(p, size_t(end - p), needle.data(), k));
}

}  // namespace

std::vector<uint32_t> SearchIndex::rows_holding(const std::string& bytes, const std::vector<uint32_t>& at,
                                                std::string_view needle) const {
    std::vector<uint32_t> out;
    const char* base = bytes.data();
    size_t from = 0, row = 0;
    while (from < bytes.size()) {
        const char* hit = find_bytes(base + from, base + bytes.size(), needle);
        if (!hit) break;
        const size_t pos = size_t(hit - base);
        // The row whose text holds the place: the last one starting at or before it.
        row = size_t(std::upper_bound(at.begin() + qsizetype(row), at.end(), uint32_t(pos)) - at.begin()) - 1;
        if (!_dead[row]) out.push_back(uint32_t(row));
        from = at[row + 1];  // on to the next row
    }
    return out;
}

std::vector<uint32_t> SearchIndex::rows_with(std::string_view bytes) const {
    for (const auto& [text, rows] : _found)
        if (text == bytes) return rows;
    std::vector<uint32_t> rows = rows_holding(_search, _search_at, bytes);
    if (_found.size() == 4) _found.erase(_found.begin());
    _found.emplace_back(std::string(bytes), rows);
    return rows;
}

std::vector<uint32_t> SearchIndex::rows_with_run(std::string_view bytes) const {
    return rows_holding(_starts, _starts_at, bytes);
}

std::vector<uint32_t> SearchIndex::rows_with_initials(std::u32string_view w) const {
    std::vector<uint32_t> out;
    if (w.empty()) return out;
    const uint32_t id = _initials_slots[initials_slot(w)];
    if (id == UINT32_MAX) return out;  // no row has them
    if (size_t(id) + 1 < _initials_rows_at.size())
        for (uint32_t k = _initials_rows_at[id]; k < _initials_rows_at[id + 1]; ++k)
            if (!_dead[_initials_rows[k]]) out.push_back(_initials_rows[k]);
    for (uint32_t r = _initials_listed; r < _row_initials.size(); ++r)
        if (!_dead[r] && (_row_initials[r][0] == id || _row_initials[r][1] == id)) out.push_back(r);
    return out;
}

std::vector<uint32_t> SearchIndex::rows_with_word(const WordFilter& filter,
                                                   const std::function<bool(std::u32string_view)>& test) const {
    std::vector<uint32_t> out;
    std::u32string chars;
    auto take = [&](size_t i) {
        if (std::popcount(filter.letters & ~_word_bits[i]) > filter.missing) return;
        // A character takes one to four bytes: most words are ruled out by their bytes alone.
        if (_word_bytes[i] < filter.shortest || _word_bytes[i] / 4 > filter.longest) return;
        const std::string_view bytes = std::string_view(_search).substr(_word_at[i], _word_bytes[i]);
        // Characters: the bytes that begin one (well-formed UTF-8).
        size_t size = 0;
        for (const char c : bytes) size += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        if (size < filter.shortest || size > filter.longest) return;
        chars = fit::from_utf8(bytes.data(), bytes.size());
        if (!test(chars)) return;
        if (i + 1 < _word_rows_at.size())
            for (uint32_t k = _word_rows_at[i]; k < _word_rows_at[i + 1]; ++k)
                if (!_dead[_word_rows[k]]) out.push_back(_word_rows[k]);
        if (i < _word_head.size())
            for (uint32_t o = _word_head[i]; o != UINT32_MAX; o = _occ_next[o])
                if (!_dead[_occ_row[o]]) out.push_back(_occ_row[o]);
    };
    if (filter.first) {
        // Only the words that begin with it.
        if (const auto it = _words_starting.find(filter.first); it != _words_starting.end())
            for (uint32_t i : it->second) take(i);
    } else {
        for (size_t i = 0; i < _word_at.size(); ++i) take(i);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

namespace {

// One or two pieces of text of which every text a group matches holds at least one (taken from
// the literals of its patterns, the longest found), or none when no such pair exists.
std::vector<std::string_view> anchors_of(const std::vector<LikePattern>& group) {
    const size_t n = group.size();
    if (n == 0 || n > 64) return {};
    std::vector<std::vector<std::string_view>> literals;
    for (const LikePattern& p : group) literals.push_back(p.literals());
    const uint64_t everyone = n == 64 ? ~uint64_t(0) : (uint64_t(1) << n) - 1;
    // Which patterns' literals hold `a`.
    auto cover = [&](std::string_view a) {
        uint64_t bits = 0;
        for (size_t i = 0; i < n; ++i)
            for (std::string_view l : literals[i])
                if (l.find(a) != std::string_view::npos) {
                    bits |= uint64_t(1) << i;
                    break;
                }
        return bits;
    };
    // Pieces of the literals of pattern `i`, of 2 to 16 bytes.
    auto pieces = [&](size_t i) {
        std::vector<std::pair<std::string_view, uint64_t>> out;
        for (std::string_view l : literals[i])
            for (size_t from = 0; from < l.size(); ++from)
                for (size_t len = 2; len <= 16 && from + len <= l.size(); ++len) {
                    const std::string_view a = l.substr(from, len);
                    out.emplace_back(a, cover(a));
                }
        return out;
    };
    std::vector<std::vector<std::pair<std::string_view, uint64_t>>> made(n);
    std::vector<uint8_t> have(n, 0);
    auto pieces_of = [&](size_t i) -> const std::vector<std::pair<std::string_view, uint64_t>>& {
        if (!have[i]) made[i] = pieces(i), have[i] = 1;
        return made[i];
    };
    // One piece alone is searched once; of two, the shorter decides.
    std::vector<std::string_view> best;
    size_t best_len = 0;
    for (const auto& [a, bits] : pieces_of(0)) {
        if (bits == everyone) {
            if (a.size() > best_len || (best.size() == 2 && a.size() == best_len)) best = {a}, best_len = a.size();
            continue;
        }
        if (a.size() <= best_len) continue;
        size_t other = 0;
        while (bits >> other & 1) ++other;
        for (const auto& [b, more] : pieces_of(other))
            if ((bits | more) == everyone && std::min(a.size(), b.size()) > best_len)
                best = {a, b}, best_len = std::min(a.size(), b.size());
    }
    return best;
}

}  // namespace

bool SearchIndex::meets(const LikeGroups& where, uint32_t r) const {
    if (_search_null[r]) return false;  // LIKE on no value is never true
    const Sketch& sketch = _sketch[r];
    // Every group by the sketches first: most rows fail one of them without a look at the text.
    for (const auto& group : where)
        if (std::none_of(group.begin(), group.end(), [&](const LikePattern& p) { return p.sketch().within(sketch); }))
            return false;
    const std::string_view text = search(r);
    for (const auto& group : where) {
        bool any = false;
        for (const LikePattern& p : group)
            if (p.sketch().within(sketch) && p.matches(text)) {
                any = true;
                break;
            }
        if (!any) return false;
    }
    return true;
}

std::vector<uint32_t> SearchIndex::select_among(const LikeGroups& where, const std::vector<uint32_t>& rows) const {
    std::vector<uint32_t> out;
    for (uint32_t r : rows)
        if (!_dead[r] && meets(where, r)) out.push_back(r);
    return out;
}

size_t SearchIndex::most_selected(const LikeGroups& where, size_t enough) const {
    size_t n = 0;
    for (uint32_t r = 0; r < uint32_t(size()) && n <= enough; ++r) {
        if (_search_null[r]) continue;  // gone rows have no value either
        bool all = true;
        for (const auto& group : where) {
            all = std::any_of(group.begin(), group.end(), [&](const LikePattern& p) { return p.sketch().within(_sketch[r]); });
            if (!all) break;
        }
        n += all;
    }
    return n;
}

std::vector<uint32_t> SearchIndex::select(const LikeGroups& where) const {
    std::vector<uint32_t> out;
    const uint32_t n = uint32_t(size());
    if (where.empty()) {
        out.reserve(n - _dead_count);
        for (uint32_t r = 0; r < n; ++r)
            if (!_dead[r]) out.push_back(r);
        return out;
    }
    auto holds = [&](uint32_t r) { return meets(where, r); };
    // Rows are found through the group with the longest pieces every match of it holds: a
    // search for them over all texts at once, and only those rows tested in full.
    std::vector<std::string_view> anchors;
    for (const auto& group : where) {
        std::vector<std::string_view> a = anchors_of(group);
        auto shortest = [](const std::vector<std::string_view>& v) {
            size_t m = SIZE_MAX;
            for (std::string_view x : v) m = std::min(m, x.size());
            return v.empty() ? 0 : m;
        };
        if (shortest(a) > shortest(anchors)) anchors = std::move(a);
    }
    if (!anchors.empty() && anchors[0].size() >= 2) {
        std::vector<uint32_t> candidates = rows_with(anchors[0]);
        if (anchors.size() > 1) {
            std::vector<uint32_t> more = rows_with(anchors[1]), both;
            std::set_union(candidates.begin(), candidates.end(), more.begin(), more.end(), std::back_inserter(both));
            candidates = std::move(both);
        }
        for (uint32_t r : candidates)
            if (holds(r)) out.push_back(r);
        return out;
    }
    for (uint32_t r = 0; r < n; ++r)
        if (holds(r)) out.push_back(r);
    return out;
}

}  // namespace velmora::library
