#pragma once
// SQLite's LIKE operator (no ESCAPE clause) over UTF-8 text, for searching a copy of the song
// table in memory with the same answers the database gives: "%" matches any run of characters,
// "_" exactly one character (a code point), and ASCII letters match either case.

#include "velmora/library/search/sketch.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::library {

// True when `text` is text that LIKE reads the same way byte by byte: well-formed UTF-8
// without NUL, without the code points U+FFFE and U+FFFF (which SQLite reads as U+FFFD), and
// without ASCII capitals. The song search text is always such text.
bool like_plain_text(std::string_view text);

class LikePattern {
public:
    // `pattern`: UTF-8 (as bound to the statement).
    explicit LikePattern(std::string_view pattern);

    // Whether `text LIKE pattern` holds; `text` must pass like_plain_text.
    bool matches(std::string_view text) const;
    // The literal runs every matching text contains (the pattern cut at its wildcards).
    std::vector<std::string_view> literals() const;
    // The sketch of those literals: within the sketch of every text the pattern matches.
    const Sketch& sketch() const { return _sketch; }

private:
    // A run of pattern characters between two "%": literal bytes and "_" wildcards.
    struct Piece {
        std::string literal;  // ASCII capitals lowered
        size_t any = 0;       // when `literal` is empty: how many "_" in a row
    };
    struct Segment {
        std::vector<Piece> pieces;
    };

    // End of the match of `seg` starting exactly at `at`, or npos.
    static size_t match_at(const Segment& seg, std::string_view text, size_t at);
    // End of the earliest match of `seg` starting at or after `from`, or npos.
    static size_t find(const Segment& seg, std::string_view text, size_t from);
    // Whether `seg` matches the text's last characters, starting at or after `from`.
    static bool match_tail(const Segment& seg, std::string_view text, size_t from);

    std::vector<Segment> _segments;
    // A pattern of single bytes between "%"s ("%b%l%k%", the shorthand prefilter's form): its
    // bytes, which a text matches when it holds them in order.
    std::string _in_order;
    Sketch _sketch;
    bool _anchored_start = true;  // no "%" before the first segment
    bool _anchored_end = true;    // no "%" after the last segment
};

}  // namespace velmora::library
