#include "velmora/library/search/sketch.h"

namespace velmora::library {

namespace {

// Bits 0-63 stand for single bytes (letters and digits each have their own), bits 64-255 for
// pairs of neighbouring bytes.
constexpr std::array<uint8_t, 256> BYTE_BIT = [] {
    std::array<uint8_t, 256> bit{};
    for (int b = 0; b < 256; ++b) {
        if (b >= 'a' && b <= 'z') bit[size_t(b)] = uint8_t(b - 'a');
        else if (b >= '0' && b <= '9') bit[size_t(b)] = uint8_t(26 + b - '0');
        else bit[size_t(b)] = uint8_t(36 + (b * 7) % 28);
    }
    return bit;
}();

const std::array<uint8_t, 65536> PAIR_BIT = [] {
    std::array<uint8_t, 65536> bit{};
    for (unsigned a = 0; a < 256; ++a)
        for (unsigned b = 0; b < 256; ++b) bit[a << 8 | b] = uint8_t(64 + (a * 31u + b * 7u) % 192u);
    return bit;
}();

}  // namespace

Sketch Sketch::of(std::string_view text) {
    Sketch s;
    s.add(text);
    return s;
}

void Sketch::add(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    uint64_t single = 0;
    for (size_t i = 0; i < n; ++i) single |= uint64_t(1) << BYTE_BIT[p[i]];
    // Pairs go to two sets of words in turn, so that one update need not wait for the last.
    std::array<uint64_t, 4> odd{}, even{};
    size_t i = 1;
    for (; i + 1 < n; i += 2) {
        const unsigned a = PAIR_BIT[size_t(p[i - 1]) << 8 | p[i]];
        odd[a >> 6] |= uint64_t(1) << (a & 63);
        const unsigned b = PAIR_BIT[size_t(p[i]) << 8 | p[i + 1]];
        even[b >> 6] |= uint64_t(1) << (b & 63);
    }
    if (i < n) {
        const unsigned a = PAIR_BIT[size_t(p[i - 1]) << 8 | p[i]];
        odd[a >> 6] |= uint64_t(1) << (a & 63);
    }
    bits[0] |= single;
    for (size_t k = 0; k < 4; ++k) bits[k] |= odd[k] | even[k];
}

}  // namespace velmora::library
