/*
 * Splits each row's text into words at white space and keeps each distinct word once, as an offset
 * and length into `texts`, so a search tests words instead of rows. During a whole read, `append`
 * collects word and row pairs, which `end_whole_read` packs into one table; rows appended later go
 * into a linked chain per word. `rows_with` reads the table and the chains, so it finds the rows
 * of a whole read only once `end_whole_read` has run. Words are read back through `texts`, so
 * later calls must pass a buffer with the same bytes at the same offsets.
 */
#include "velmora/library/search/word_index.h"

#include "velmora/base/text.h"
#include "velmora/library/fits.h"

#include <algorithm>
#include <array>
#include <bit>

namespace velmora::library {

namespace {

uint64_t hash_bytes(std::string_view s) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : s) h = (h ^ c) * 0x100000001b3ull;
    // The slot is picked by the low bits alone, so the high bits are folded into them.
    return h ^ (h >> 29);
}

// Bytes of the character that starts with `lead` (the text is well-formed).
size_t char_size(unsigned char lead) { return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

// Whether the character at `i` of well-formed `s` is white space; its size in `size`.
bool space_at(std::string_view s, size_t i, size_t& size) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        size = 1;
        return text::ASCII_SPACE[b];
    }
    size = char_size(b);
    const std::u32string c = fit::from_utf8(s.data() + i, size);
    return text::is_space(c[0]);
}

}  // namespace

void WordIndex::begin_whole_read(size_t rows) {
    _reading_all = true;
    _starts_at.reserve(rows + 1);
    _starts.reserve(rows * 32);
    _load_occ_row.reserve(rows * 24);
    _load_occ_word.reserve(rows * 24);
    for (std::vector<uint32_t>* v : {&_word_at, &_load_last_row}) v->reserve(rows * 2);
    _word_bytes.reserve(rows * 2);
    _word_bits.reserve(rows * 2);
}

void WordIndex::end_whole_read() {
    _reading_all = false;
    for (auto& [first, words_of] : _words_starting) words_of.shrink_to_fit();
    // The rows of each word, one after the other (a counting sort of the words' occurrences).
    const size_t words = _word_at.size();
    _word_rows_at.assign(words + 1, 0);
    // Counts go one place up, so that after the running sum word w's rows lie from
    // `_word_rows_at[w]` up to `_word_rows_at[w + 1]`. Two rows for word 0 and one for word 1 give
    // 0, 2, 1, then 0, 2, 3.
    for (uint32_t w : _load_occ_word) ++_word_rows_at[w + 1];
    for (size_t w = 0; w < words; ++w) _word_rows_at[w + 1] += _word_rows_at[w];
    {
        // Write positions advance in a copy, which leaves the start offsets intact.
        std::vector<uint32_t> next(_word_rows_at.begin(), _word_rows_at.end() - 1);
        _word_rows.resize(_load_occ_row.size());
        for (size_t o = 0; o < _load_occ_row.size(); ++o) _word_rows[next[_load_occ_word[o]]++] = _load_occ_row[o];
    }
    // Swapping with an empty vector frees the memory, where clear() would keep the capacity.
    for (std::vector<uint32_t>* v : {&_load_occ_row, &_load_occ_word, &_load_last_row}) std::vector<uint32_t>().swap(*v);
    // Room made for more than the table held is given back.
    for (std::vector<uint32_t>* v : {&_word_at, &_starts_at}) v->shrink_to_fit();
    _word_bits.shrink_to_fit();
    _word_bytes.shrink_to_fit();
    std::vector<uint32_t>().swap(_word_slots);  // made again if rows are added
}

// Returns the id of the word `bytes`, adding it if new; `at` is its offset in `texts`. Ids count
// up from 0 and index the per-word vectors, so these must grow together. Collisions go to the next
// free slot.
uint32_t WordIndex::word_id(std::string_view texts, std::string_view bytes, uint32_t at) {
    auto text_of = [&](uint32_t w) { return texts.substr(_word_at[w], _word_bytes[w]); };
    // Slots for at least twice the words there are (after a whole read, made now).
    auto make_slots = [&](size_t least) {
        // A power of two, so that a mask can replace the remainder.
        size_t n = 1 << 16;
        while (n < least) n *= 2;
        _word_slots.assign(n, UINT32_MAX);
        const size_t m = n - 1;
        for (uint32_t k = 0; k < _word_at.size(); ++k) {
            size_t s = hash_bytes(text_of(k)) & m;
            while (_word_slots[s] != UINT32_MAX) s = (s + 1) & m;
            _word_slots[s] = k;
        }
    };
    if (_word_slots.empty()) make_slots(2 * _word_at.size() + 2);
    const size_t mask = _word_slots.size() - 1;
    size_t slot = hash_bytes(bytes) & mask;
    while (_word_slots[slot] != UINT32_MAX) {
        const uint32_t w = _word_slots[slot];
        if (_word_bytes[w] == bytes.size() && text_of(w) == bytes) return w;
        slot = (slot + 1) & mask;
    }
    const uint32_t w = uint32_t(_word_at.size());
    _word_at.push_back(at);
    _word_bytes.push_back(uint16_t(bytes.size()));
    const std::u32string chars = fit::from_utf8(bytes.data(), bytes.size());
    _word_bits.push_back(letter_bits(chars));
    _words_starting[chars[0]].push_back(w);
    if (_reading_all) _load_last_row.push_back(UINT32_MAX);
    _word_slots[slot] = w;
    // At least half the slots stay free, so every probe ends at an empty one. The 32769th word
    // turns 65536 slots into 131072; the rebuild includes the word just added.
    if (2 * _word_at.size() > _word_slots.size()) make_slots(2 * _word_slots.size());
    return w;
}

