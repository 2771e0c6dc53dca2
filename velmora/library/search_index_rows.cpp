// How a song's row goes into the search copy: its words (kept once each in the word table), its
// initials and its letters.
#include "velmora/library/search_index.h"

#include "velmora/library/fits.h"

#include "velmora/base/text.h"

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

namespace velmora::library {

namespace {

uint64_t hash_bytes(std::string_view s) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : s) h = (h ^ c) * 0x100000001b3ull;
    return h ^ (h >> 29);
}

}  // namespace

uint32_t SearchIndex::word_id(std::string_view bytes, uint32_t at) {
    auto text_of = [&](uint32_t w) { return std::string_view(_search).substr(_word_at[w], _word_bytes[w]); };
    // Slots for at least twice the words there are (after a whole read, made now).
    auto make_slots = [&](size_t least) {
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
    if (2 * _word_at.size() > _word_slots.size()) make_slots(2 * _word_slots.size());
    return w;
}

namespace {

uint64_t hash_chars(std::u32string_view s) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (char32_t c : s) h = (h ^ c) * 0x100000001b3ull;
    return h ^ (h >> 29);
}

}  // namespace

size_t SearchIndex::initials_slot(std::u32string_view w) const {
    const size_t mask = _initials_slots.size() - 1;
    size_t slot = hash_chars(w) & mask;
    for (uint32_t id; (id = _initials_slots[slot]) != UINT32_MAX; slot = (slot + 1) & mask)
        if (std::u32string_view(_initials_text).substr(_initials_at[id], _initials_at[id + 1] - _initials_at[id]) == w)
            break;
    return slot;
}

uint32_t SearchIndex::initials_id(std::u32string_view w) {
    if (const uint32_t id = _initials_slots[initials_slot(w)]; id != UINT32_MAX) return id;
    const uint32_t id = uint32_t(_initials_at.size() - 1);
    _initials_text += w;
    _initials_at.push_back(uint32_t(_initials_text.size()));
    if (2 * _initials_at.size() > _initials_slots.size()) {
        // Twice the slots, every id placed again.
        _initials_slots.assign(2 * _initials_slots.size(), UINT32_MAX);
        for (uint32_t k = 1; k <= id; ++k)
            _initials_slots[initials_slot(std::u32string_view(_initials_text).substr(
                _initials_at[k], _initials_at[k + 1] - _initials_at[k]))] = k;
    } else {
        _initials_slots[initials_slot(w)] = id;
    }
    return id;
}

void SearchIndex::list_initials() {
    // A counting sort of the rows by their ids; a row whose artist and title have the same
    // initials listed once.
    const size_t ids = _initials_at.size() - 1;
    _initials_rows_at.assign(ids + 1, 0);
    for (const auto& [artist, title] : _row_initials) {
        if (artist) ++_initials_rows_at[artist];
        if (title && title != artist) ++_initials_rows_at[title];
    }
    uint32_t total = 0;
    for (size_t id = 0; id <= ids; ++id) {
        const uint32_t n = _initials_rows_at[id];
        _initials_rows_at[id] = total;
        total += n;
    }
    _initials_rows.resize(total);
    std::vector<uint32_t> next(_initials_rows_at.begin(), _initials_rows_at.end() - 1);
    for (uint32_t r = 0; r < _row_initials.size(); ++r) {
        const auto [artist, title] = _row_initials[r];
        if (artist) _initials_rows[next[artist]++] = r;
        if (title && title != artist) _initials_rows[next[title]++] = r;
    }
    _initials_listed = uint32_t(_row_initials.size());
}

namespace {

// The initials of an ASCII name as `_initials` makes them, without making texts: the first
// character of each folded word ("&" and "+" are the word "and", quote marks join, any other
// character but a letter or digit parts words); none under two words.
std::u32string ascii_initials(std::string_view name) {
    std::u32string out;
    bool in_word = false;
    for (char ch : name) {
        char c = (ch >= 'A' && ch <= 'Z') ? char(ch - 'A' + 'a') : ch;
        if (c == '&' || c == '+') {
            out.push_back(U'a');
            in_word = false;
        } else if (c == '\'' || c == '`' || c == '"') {
            continue;
        } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            if (!in_word) out.push_back(char32_t(c));
            in_word = true;
        } else {
            in_word = false;
        }
    }
    if (out.size() < 2) out.clear();
    return out;
}

bool is_ascii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// Bytes of the character that starts with `lead` (the text is well-formed).
size_t char_size(unsigned char lead) { return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

const std::array<bool, 128> ASCII_SPACE = [] {
    std::array<bool, 128> table{};
    for (char32_t c = 0; c < 128; ++c) table[c] = text::is_space(c);
    return table;
}();

// Whether the character at `i` of well-formed `s` is white space; its size in `size`.
bool space_at(std::string_view s, size_t i, size_t& size) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        size = 1;
        return ASCII_SPACE[b];
    }
    size = char_size(b);
    const std::u32string c = fit::from_utf8(s.data() + i, size);
    return text::is_space(c[0]);
}

}  // namespace

