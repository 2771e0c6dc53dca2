#pragma once
// Deflate64 code tables: the constants of the format, canonical Huffman lookup tables built
// from code lengths, and the decoder's fast two-level form of them.
//
// Deflate64 is Deflate with a 64 KiB window, length symbol 285 meaning 3 plus a 16-bit extra
// value, and distance codes 30 and 31 in use.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace velmora::zip::detail {

// Index = length symbol minus 257.
inline constexpr std::array<int, 29> LEN_BASE = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,
                                                 15, 17, 19, 23, 27, 31, 35, 43, 51,  59,
                                                 67, 83, 99, 115, 131, 163, 195, 227, 3};
inline constexpr std::array<int, 29> LEN_EXTRA = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 16};
// Index = distance code.
inline constexpr std::array<int, 32> DIST_BASE = {
    1,    2,    3,    4,    5,    7,     9,     13,    17,    25,    33,   49,  65,   97,   129, 193,
    257,  385,  513,  769,  1025, 1537,  2049,  3073,  4097,  6145,  8193, 12289, 16385, 24577,
    32769, 49153};
inline constexpr std::array<int, 32> DIST_EXTRA = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,  4,
                                                   4, 5, 5,  6,  6,  7,  7,  8,  8,  9,  9,
                                                   10, 10, 11, 11, 12, 12, 13, 13, 14, 14};
// The order in which a dynamic block header stores its code-length code lengths.
inline constexpr std::array<int, 19> CL_ORDER = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5,
                                                 11, 4,  12, 3, 13, 2, 14, 1, 15};

// The longest match the format can express (symbol 285 with all 16 extra bits set).
inline constexpr int MAX_MATCH = 3 + 0xFFFF;

// A canonical Huffman lookup table: 2^maxlen entries indexed by the next maxlen stream bits
// (first bit read = bit 0 of the index); an entry is symbol * 16 + code length, or -1.
struct LookupTable {
    std::vector<int> table;
    int maxlen = 0;
    bool operator==(const LookupTable&) const = default;
};

// Builds the lookup table of a list of code lengths (0 = no code). Never fails: an incomplete
// set leaves -1 entries, an over-subscribed one is filled in symbol order, later symbols
// overwriting earlier ones; all lengths zero give the one entry -1 with maxlen 0.
LookupTable build(const std::vector<int>& lengths);

// The fixed literal/length (9 bits) and distance (5 bits) tables, built once per process.
const std::pair<LookupTable, LookupTable>& fixed();

// ---- the decoder's form -------------------------------------------------------------------
// One 32-bit entry per slot. 0 is an empty slot. Bits 0-3: bits the code takes (for a
// SUB entry: the width of its second-level table); bits 4-8: extra bits that follow;
// bits 16-31: literal byte, base length, base distance or second-level offset.
namespace entry {
inline constexpr std::uint32_t LITERAL = 0x8000;
inline constexpr std::uint32_t END_OF_BLOCK = 0x4000;
inline constexpr std::uint32_t BAD_SYMBOL = 0x2000;  // literal/length symbols 286 and 287
inline constexpr std::uint32_t SUB = 0x1000;         // the code is longer than the first level
}  // namespace entry

enum class Alphabet { LiteralLength, Distance };

// The decoder's entry for a symbol whose code has `len` bits.
std::uint32_t fast_entry(int symbol, int len, Alphabet alphabet);

// A two-level table: the first level is indexed by the next `root` bits; a SUB entry points
// to a second-level table indexed by the bits after those. It answers every bit pattern
// exactly as the LookupTable of the same lengths does.
struct FastTable {
    std::vector<std::uint32_t> t;
    int root = 0;
    std::uint32_t mask = 0;
};

// Builds the decoder's table; `max_root` caps the width of the first level.
void build_fast(FastTable& out, const int* lengths, int count, Alphabet alphabet, int max_root);

// The decoder's fixed tables (literal/length, distance), made once from fixed().
const std::pair<FastTable, FastTable>& fixed_fast();

}  // namespace velmora::zip::detail
