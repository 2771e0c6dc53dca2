#include "velmora/library/search_index.h"

#include "velmora/library/fits.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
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

// A statement read through SQLite's own calls (the copy reads every value of the table once).
class Query {
public:
    Query(SQLite::Database& con, const char* sql) : _con(con.getHandle()) {
        check(sqlite3_prepare_v2(_con, sql, -1, &_st, nullptr));
    }
    ~Query() { sqlite3_finalize(_st); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    sqlite3_stmt* get() const { return _st; }
    bool step() {
        const int rc = sqlite3_step(_st);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) check(rc);
        return false;
    }

private:
    void check(int rc) const {
        if (rc != SQLITE_OK) throw SQLite::Exception(_con, rc);
    }
    sqlite3* _con;
    sqlite3_stmt* _st = nullptr;
};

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

bool SearchIndex::keep_for(SQLite::Database& con) {
    sqlite3* h = con.getHandle();
    {
        const std::lock_guard lock(registry_lock);
        auto& slot = registry()[h];
        if (slot) return true;
        slot = std::make_unique<SearchIndex>();
    }
    if (sqlite3_create_function_v2(h, "velmora_search_index", 0, SQLITE_UTF8 | SQLITE_DIRECTONLY, h, nothing, nullptr,
                                   nullptr, forget) == SQLITE_OK)
        return true;
    forget(h);  // SQLite has called it already when it could; the map keeps nothing either way
    return false;
}

SearchIndex* SearchIndex::of(SQLite::Database& con) {
    SearchIndex* index = nullptr;
    {
        const std::lock_guard lock(registry_lock);
        auto it = registry().find(con.getHandle());
        if (it == registry().end()) return nullptr;
        index = it->second.get();
    }
    const Version now = current_version(con);
    if (!index->_loaded || now != index->_version) {
        index->_loaded = false;  // until read in full
        index->_usable = index->load(con);
        index->_version = now;
        index->_loaded = true;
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
    Query st(con, "SELECT id, path, artist, title, discid, category, ext, search, duration FROM songs");
    sqlite3_stmt* s = st.get();
    while (st.step()) {
        _id.push_back(sqlite3_column_int64(s, 0));
        for (int c = 0; c < TEXT_COLUMNS; ++c) {
            Texts& t = _texts[size_t(c)];
            // ORDER BY puts numbers before text and blobs after it; values the copy does not
            // mirror. (The path is only handed back, read as text like the database reads it.)
            const int type = sqlite3_column_type(s, 1 + c);
            if (c != PATH && type != SQLITE_TEXT && type != SQLITE_NULL) return false;
            const char* p = reinterpret_cast<const char*>(sqlite3_column_text(s, 1 + c));
            if (p) {
                const size_t n = size_t(sqlite3_column_bytes(s, 1 + c));
                // NOCASE stops at a NUL byte; such text is left to SQLite.
                if (c != PATH && std::memchr(p, 0, n)) return false;
                t.bytes.append(p, n);
                t.null.push_back(0);
            } else {
                t.null.push_back(1);
            }
            t.at.push_back(uint32_t(t.bytes.size()));
        }
        // LIKE matches no blob and reads a number as text.
        const int search_type = sqlite3_column_type(s, 7);
        if (search_type != SQLITE_TEXT && search_type != SQLITE_NULL) return false;
        const char* search = reinterpret_cast<const char*>(sqlite3_column_text(s, 7));
        if (search) {
            const std::string_view text(search, size_t(sqlite3_column_bytes(s, 7)));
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
        // Offsets are 32-bit: a table past 4 GB of text is left to SQLite.
        if (_search.size() > UINT32_MAX) return false;
        for (const Texts& t : _texts)
            if (t.bytes.size() > UINT32_MAX) return false;
    }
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
        if (t.null[r]) continue;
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
            ++r;
        rank[keyed[i].row] = r;
    }
    return rank;
}

const SearchIndex::Texts& SearchIndex::text_column(int column) const {
    static constexpr TextColumn TEXT_OF[6] = {ARTIST, TITLE, DISCID, CATEGORY, EXT, EXT};  // 4 is the duration
    return _texts[TEXT_OF[column]];
}

int SearchIndex::compare(int column, uint32_t a, uint32_t b) const {
    if (column == 4) {
        if (_duration_null[a] || _duration_null[b]) return int(_duration_null[b]) - int(_duration_null[a]);
        return _duration[a] < _duration[b] ? -1 : _duration[a] > _duration[b] ? 1 : 0;
    }
    const Texts& t = text_column(column);
    if (t.null[a] || t.null[b]) return int(t.null[b]) - int(t.null[a]);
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
    const auto have = [&](int column) { return !_ranks[size_t(column)].empty(); };
    const bool ranked = have(order.column) && have(0) && have(1);
    if (!ranked && rows.size() <= few) {
        sort_by([&](uint32_t a, uint32_t b) {
            if (const int c = compare(order.column, a, b)) return desc ? c > 0 : c < 0;
            if (const int c = compare(0, a, b)) return c < 0;
            if (const int c = compare(1, a, b)) return c < 0;
            return _id[a] < _id[b];
        });
        return;
    }
    const std::vector<uint32_t>& key = ranks(order.column);
    const std::vector<uint32_t>& artist = ranks(0);
    const std::vector<uint32_t>& title = ranks(1);
    sort_by([&](uint32_t a, uint32_t b) {
        if (key[a] != key[b]) return desc ? key[a] > key[b] : key[a] < key[b];
        if (artist[a] != artist[b]) return artist[a] < artist[b];
        if (title[a] != title[b]) return title[a] < title[b];
        return _id[a] < _id[b];
    });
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
    if (_initials_span.empty()) _initials_span.assign(_id.size(), {UNMADE, 0, 0, 0});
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
