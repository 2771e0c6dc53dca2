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

// A one-level table straight from the reference builder (the fixed tables).
void convert_flat(FastTable& out, const LookupTable& ref, Alphabet alphabet) {
    out.root = ref.maxlen;
    out.mask = (1u << ref.maxlen) - 1;
    out.t.assign(ref.table.size(), 0);
    for (std::size_t i = 0; i < ref.table.size(); ++i) {
        const int e = ref.table[i];
        if (e >= 0) out.t[i] = fast_entry(e >> 4, e & 15, alphabet);
    }
}

// An over-subscribed set, one level, filled as build() fills it (in symbol order, later symbols
// overwriting earlier ones) but straight into the decoder's form and with each slot written
// once. Symbol s of length L whose code reads r backwards takes the slots r, r + 2^L, r + 2^(L+1)...
// not taken by a later symbol. Going from the last symbol back, a slot already written keeps
// its entry, and the later symbols of the same length whose slots fall in the same steps have
// taken every slot of those steps from the lowest start among them on: symbol s fills only the
// slots from its own start up to that one. Filling every symbol's slots in order instead costs
// up to 288 * 2^14 writes for a block header of a few dozen bytes.
void build_flat(FastTable& out, const int* lengths, int count_, const std::array<int, 16>& count, int maxlen,
                Alphabet alphabet) {
    auto next = first_codes(count, maxlen);
    const unsigned size = 1u << maxlen;
    out.root = maxlen;
    out.mask = size - 1;
    out.t.assign(size, 0);
    std::vector<unsigned> start(static_cast<std::size_t>(count_), size);
    for (int s = 0; s < count_; ++s)
        if (lengths[s] > 0) start[static_cast<std::size_t>(s)] = reverse_code(next[lengths[s]]++, lengths[s]);
    // For each length and residue of the start modulo 2^length: the lowest start of the later
    // symbols (at most one entry per symbol).
    std::vector<std::pair<std::uint32_t, unsigned>> taken_from;
    for (int s = count_ - 1; s >= 0; --s) {
        const int len = lengths[s];
        const unsigned r = start[static_cast<std::size_t>(s)];
        if (len == 0 || r >= size) continue;
        const unsigned step = 1u << len;
        const std::uint32_t key = static_cast<std::uint32_t>(len) << 16 | (r & (step - 1));
        auto it = std::find_if(taken_from.begin(), taken_from.end(), [&](const auto& k) { return k.first == key; });
        unsigned end = size;
        if (it == taken_from.end()) {
            taken_from.emplace_back(key, r);
        } else {
            end = it->second;
            it->second = std::min(it->second, r);
        }
        const std::uint32_t e = fast_entry(s, len, alphabet);
        for (unsigned i = r; i < end; i += step)
            if (out.t[i] == 0) out.t[i] = e;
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
            build_flat(out, lengths, count_, count, maxlen, alphabet);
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
