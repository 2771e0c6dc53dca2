#include "velmora/library/search/initials_index.h"

#include "velmora/library/fits.h"

#include <QString>

namespace velmora::library {

namespace {

uint64_t hash_chars(std::u32string_view s) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (char32_t c : s) h = (h ^ c) * 0x100000001b3ull;
    return h ^ (h >> 29);
}

bool is_ascii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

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

}  // namespace

void InitialsIndex::reserve(size_t rows) { _of_row.reserve(rows); }

bool InitialsIndex::append(std::optional<std::string_view> artist, std::optional<std::string_view> title) {
    std::array<uint32_t, 2>& ids = _of_row.emplace_back();
    for (int k = 0; k < 2; ++k) {
        const std::optional<std::string_view>& name = k == 0 ? artist : title;
        std::u32string made;
        if (!name) made = _initials(QString()).toStdU32String();
        else if (is_ascii(*name)) made = ascii_initials(*name);
        else made = _initials(QString::fromUtf8(name->data(), qsizetype(name->size()))).toStdU32String();
        if (made.size() > UINT8_MAX) return false;
        ids[size_t(k)] = made.empty() ? 0 : id(made);
    }
    return _text.size() < UINT32_MAX;
}

std::u32string_view InitialsIndex::text(uint32_t id) const {
    return std::u32string_view(_text).substr(_at[id], _at[id + 1] - _at[id]);
}

size_t InitialsIndex::slot(std::u32string_view w) const {
    const size_t mask = _slots.size() - 1;
    size_t s = hash_chars(w) & mask;
    for (uint32_t id; (id = _slots[s]) != UINT32_MAX; s = (s + 1) & mask)
        if (text(id) == w) break;
    return s;
}

uint32_t InitialsIndex::id(std::u32string_view w) {
    if (const uint32_t known = _slots[slot(w)]; known != UINT32_MAX) return known;
    const uint32_t made = uint32_t(_at.size() - 1);
    _text += w;
    _at.push_back(uint32_t(_text.size()));
    if (2 * _at.size() > _slots.size()) {
        // Twice the slots, every id placed again.
        _slots.assign(2 * _slots.size(), UINT32_MAX);
        for (uint32_t k = 1; k <= made; ++k) _slots[slot(text(k))] = k;
    } else {
        _slots[slot(w)] = made;
    }
    return made;
}

void InitialsIndex::list() {
    // A counting sort of the rows by their ids; a row whose artist and title have the same
    // initials is listed once.
    const size_t ids = _at.size() - 1;
    _rows_at.assign(ids + 1, 0);
    for (const auto& [artist, title] : _of_row) {
        if (artist) ++_rows_at[artist];
        if (title && title != artist) ++_rows_at[title];
    }
    uint32_t total = 0;
    for (size_t id = 0; id <= ids; ++id) {
        const uint32_t n = _rows_at[id];
        _rows_at[id] = total;
        total += n;
    }
    _rows.resize(total);
    std::vector<uint32_t> next(_rows_at.begin(), _rows_at.end() - 1);
    for (uint32_t r = 0; r < _of_row.size(); ++r) {
        const auto [artist, title] = _of_row[r];
        if (artist) _rows[next[artist]++] = r;
        if (title && title != artist) _rows[next[title]++] = r;
    }
    _listed = uint32_t(_of_row.size());
    // Room made for more than the table held is given back.
    _text.shrink_to_fit();
    _at.shrink_to_fit();
}

std::array<std::u32string_view, 2> InitialsIndex::of(uint32_t row) const {
    return {text(_of_row[row][0]), text(_of_row[row][1])};
}

std::vector<uint32_t> InitialsIndex::rows_with(std::u32string_view w) const {
    std::vector<uint32_t> out;
    if (w.empty()) return out;
    const uint32_t wanted = _slots[slot(w)];
    if (wanted == UINT32_MAX) return out;  // no row has them
    if (size_t(wanted) + 1 < _rows_at.size()) out.assign(_rows.begin() + _rows_at[wanted], _rows.begin() + _rows_at[wanted + 1]);
    for (uint32_t r = _listed; r < _of_row.size(); ++r)
        if (_of_row[r][0] == wanted || _of_row[r][1] == wanted) out.push_back(r);
    return out;
}

}  // namespace velmora::library
