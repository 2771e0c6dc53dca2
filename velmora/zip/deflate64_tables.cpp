#include "velmora/zip/deflate64_tables.h"

#include <algorithm>

namespace velmora::zip::detail {
namespace {

// c written with at least `len` binary digits (more when c needs them), read backwards.
unsigned reverse_code(unsigned c, int len) {
    int digits = len;
    while ((c >> digits) != 0) ++digits;
    unsigned r = 0;
    for (int i = 0; i < digits; ++i) r = (r << 1) | ((c >> i) & 1u);
    return r;
}

// The first canonical code of each length 1..15 (index = length).
std::array<unsigned, 16> first_codes(const std::array<int, 16>& count, int maxlen) {
    std::array<unsigned, 16> next{};
    unsigned code = 0;
    for (int b = 1; b <= maxlen; ++b) {
        code = (code + static_cast<unsigned>(count[b - 1])) * 2;
        next[b] = code;
    }
    return next;
}

// c (below 2^len) with its len low bits in reverse order.
unsigned reverse_bits(unsigned c, int len) {
    static constexpr auto rev8 = [] {
        std::array<std::uint8_t, 256> r{};
        for (unsigned i = 0; i < 256; ++i)
            for (unsigned k = 0; k < 8; ++k) r[i] |= static_cast<std::uint8_t>(((i >> k) & 1u) << (7 - k));
        return r;
    }();
    return (static_cast<unsigned>(rev8[c & 0xFF]) << 8 | rev8[(c >> 8) & 0xFF]) >> (16 - len);
}

}  // namespace

std::uint32_t fast_entry(int symbol, int len, Alphabet alphabet) {
    const auto L = static_cast<std::uint32_t>(len);
    if (alphabet == Alphabet::Distance) {
        return static_cast<std::uint32_t>(DIST_BASE[symbol]) << 16 |
               static_cast<std::uint32_t>(DIST_EXTRA[symbol]) << 4 | L;
    }
    if (symbol < 256) return static_cast<std::uint32_t>(symbol) << 16 | entry::LITERAL | L;
    if (symbol == 256) return entry::END_OF_BLOCK | L;
    if (symbol >= 286) return entry::BAD_SYMBOL | L;
    const int i = symbol - 257;
    return static_cast<std::uint32_t>(LEN_BASE[i]) << 16 |
           static_cast<std::uint32_t>(LEN_EXTRA[i]) << 4 | L;
}

LookupTable build(const std::vector<int>& lengths) {
    int maxlen = 0;
    for (int len : lengths) maxlen = std::max(maxlen, len);
    if (maxlen == 0) return {{-1}, 0};
    std::array<int, 16> count{};
    for (int len : lengths)
        if (len > 0) ++count[len];
    auto next = first_codes(count, maxlen);
    const unsigned size = 1u << maxlen;
    LookupTable out{std::vector<int>(size, -1), maxlen};
    for (int s = 0; s < static_cast<int>(lengths.size()); ++s) {
        const int len = lengths[s];
        if (len == 0) continue;
        const unsigned r = reverse_code(next[len]++, len);
        for (unsigned i = r; i < size; i += 1u << len) out.table[i] = s * 16 + len;
    }
    return out;
}

const std::pair<LookupTable, LookupTable>& fixed() {
    static const std::pair<LookupTable, LookupTable> tables = [] {
        std::vector<int> lit(288);
        std::fill(lit.begin(), lit.begin() + 144, 8);
        std::fill(lit.begin() + 144, lit.begin() + 256, 9);
        std::fill(lit.begin() + 256, lit.begin() + 280, 7);
        std::fill(lit.begin() + 280, lit.end(), 8);
        return std::pair{build(lit), build(std::vector<int>(32, 5))};
    }();
    return tables;
}

namespace {

// A one-level table straight from the reference builder (used for over-subscribed sets,
// whose overwriting rules only the reference builder follows, and for the fixed tables).
void convert_flat(FastTable& out, const LookupTable& ref, Alphabet alphabet) {
    out.root = ref.maxlen;
    out.mask = (1u << ref.maxlen) - 1;
    out.t.assign(ref.table.size(), 0);
    for (std::size_t i = 0; i < ref.table.size(); ++i) {
        const int e = ref.table[i];
        if (e >= 0) out.t[i] = fast_entry(e >> 4, e & 15, alphabet);
    }
}

}  // namespace

void build_fast(FastTable& out, const int* lengths, int count_, Alphabet alphabet, int max_root) {
    std::array<int, 16> count{};
    int maxlen = 0;
    for (int s = 0; s < count_; ++s) {
        ++count[lengths[s]];
        maxlen = std::max(maxlen, lengths[s]);
    }
    count[0] = 0;
    if (maxlen == 0) {
        out.t.assign(1, 0);
        out.root = 0;
        out.mask = 0;
        return;
    }
    // An over-subscribed set is not a prefix code: build it the reference way, one level.
    long left = 1;
    for (int b = 1; b <= maxlen; ++b) {
        left = left * 2 - count[b];
        if (left < 0) {
            convert_flat(out, build(std::vector<int>(lengths, lengths + count_)), alphabet);
            return;
        }
    }

    const int root = std::min(maxlen, max_root);
    const unsigned root_size = 1u << root;
    out.root = root;
    out.mask = root_size - 1;
    out.t.assign(root_size, 0);

    auto next = first_codes(count, maxlen);
    // Pass 1: short codes go straight into the first level; for long codes, note the widest
    // second level each first-level slot needs.
    std::array<unsigned, 288> rev{};
    std::vector<std::uint8_t> sub_width;
    for (int s = 0; s < count_; ++s) {
        const int len = lengths[s];
        if (len == 0) continue;
        const unsigned r = reverse_bits(next[len]++, len);  // a prefix code: c < 2^len
        rev[s] = r;
        if (len <= root) {
            const std::uint32_t e = fast_entry(s, len, alphabet);
            for (unsigned i = r; i < root_size; i += 1u << len) out.t[i] = e;
        } else {
            if (sub_width.empty()) sub_width.assign(root_size, 0);
            auto& w = sub_width[r & out.mask];
            w = std::max<std::uint8_t>(w, static_cast<std::uint8_t>(len - root));
        }
    }
    if (sub_width.empty()) return;
    // Pass 2: lay out the second levels after the first, then fill them.
    for (unsigned p = 0; p < root_size; ++p) {
        if (sub_width[p] == 0) continue;
        const auto offset = static_cast<std::uint32_t>(out.t.size());
        out.t[p] = offset << 16 | entry::SUB | sub_width[p];
        out.t.resize(out.t.size() + (std::size_t{1} << sub_width[p]), 0);
    }
    for (int s = 0; s < count_; ++s) {
        const int len = lengths[s];
        if (len <= root) continue;
        const unsigned r = rev[s];
        const std::uint32_t head = out.t[r & out.mask];
        const unsigned offset = head >> 16, size = 1u << (head & 15);
        const std::uint32_t e = fast_entry(s, len, alphabet);
        for (unsigned i = r >> root; i < size; i += 1u << (len - root)) out.t[offset + i] = e;
    }
}

const std::pair<FastTable, FastTable>& fixed_fast() {
    static const std::pair<FastTable, FastTable> tables = [] {
        std::pair<FastTable, FastTable> t;
        convert_flat(t.first, fixed().first, Alphabet::LiteralLength);
        convert_flat(t.second, fixed().second, Alphabet::Distance);
        return t;
    }();
    return tables;
}

}  // namespace velmora::zip::detail
