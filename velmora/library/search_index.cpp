#include "velmora/library/search_index.h"

#include "velmora/library/fits.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <numeric>
#include <unordered_map>

namespace velmora::library {

namespace {

constexpr uint32_t UNMADE = UINT32_MAX;

// One copy per open connection, dropped by SQLite when the connection closes (through the
// destructor of a do-nothing function registered on it).
std::mutex registry_lock;
std::unordered_map<sqlite3*, std::unique_ptr<SearchIndex>>& registry() {
    static std::unordered_map<sqlite3*, std::unique_ptr<SearchIndex>> map;
    return map;
}

void forget(void* handle) {
    std::unique_ptr<SearchIndex> gone;
    const std::lock_guard lock(registry_lock);
    auto it = registry().find(static_cast<sqlite3*>(handle));
    if (it == registry().end()) return;
    gone = std::move(it->second);
    registry().erase(it);
}

void nothing(sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_null(ctx); }

int64_t single_int(SQLite::Database& con, const char* sql) {
    SQLite::Statement st(con, sql);
    return st.executeStep() ? st.getColumn(0).getInt64() : 0;
}

SearchIndex::Version current_version(SQLite::Database& con) {
    SearchIndex::Version v;
    v.data = single_int(con, "PRAGMA data_version");
    v.schema = single_int(con, "PRAGMA schema_version");
    v.temp_schema = single_int(con, "PRAGMA temp.schema_version");
    v.changes = sqlite3_total_changes64(con.getHandle());
    return v;
}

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
void assign_ranks(const std::vector<uint32_t>& rows, std::vector<uint32_t>& rank, uint32_t first, Same same) {
    uint32_t r = first;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i > 0 && !same(rows[i - 1], rows[i])) ++r;
        rank[rows[i]] = r;
    }
}

}  // namespace

SearchIndex* SearchIndex::of(SQLite::Database& con) {
    sqlite3* h = con.getHandle();
    SearchIndex* index = nullptr;
    bool fresh = false;
    {
        const std::lock_guard lock(registry_lock);
        auto& slot = registry()[h];
        if (!slot) {
            slot = std::make_unique<SearchIndex>();
            fresh = true;
        }
        index = slot.get();
    }
    if (fresh && sqlite3_create_function_v2(h, "velmora_search_index", 0, SQLITE_UTF8 | SQLITE_DIRECTONLY, h, nothing,
                                            nullptr, nullptr, forget) != SQLITE_OK) {
        forget(h);  // SQLite has called it already when it could; the map keeps nothing either way
        return nullptr;
    }
    const Version now = current_version(con);
    if (fresh || now != index->_version) {
        index->_usable = index->load(con);
        index->_version = now;
    }
    return index->_usable ? index : nullptr;
}

bool SearchIndex::load(SQLite::Database& con) {
    _id.clear();
    _search.clear();
    _search_at.assign(1, 0);
    _search_null.clear();
    _sketch.clear();
    for (Texts& t : _texts) {
        t.bytes.clear();
        t.at.assign(1, 0);
        t.null.clear();
    }
    _duration.clear();
    _duration_null.clear();
    for (auto& r : _ranks) r.clear();
    _initials_span.clear();
    _initials_text.clear();

    {
        SQLite::Statement enc(con, "PRAGMA encoding");
        if (!enc.executeStep() || enc.getColumn(0).getString() != "UTF-8") return false;
    }
    SQLite::Statement st(con, "SELECT id, path, artist, title, discid, category, duration, ext, search FROM songs");
    static constexpr int TEXT_INDEX[TEXT_COLUMNS] = {1, 2, 3, 4, 5, 7};
    while (st.executeStep()) {
        _id.push_back(st.getColumn(0).getInt64());
        for (int c = 0; c < TEXT_COLUMNS; ++c) {
            Texts& t = _texts[size_t(c)];
            const SQLite::Column col = st.getColumn(TEXT_INDEX[c]);
            if (col.isText()) {
                const char* p = col.getText();
                const size_t n = size_t(col.getBytes());
                // NOCASE stops at a NUL byte; such text is left to SQLite.
                if (c != PATH && std::memchr(p, 0, n)) return false;
                t.bytes.append(p, n);
                t.null.push_back(0);
            } else if (col.isNull()) {
                t.null.push_back(1);
            } else {
                return false;
            }
            t.at.push_back(uint32_t(t.bytes.size()));
        }
        const SQLite::Column duration = st.getColumn(6);
        if (duration.isFloat() || duration.isInteger()) {
            if (duration.isInteger()) {
                const int64_t v = duration.getInt64();
                if (v > (int64_t(1) << 53) || v < -(int64_t(1) << 53)) return false;
            }
            _duration.push_back(duration.getDouble());
            _duration_null.push_back(0);
        } else if (duration.isNull()) {
            _duration.push_back(0);
            _duration_null.push_back(1);
        } else {
            return false;
        }
        const SQLite::Column search = st.getColumn(8);
        if (search.isText()) {
            const std::string_view text(search.getText(), size_t(search.getBytes()));
            if (!like_plain_text(text)) return false;
            _search.append(text);
            _search_null.push_back(0);
            _sketch.push_back(Sketch::of(text));
        } else if (search.isNull()) {
            _search_null.push_back(1);
            _sketch.emplace_back();
        } else {
            return false;
        }
        _search.push_back('\0');
        // Offsets are 32-bit: a table past 4 GB of text is left to SQLite.
        if (_search.size() > UINT32_MAX) return false;
        for (const Texts& t : _texts)
            if (t.bytes.size() > UINT32_MAX) return false;
        _search_at.push_back(uint32_t(_search.size()));
    }
    _initials_span.assign(_id.size(), {UNMADE, 0, 0, 0});
    return true;
}