bool WordIndex::append(uint32_t row, std::string_view texts, size_t at, size_t bytes) {
    const std::string_view text = texts.substr(at, bytes);
    for (size_t i = 0, size = 0; i < text.size();) {
        if (space_at(text, i, size)) {
            i += size;
            continue;
        }
        const size_t start = i;
        // `size` still holds what `space_at` set for this character. "black morning" adds "bm",
        // and a zero byte closes the row.
        _starts.append(text.data() + i, size);
        while (i < text.size() && !space_at(text, i, size)) i += size;
        // A word of more than 65535 bytes is left to SQLite.
        if (i - start > UINT16_MAX) return false;
        const uint32_t w = word_id(texts, text.substr(start, i - start), uint32_t(at + start));
        if (_reading_all) {
            // A word repeated within a row is recorded once; comparing with the last row suffices
            // because a row's words arrive together.
            if (_load_last_row[w] != row) {
                _load_occ_row.push_back(row);
                _load_occ_word.push_back(w);
                _load_last_row[w] = row;
            }
        } else {
            // Rows added later: a chain per word, latest first.
            if (_word_head.size() <= w) _word_head.resize(w + 1, UINT32_MAX);
            if (_word_head[w] == UINT32_MAX || _occ_row[_word_head[w]] != row) {
                _occ_row.push_back(row);
                _occ_next.push_back(_word_head[w]);
                _word_head[w] = uint32_t(_occ_row.size() - 1);
            }
        }
    }
    _starts.push_back('\0');
    _starts_at.push_back(uint32_t(_starts.size()));
    return _starts.size() <= UINT32_MAX;
}

std::vector<uint32_t> WordIndex::rows_with(const Filter& filter, const std::function<bool(std::u32string_view)>& test,
                                           std::string_view texts, const std::vector<uint8_t>& dead) const {
    std::vector<uint32_t> out;
    std::u32string chars;
    auto take = [&](size_t i) {
        // Bits shared by several characters can hide a missing letter but never invent one, so no
        // fitting word is lost here. For "blk", "back" lacks the l: it is dropped with `missing` 0
        // and kept with 1.
        if (std::popcount(filter.letters & ~_word_bits[i]) > filter.missing) return;
        // A character takes one to four bytes: most words are ruled out by their bytes alone.
        if (_word_bytes[i] < filter.shortest || _word_bytes[i] / 4 > filter.longest) return;
        const std::string_view bytes = texts.substr(_word_at[i], _word_bytes[i]);
        // Characters: the bytes that begin one (well-formed UTF-8).
        size_t size = 0;
        for (const char c : bytes) size += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        if (size < filter.shortest || size > filter.longest) return;
        chars = fit::from_utf8(bytes.data(), bytes.size());
        if (!test(chars)) return;
        // Words first seen after the whole read have no entry in the table, only a chain.
        if (i + 1 < _word_rows_at.size())
            for (uint32_t k = _word_rows_at[i]; k < _word_rows_at[i + 1]; ++k)
                if (!dead[_word_rows[k]]) out.push_back(_word_rows[k]);
        if (i < _word_head.size())
            for (uint32_t o = _word_head[i]; o != UINT32_MAX; o = _occ_next[o])
                if (!dead[_occ_row[o]]) out.push_back(_occ_row[o]);
    };
    if (filter.first) {
        // Only the words that begin with it.
        if (const auto it = _words_starting.find(filter.first); it != _words_starting.end())
            for (uint32_t i : it->second) take(i);
    } else {
        for (size_t i = 0; i < _word_at.size(); ++i) take(i);
    }
    // A row turns up once for each of its words that passes, and chains run backwards. Callers
    // merge these lists with set operations, which need ascending order.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Letters have a bit each, digits share three and all other characters the last three: 0, 3, 6 and
// 9 all set bit 26. Words and filters must both use this mapping, or the comparison in `rows_with`
// would drop fitting words.
uint32_t WordIndex::letter_bits(std::u32string_view text) {
    uint32_t bits = 0;
    for (char32_t c : text) {
        if (c >= 'a' && c <= 'z') bits |= uint32_t(1) << (c - 'a');
        else if (c >= '0' && c <= '9') bits |= uint32_t(1) << (26 + (c - '0') % 3);
        else bits |= uint32_t(1) << (29 + c % 3);
    }
    return bits;
}

}  // namespace velmora::library
