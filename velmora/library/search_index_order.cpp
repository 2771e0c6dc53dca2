// Ordering rows of the search copy as SQLite's NOCASE collation would, and handing them out as
// song rows.
#include "velmora/library/search_index.h"

#include <algorithm>
#include <bit>
#include <numeric>

namespace velmora::library {

namespace {

// Room between neighbouring sort ranks.
constexpr uint32_t RANK_STEP = 1024;

unsigned char lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

// SQLite's NOCASE collation on text without NUL: bytes compared with ASCII capitals lowered,
// then the shorter first.
int nocase_compare(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = lower(static_cast<unsigned char>(a[i]));
        const unsigned char y = lower(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// The first 8 bytes with capitals lowered, as one number that sorts like them.
uint64_t nocase_prefix(std::string_view s) {
    uint64_t key = 0;
    for (size_t i = 0; i < 8; ++i) key = key << 8 | (i < s.size() ? lower(static_cast<unsigned char>(s[i])) : 0);
    return key;
}

// Gives equal ranks to neighbours of `rows` (already sorted) that `same` calls equal; the
// first rank is `first`.
template <class Same>
void assign_ranks(const std::vector<uint32_t>& rows, std::vector<uint32_t>& rank, uint32_t first, uint32_t step,
                  Same same) {
    uint32_t r = first;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i > 0 && !same(rows[i - 1], rows[i])) r += step;
        rank[rows[i]] = r;
    }
}

}  // namespace

const std::vector<uint32_t>& SearchIndex::ranks(LibraryColumn column) {
    std::vector<uint32_t>& rank = _ranks[index_of(column)];
    if (!rank.empty() || _id.empty()) return rank;
    rank.assign(_id.size(), 0);
    // Ranks leave room between them, for rows that come later with values in between.
    const uint32_t step = uint32_t(std::clamp<uint64_t>(UINT32_MAX / (_id.size() + 2), 1, RANK_STEP));
    std::vector<uint32_t>& reps = _rank_rows[index_of(column)];
    reps.clear();
    auto keep_reps = [&](const auto& sorted_rows) {
        for (uint32_t row : sorted_rows)
            if (reps.empty() || rank[reps.back()] != rank[row]) reps.push_back(row);
    };
    std::vector<uint32_t> rows;
    rows.reserve(_id.size());
    if (column == LibraryColumn::DURATION) {
        // Duration: no value first (rank 0), then by number.
        for (uint32_t r = 0; r < _id.size(); ++r)
            if (!_duration_null[r]) rows.push_back(r);
        std::sort(rows.begin(), rows.end(), [&](uint32_t a, uint32_t b) { return _duration[a] < _duration[b]; });
        assign_ranks(rows, rank, step, step, [&](uint32_t a, uint32_t b) { return _duration[a] == _duration[b]; });
        keep_reps(rows);
        return rank;
    }
    const Texts& t = text_column(column);
    // Sorted by the first 16 bytes first (two numbers each); only rows that share them are
    // compared further, from their seventeenth byte on.
    struct Keyed {
        uint64_t head, next;
        uint32_t row;
        bool operator<(const Keyed& o) const { return head != o.head ? head < o.head : next < o.next; }
        bool same_start(const Keyed& o) const { return head == o.head && next == o.next; }
    };
    std::vector<Keyed> keyed;
    keyed.reserve(_id.size());
    for (uint32_t r = 0; r < _id.size(); ++r) {
        if (t.is_null(r)) continue;
        const std::string_view v = t.get(r);
        keyed.push_back({nocase_prefix(v), nocase_prefix(v.size() > 8 ? v.substr(8) : std::string_view()), r});
    }
    std::sort(keyed.begin(), keyed.end());
    auto rest = [&](uint32_t r) {
        const std::string_view v = t.get(r);
        return v.size() > 16 ? v.substr(16) : std::string_view();
    };
    for (size_t i = 0; i < keyed.size();) {
        size_t j = i + 1;
        while (j < keyed.size() && keyed[j].same_start(keyed[i])) ++j;
        if (j - i > 1)
            std::sort(keyed.begin() + qsizetype(i), keyed.begin() + qsizetype(j), [&](const Keyed& a, const Keyed& b) {
                return nocase_compare(rest(a.row), rest(b.row)) < 0;
            });
        i = j;
    }
    uint32_t r = 0;
    for (size_t i = 0; i < keyed.size(); ++i) {
        if (i == 0 || !keyed[i].same_start(keyed[i - 1]) || nocase_compare(rest(keyed[i].row), rest(keyed[i - 1].row)) != 0)
            r += step;
        rank[keyed[i].row] = r;
        if (reps.empty() || rank[reps.back()] != r) reps.push_back(keyed[i].row);
    }
    return rank;
}

bool SearchIndex::place(LibraryColumn column, uint32_t row) {
    std::vector<uint32_t>& rank = _ranks[index_of(column)];
    const bool none = column == LibraryColumn::DURATION ? _duration_null[row] : text_column(column).is_null(row);
    if (none) {
        rank[row] = 0;
        return true;
    }
    std::vector<uint32_t>& reps = _rank_rows[index_of(column)];
    const auto it = std::lower_bound(reps.begin(), reps.end(), row,
                                     [&](uint32_t rep, uint32_t r) { return compare(column, rep, r) < 0; });
    if (it != reps.end() && compare(column, *it, row) == 0) {
        rank[row] = rank[*it];
        return true;
    }
    const uint64_t low = it == reps.begin() ? 0 : rank[*(it - 1)];
    const uint64_t high = it == reps.end() ? low + 2 * RANK_STEP : rank[*it];
    if (high - low < 2 || high > UINT32_MAX) return false;  // no room left: made again when asked for
    rank[row] = uint32_t(low + (high - low) / 2);
    reps.insert(it, row);
    return true;
}

const SearchIndex::Texts& SearchIndex::text_column(LibraryColumn column) const {
    switch (column) {
        case LibraryColumn::ARTIST: return _texts[ARTIST];
        case LibraryColumn::TITLE: return _texts[TITLE];
        case LibraryColumn::DISCID: return _texts[DISCID];
        case LibraryColumn::CATEGORY: return _texts[CATEGORY];
        case LibraryColumn::DURATION: break;  // a number: the callers read _duration
        case LibraryColumn::EXT: return _texts[EXT];
        case LibraryColumn::Count: break;
    }
    return _texts[EXT];
}

int SearchIndex::compare(LibraryColumn column, uint32_t a, uint32_t b) const {
    if (column == LibraryColumn::DURATION) {
        if (_duration_null[a] || _duration_null[b]) return int(_duration_null[b]) - int(_duration_null[a]);
        return _duration[a] < _duration[b] ? -1 : _duration[a] > _duration[b] ? 1 : 0;
    }
    const Texts& t = text_column(column);
    if (t.is_null(a) || t.is_null(b)) return int(t.is_null(b)) - int(t.is_null(a));
    return nocase_compare(t.get(a), t.get(b));
}

void SearchIndex::sort(std::vector<uint32_t>& rows, SongOrder order, qint64 count, size_t few) {
    const bool desc = order.desc;
    auto sort_by = [&](auto before) {
        if (count < 0 || count >= qint64(rows.size())) {
            std::sort(rows.begin(), rows.end(), before);
        } else if (count > 0) {
            std::partial_sort(rows.begin(), rows.begin() + count, rows.end(), before);
        }
    };
    // Ranks are used once they exist for these columns, or made when many rows are sorted.
    const auto have = [&](LibraryColumn column) { return !_ranks[index_of(column)].empty(); };
    const bool ranked = have(order.column) && have(LibraryColumn::ARTIST) && have(LibraryColumn::TITLE);
    if (!ranked && rows.size() <= few) {
        sort_by([&](uint32_t a, uint32_t b) {
            if (const int c = compare(order.column, a, b)) return desc ? c > 0 : c < 0;
            if (const int c = compare(LibraryColumn::ARTIST, a, b)) return c < 0;
            if (const int c = compare(LibraryColumn::TITLE, a, b)) return c < 0;
            return _id[a] < _id[b];
        });
        return;
    }
    const std::vector<uint32_t>& key = ranks(order.column);
    const std::vector<uint32_t>& artist = ranks(LibraryColumn::ARTIST);
    const std::vector<uint32_t>& title = ranks(LibraryColumn::TITLE);
    sort_by([&](uint32_t a, uint32_t b) {
        if (key[a] != key[b]) return desc ? key[a] > key[b] : key[a] < key[b];
        if (artist[a] != artist[b]) return artist[a] < artist[b];
        if (title[a] != title[b]) return title[a] < title[b];
        return _id[a] < _id[b];
    });
}

bool SearchIndex::before(SongOrder order, uint32_t a, uint32_t b) const {
    const std::vector<uint32_t>& key = _ranks[index_of(order.column)];
    const std::vector<uint32_t>& artist = _ranks[index_of(LibraryColumn::ARTIST)];
    const std::vector<uint32_t>& title = _ranks[index_of(LibraryColumn::TITLE)];
    if (key[a] != key[b]) return order.desc ? key[a] > key[b] : key[a] < key[b];
    if (artist[a] != artist[b]) return artist[a] < artist[b];
    if (title[a] != title[b]) return title[a] < title[b];
    return _id[a] < _id[b];
}

const std::vector<uint32_t>& SearchIndex::in_order(SongOrder order) {
    std::vector<uint32_t>& rows = _in_order[index_of(order.column)][order.desc ? 1 : 0];
    if (rows.size() == _id.size()) return rows;
    ranks(order.column);
    ranks(LibraryColumn::ARTIST);
    ranks(LibraryColumn::TITLE);
    const auto in_turn = [&](uint32_t a, uint32_t b) { return before(order, a, b); };
    if (rows.empty()) {
        rows.resize(_id.size());
        std::iota(rows.begin(), rows.end(), 0u);
        std::sort(rows.begin(), rows.end(), in_turn);
        return rows;
    }
    // Rows added since: sorted alone and merged in.
    const size_t had = rows.size();
    for (size_t r = had; r < _id.size(); ++r) rows.push_back(uint32_t(r));
    std::sort(rows.begin() + qsizetype(had), rows.end(), in_turn);
    std::inplace_merge(rows.begin(), rows.begin() + qsizetype(had), rows.end(), in_turn);
    return rows;
}

const std::vector<uint32_t>& SearchIndex::positions(SongOrder order) {
    const std::vector<uint32_t>& rows = in_order(order);
    std::vector<uint32_t>& at = _positions[index_of(order.column)][order.desc ? 1 : 0];
    if (at.size() != rows.size()) {
        at.resize(rows.size());
        for (uint32_t i = 0; i < rows.size(); ++i) at[rows[i]] = i;
    }
    return at;
}

namespace {

// Whether `text` meets every group of `where` by the patterns alone (no sketches).
bool text_meets(const LikeGroups& where, std::string_view text) {
    return std::all_of(where.begin(), where.end(), [&](const std::vector<LikePattern>& group) {
        return std::any_of(group.begin(), group.end(), [&](const LikePattern& p) { return p.matches(text); });
    });
}

}  // namespace

bool SearchIndex::sketches_meet(const LikeGroups& where, uint32_t row) const {
    const Sketch& sketch = _sketch[row];
    for (const auto& group : where) {
        bool any = false;
        for (const LikePattern& p : group) any = any || p.sketch().within(sketch);
        if (!any) return false;
    }
    return true;
}

void SearchIndex::keep_among_first_meeting(std::vector<uint32_t>& keep, const LikeGroups& where, SongOrder order,
                                           size_t count) {
    if (keep.empty()) return;
    const std::vector<uint32_t>& at = positions(order);
    std::sort(keep.begin(), keep.end(), [&](uint32_t a, uint32_t b) { return at[a] < at[b]; });
    const uint32_t last = at[keep.back()];
    if (last < count) return;  // fewer rows than that come before any of them
    // A row of `keep` is kept when fewer than `count` rows that meet `where` come before it in
    // the order. When they are common, the `count`th of them comes early: the rows are then
    // walked in the order up to it. A walk reads the rows far apart, a few times slower a row
    // than the pass below: it goes on while the rows it has still to walk, told by how many of
    // those walked so far met `where`, cost less than the pass over the rest.
    const std::vector<uint32_t>& rows = in_order(order);
    constexpr double WALK_COST = 3;
    constexpr uint32_t TOLD_EVERY = 256;
    auto worth_walking = [&](size_t met, uint32_t walked) {
        if (met == 0) return false;
        const double reach = double(count) * walked / double(met);
        return (reach - walked) * WALK_COST < double(last) - walked;
    };
    std::vector<uint32_t> kept;
    size_t k = 0, before = 0;
    uint32_t walked = 0;
    {
        // What the rows ahead read is asked for ahead: where their texts lie, then their sketches
        // and the texts.
        constexpr uint32_t NEAR = 16, FAR = 2 * NEAR;
        const uint32_t stop = last + 1;
        for (; walked < stop; ++walked) {
            if (walked % TOLD_EVERY == 0 && walked > 0 && !worth_walking(before, walked)) break;
            if (walked + FAR < stop) __builtin_prefetch(&_search_at[rows[walked + FAR]]);
            if (walked + NEAR < stop) {
                const uint32_t ahead = rows[walked + NEAR];
                __builtin_prefetch(&_sketch[ahead]);
                __builtin_prefetch(_search.data() + _search_at[ahead]);
            }
            for (; k < keep.size() && at[keep[k]] == walked; ++k) kept.push_back(keep[k]);
            const uint32_t r = rows[walked];
            if (_search_null[r] || !sketches_meet(where, r) || !text_meets(where, search(r))) continue;
            if (++before >= count) {  // every row of `keep` after it is cut
                keep = std::move(kept);
                return;
            }
        }
        if (k == keep.size()) {
            keep = std::move(kept);
            return;
        }
    }
    // Else the rest in one pass over the copy as it lies in memory, the rows before `walked`
    // and after the last of `keep` left out: the sketches first, for every row in one tight
    // loop (most rows fail them), each row that passes kept with its place and where its text
    // lies; then the texts of those, asked for ahead of their test (they lie far apart).
    struct Maybe {
        uint32_t place, from, size;
    };
    std::vector<Maybe> maybe;
    for (uint32_t r = 0; r < _id.size(); ++r) {
        if (at[r] > last || at[r] < walked || _search_null[r]) continue;  // gone rows have no value either
        if (sketches_meet(where, r)) maybe.push_back({at[r], _search_at[r], _search_at[r + 1] - _search_at[r] - 1});
    }
    std::vector<uint64_t> met((size_t(last) + 64) / 64, 0);
    constexpr size_t AHEAD = 16;
    for (size_t i = 0; i < maybe.size(); ++i) {
        if (i + AHEAD < maybe.size()) {
            const char* next = _search.data() + maybe[i + AHEAD].from;
            __builtin_prefetch(next);
            __builtin_prefetch(next + 64);
        }
        if (text_meets(where, std::string_view(_search.data() + maybe[i].from, maybe[i].size)))
            met[maybe[i].place / 64] |= uint64_t(1) << (maybe[i].place % 64);
    }
    size_t word = 0;
    for (; k < keep.size(); ++k) {
        const uint32_t p = at[keep[k]];
        for (; word < p / 64; ++word) before += size_t(std::popcount(met[word]));
        const size_t here = before + size_t(std::popcount(met[word] & ((uint64_t(1) << (p % 64)) - 1)));
        if (here >= count) break;
        kept.push_back(keep[k]);
    }
    keep = std::move(kept);
}

void SearchIndex::keep_among_first(std::vector<uint32_t>& keep, std::vector<uint32_t> rows, SongOrder order,
                                   size_t count) {
    if (rows.size() <= count) return;
    const bool desc = order.desc;
    const std::vector<uint32_t>& key = ranks(order.column);
    const std::vector<uint32_t>& artist = ranks(LibraryColumn::ARTIST);
    const std::vector<uint32_t>& title = ranks(LibraryColumn::TITLE);
    auto before = [&](uint32_t a, uint32_t b) {
        if (key[a] != key[b]) return desc ? key[a] > key[b] : key[a] < key[b];
        if (artist[a] != artist[b]) return artist[a] < artist[b];
        if (title[a] != title[b]) return title[a] < title[b];
        return _id[a] < _id[b];
    };
    // The row just past the first `count`: those before it are the first (no two rows tie).
    std::nth_element(rows.begin(), rows.begin() + qsizetype(count), rows.end(), before);
    const uint32_t past = rows[count];
    std::erase_if(keep, [&](uint32_t r) { return !before(r, past); });
}

QList<SongRow> SearchIndex::song_rows(const std::vector<uint32_t>& rows, qint64 count) const {
    const size_t n = count < 0 ? rows.size() : std::min(rows.size(), size_t(count));
    // As db::text reads a column: no value is a null text, an empty value an empty one.
    auto text = [&](TextColumn c, uint32_t row) {
        const Texts& t = _texts[c];
        if (t.is_null(row)) return QString();
        const std::string_view bytes = t.get(row);
        QString s = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
        if (s.isNull()) s = QLatin1String("");
        return s;
    };
    QList<SongRow> out;
    out.reserve(qsizetype(n));
    for (size_t i = 0; i < n; ++i) {
        const uint32_t r = rows[i];
        SongRow& song = out.emplace_back();
        song.id = _id[r];
        song.artist = text(ARTIST, r);
        song.title = text(TITLE, r);
        song.discid = text(DISCID, r);
        song.category = text(CATEGORY, r);
        if (!_duration_null[r]) song.duration = _duration[r];
        song.ext = text(EXT, r);
    }
    return out;
}

std::array<std::u32string_view, 2> SearchIndex::initials(uint32_t row) const {
    const std::u32string_view all(_initials_text);
    auto text = [&](uint32_t id) { return all.substr(_initials_at[id], _initials_at[id + 1] - _initials_at[id]); };
    return {text(_row_initials[row][0]), text(_row_initials[row][1])};
}

}  // namespace velmora::library