std::vector<uint32_t> SearchIndex::select(const LikeGroups& where) const {
    std::vector<uint32_t> out;
    const uint32_t n = uint32_t(size());
    if (where.empty()) {
        out.resize(n);
        std::iota(out.begin(), out.end(), 0u);
        return out;
    }
    for (uint32_t r = 0; r < n; ++r) {
        if (_search_null[r]) continue;  // LIKE on no value is never true
        const Sketch& sketch = _sketch[r];
        const std::string_view text = search(r);
        bool all = true;
        for (const auto& group : where) {
            bool any = false;
            for (const LikePattern& p : group)
                if (p.sketch().within(sketch) && p.matches(text)) {
                    any = true;
                    break;
                }
            if (!any) {
                all = false;
                break;
            }
        }
        if (all) out.push_back(r);
    }
    return out;
}

const std::vector<uint32_t>& SearchIndex::ranks(int column) {
    std::vector<uint32_t>& rank = _ranks[size_t(column)];
    if (!rank.empty() || _id.empty()) return rank;
    rank.assign(_id.size(), 0);
    std::vector<uint32_t> rows;
    rows.reserve(_id.size());
    if (column == 4) {
        // Duration: no value first (rank 0), then by number.
        for (uint32_t r = 0; r < _id.size(); ++r)
            if (!_duration_null[r]) rows.push_back(r);
        std::sort(rows.begin(), rows.end(), [&](uint32_t a, uint32_t b) { return _duration[a] < _duration[b]; });
        assign_ranks(rows, rank, 1, [&](uint32_t a, uint32_t b) { return _duration[a] == _duration[b]; });
        return rank;
    }
    static constexpr TextColumn TEXT_OF[6] = {ARTIST, TITLE, DISCID, CATEGORY, EXT, EXT};  // 4: duration
    const Texts& t = _texts[TEXT_OF[column]];
    std::vector<uint64_t> prefix(_id.size());
    for (uint32_t r = 0; r < _id.size(); ++r) {
        if (t.null[r]) continue;
        rows.push_back(r);
        prefix[r] = nocase_prefix(t.get(r));
    }
    std::sort(rows.begin(), rows.end(), [&](uint32_t a, uint32_t b) {
        if (prefix[a] != prefix[b]) return prefix[a] < prefix[b];
        return nocase_compare(t.get(a), t.get(b)) < 0;
    });
    assign_ranks(rows, rank, 1, [&](uint32_t a, uint32_t b) {
        return prefix[a] == prefix[b] && nocase_compare(t.get(a), t.get(b)) == 0;
    });
    return rank;
}

void SearchIndex::sort(std::vector<uint32_t>& rows, SongOrder order, qint64 count) {
    const std::vector<uint32_t>& key = ranks(order.column);
    const std::vector<uint32_t>& artist = ranks(0);
    const std::vector<uint32_t>& title = ranks(1);
    const bool desc = order.desc;
    auto before = [&](uint32_t a, uint32_t b) {
        if (key[a] != key[b]) return desc ? key[a] > key[b] : key[a] < key[b];
        if (artist[a] != artist[b]) return artist[a] < artist[b];
        if (title[a] != title[b]) return title[a] < title[b];
        return _id[a] < _id[b];
    };
    if (count < 0 || count >= qint64(rows.size())) {
        std::sort(rows.begin(), rows.end(), before);
    } else if (count > 0) {
        std::partial_sort(rows.begin(), rows.begin() + count, rows.end(), before);
    }
}

QList<SongRow> SearchIndex::song_rows(const std::vector<uint32_t>& rows, qint64 count) const {
    const size_t n = count < 0 ? rows.size() : std::min(rows.size(), size_t(count));
    // As db::text reads a column: no value is a null text, an empty value an empty one.
    auto text = [&](TextColumn c, uint32_t row) {
        const Texts& t = _texts[c];
        if (t.null[row]) return QString();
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
        song.path = text(PATH, r);
        song.artist = text(ARTIST, r);
        song.title = text(TITLE, r);
        song.discid = text(DISCID, r);
        song.category = text(CATEGORY, r);
        if (!_duration_null[r]) song.duration = _duration[r];
        song.ext = text(EXT, r);
    }
    return out;
}

std::array<std::u32string_view, 2> SearchIndex::initials(uint32_t row) {
    std::array<uint32_t, 4>& span = _initials_span[row];
    if (span[0] == UNMADE) {
        for (int k = 0; k < 2; ++k) {
            const Texts& t = _texts[k == 0 ? ARTIST : TITLE];
            // As the row reads from the database: no value is a null text.
            const std::string_view bytes = t.get(row);
            const QString name = t.null[row] ? QString() : QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
            const std::u32string made = _initials(name).toStdU32String();
            span[size_t(2 * k)] = uint32_t(_initials_text.size());
            span[size_t(2 * k + 1)] = uint32_t(made.size());
            _initials_text += made;
        }
    }
    const std::u32string_view all(_initials_text);
    return {all.substr(span[0], span[1]), all.substr(span[2], span[3])};
}

}  // namespace velmora::library
