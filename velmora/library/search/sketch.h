#pragma once
// A text's bytes and pairs of bytes in 256 bits: the quick test the search copy makes before it
// reads a text.

#include <array>
#include <cstdint>
#include <string_view>

namespace velmora::library {

// Which bytes and pairs of neighbouring bytes occur in a text, hashed into 256 bits. A text
// holds a literal only when its sketch has every bit of the literal's sketch, so comparing
// sketches rules most texts out before any search.
struct Sketch {
    std::array<uint64_t, 4> bits{};

    static Sketch of(std::string_view text);
    void add(std::string_view text);
    // Every bit of `*this` is set in `other`.
    bool within(const Sketch& other) const {
        return ((bits[0] & ~other.bits[0]) | (bits[1] & ~other.bits[1]) | (bits[2] & ~other.bits[2]) |
                (bits[3] & ~other.bits[3])) == 0;
    }
};

}  // namespace velmora::library
