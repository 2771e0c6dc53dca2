#pragma once
// The loose pass's test of one song: whether every typed word fits the song's search text as a
// piece of a word, initials, a shorthand or (when asked) with a typo.

#include <QStringList>

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::library {

// The test of one candidate song against every token: `_word_fits` of each, with the cheap
// ways to an answer taken first.
class ShorthandFit {
public:
    // `well_formed`: every search text handed in is well-formed UTF-8, so that a token found
    // among its bytes is found among its characters and the other way round.
    ShorthandFit(const QStringList& tokens, bool typos, bool well_formed);
    // The artist's and the title's initials of the candidate, asked for at most once.
    using Initials = std::function<std::array<std::u32string_view, 2>()>;
    // `search`: the song's search text as stored (UTF-8; empty when it has none).
    bool operator()(std::string_view search, const Initials& initials);

private:
    struct Token {
        std::u32string chars;
        std::string bytes;
        size_t first_bytes;  // bytes of the first character
    };
    // False only when no word of `search` can be a shorthand of `t` or begin a run of initials
    // spelling it (the word tests other than the piece and the initials, without typos).
    static bool may_abbreviate(const Token& t, std::string_view search);

    std::vector<Token> _tokens;
    bool _typos;
    bool _well_formed;
    // Kept from one candidate to the next.
    std::vector<size_t> _open;  // tokens not found as a piece of the search text
    std::u32string _text;
    std::vector<std::u32string_view> _words;
};

}  // namespace velmora::library
