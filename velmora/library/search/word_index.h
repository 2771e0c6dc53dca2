#pragma once
// The words of the search copy's texts (cut at white space), each distinct one kept once with
// the rows that hold it, and per row the first characters of its words: what the loose passes
// look up instead of reading every row's text. A word's bytes are those of its first place in
// the copy's search texts (handed in as `texts`, every row's text followed by a NUL).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velmora::library {

class WordIndex {
public:
    // Which words `rows_with` hands to its test: those that begin with `first` (any when 0),
    // lack at most `missing` of the bits of `letters` (`letter_bits`), and have `shortest` to
    // `longest` characters.
    struct Filter {
        char32_t first = 0;
        uint32_t letters = 0;
        int missing = 0;
        size_t shortest = 0, longest = SIZE_MAX;
    };
    // Bit 0-25 for the letters a-z, 26-28 for digits, 29-31 for any other character (shared):
    // a word that lacks k of a text's bits lacks at least k of its characters.
    static uint32_t letter_bits(std::u32string_view text);

    // The table is read whole from now on (`rows` of them): its rows' words are gathered, and
    // listed by word at `end_whole_read`.
    void begin_whole_read(size_t rows);
    void end_whole_read();
    // Takes in the words of row `row`, whose search text is `size` bytes at `at` of `texts`
    // (well-formed UTF-8); false when a word is longer than 65535 bytes or the first characters
    // pass 4 GB (the copy then leaves the table to SQLite).
    bool append(uint32_t row, std::string_view texts, size_t at, size_t size);
    // The rows (not `dead`; sorted) with a word that passes `filter` and for which `test` holds;
    // each distinct word is tested once.
    std::vector<uint32_t> rows_with(const Filter& filter, const std::function<bool(std::u32string_view)>& test,
                                    std::string_view texts, const std::vector<uint8_t>& dead) const;
    // Per row the first character of every word, followed by a NUL; where each row's start.
    const std::string& starts() const { return _starts; }
    const std::vector<uint32_t>& starts_at() const { return _starts_at; }

private:
    std::string _starts;
    std::vector<uint32_t> _starts_at = {0};
    // Every distinct word: where it first occurs in the texts, its bytes and letters (for a
    // quick pass over them all); the words by first character; and the rows that hold each:
    // those of the whole read one after the other, rows added later in a chain through
    // `_occ_row`/`_occ_next`, latest first.
    std::vector<uint32_t> _word_at;
    std::vector<uint16_t> _word_bytes;
    std::vector<uint32_t> _word_bits;
    std::unordered_map<char32_t, std::vector<uint32_t>> _words_starting;  // first character -> words
    std::vector<uint32_t> _word_rows_at = {0};  // per word read whole, where its rows start in `_word_rows`
    std::vector<uint32_t> _word_rows;
    std::vector<uint32_t> _word_head;  // per word, when rows were added later
    std::vector<uint32_t> _occ_row, _occ_next;
    // While the table is read whole: each occurrence's row and word, and each word's last row.
    bool _reading_all = false;
    std::vector<uint32_t> _load_occ_row, _load_occ_word, _load_last_row;
    // Words by their bytes: open addressing, a power of two of slots at most half full. Made
    // when rows are added later, not kept after the whole table was read.
    std::vector<uint32_t> _word_slots;
    // The id of the word `bytes` (at `at` of `texts`), added when new.
    uint32_t word_id(std::string_view texts, std::string_view bytes, uint32_t at);
};

}  // namespace velmora::library