bool SearchIndex::append(sqlite3_stmt* s) {
    const uint32_t row = uint32_t(_id.size());
    _id.push_back(sqlite3_column_int64(s, 0));
    if (!_reading_all) _row_of[_id.back()] = row;
    _dead.push_back(0);
    for (int c = ARTIST; c < TEXT_COLUMNS; ++c) {
        Texts& t = _texts[size_t(c)];
        // ORDER BY puts numbers before text and blobs after it; values the copy does not
        // mirror.
        const int type = sqlite3_column_type(s, 1 + c);
        if (type != SQLITE_TEXT && type != SQLITE_NULL) return false;
        const char* p = reinterpret_cast<const char*>(sqlite3_column_text(s, 1 + c));
        if (p) {
            const size_t n = size_t(sqlite3_column_bytes(s, 1 + c));
            // NOCASE stops at a NUL byte; such text is left to SQLite.
            if (std::memchr(p, 0, n)) return false;
            t.bytes.append(p, n);
        }
        // Past 2 GB of a column's text the table is left to SQLite.
        if (t.bytes.size() >= Texts::NONE) return false;
        t.at.push_back(uint32_t(t.bytes.size()) | (p ? 0 : Texts::NONE));
    }
    // LIKE matches no blob and reads a number as text.
    const int search_type = sqlite3_column_type(s, 7);
    if (search_type != SQLITE_TEXT && search_type != SQLITE_NULL) return false;
    const char* search = reinterpret_cast<const char*>(sqlite3_column_text(s, 7));
    std::string_view text;
    if (search) {
        text = std::string_view(search, size_t(sqlite3_column_bytes(s, 7)));
        if (!like_plain_text(text)) return false;
        _search.append(text);
        _search_null.push_back(0);
        _sketch.push_back(Sketch::of(text));
    } else {
        _search_null.push_back(1);
        _sketch.emplace_back();
    }
    _search.push_back('\0');
    _search_at.push_back(uint32_t(_search.size()));
    // Durations sort as numbers; text or a blob would sort after every number, and a whole
    // number past 2^53 would not survive the double.
    const int duration_type = sqlite3_column_type(s, 8);
    if (duration_type == SQLITE_TEXT || duration_type == SQLITE_BLOB) return false;
    if (duration_type == SQLITE_INTEGER) {
        const int64_t v = sqlite3_column_int64(s, 8);
        if (v > (int64_t(1) << 53) || v < -(int64_t(1) << 53)) return false;
    }
    const bool no_duration = duration_type == SQLITE_NULL;
    _duration.push_back(no_duration ? 0.0 : sqlite3_column_double(s, 8));
    _duration_null.push_back(no_duration);

    // The initials of the artist and the title, as the row reads from the database.
    std::array<uint32_t, 2>& initials = _row_initials.emplace_back();
    for (int k = 0; k < 2; ++k) {
        const Texts& t = _texts[k == 0 ? ARTIST : TITLE];
        const std::string_view bytes = t.get(row);
        std::u32string made;
        if (t.is_null(row)) made = _initials(QString()).toStdU32String();
        else if (is_ascii(bytes)) made = ascii_initials(bytes);
        else made = _initials(QString::fromUtf8(bytes.data(), qsizetype(bytes.size()))).toStdU32String();
        // Names of more than 255 words are left to SQLite.
        if (made.size() > UINT8_MAX) return false;
        initials[size_t(k)] = made.empty() ? 0 : initials_id(made);
    }
    // The words of the search text, and their first characters.
    for (size_t i = 0, size = 0; i < text.size();) {
        if (space_at(text, i, size)) {
            i += size;
            continue;
        }
        const size_t start = i;
        _starts.append(text.data() + i, size);
        while (i < text.size() && !space_at(text, i, size)) i += size;
        // A word of more than 65535 bytes is left to SQLite.
        if (i - start > UINT16_MAX) return false;
        const uint32_t w = word_id(text.substr(start, i - start), uint32_t(_search_at[row] + start));
        if (_reading_all) {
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

    // Offsets are 32-bit: a table past 4 GB of text is left to SQLite.
    if (_search.size() > UINT32_MAX || _initials_text.size() >= UINT32_MAX || _starts.size() > UINT32_MAX) return false;
    for (const Texts& t : _texts)
        if (t.bytes.size() > UINT32_MAX) return false;
    return true;
}

uint32_t SearchIndex::letter_bits(std::u32string_view text) {
    uint32_t bits = 0;
    for (char32_t c : text) {
        if (c >= 'a' && c <= 'z') bits |= uint32_t(1) << (c - 'a');
        else if (c >= '0' && c <= '9') bits |= uint32_t(1) << (26 + (c - '0') % 3);
        else bits |= uint32_t(1) << (29 + c % 3);
    }
    return bits;
}

}  // namespace velmora::library
