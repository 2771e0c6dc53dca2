#include "velmora/library/search_index.h"

#include "velmora/library/fits.h"
#include "velmora/library/song_writes.h"
#include "velmora/base/text.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <algorithm>
#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif
#include <bit>
#include <cstring>
#include <memory>
#include <mutex>
#include <numeric>
#include <unordered_map>

#include "velmora/db/sql.h"

namespace velmora::library {

namespace {

// The columns a row of the copy is read from.
constexpr const char* ROW_COLUMNS = "id, path, artist, title, discid, category, ext, search, duration";

// A copy bringing in more changed rows than this reads the table whole instead; so does one
// where this share of the rows has gone.
constexpr size_t MOST_UPDATED = 20000;
constexpr size_t DEAD_SHARE = 8;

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

// Copies read ahead of time, by database, until a connection takes one over.
std::mutex prepared_lock;
std::unordered_map<std::string, std::unique_ptr<SearchIndex>>& prepared() {
    static std::unordered_map<std::string, std::unique_ptr<SearchIndex>> map;
    return map;
}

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
    if (!index->_loaded) {
        std::unique_ptr<SearchIndex> ready;
        {
            const std::lock_guard lock(prepared_lock);
            auto it = prepared().find(song_journal::file_of(con));
            if (it != prepared().end()) {
                ready = std::move(it->second);
                prepared().erase(it);
            }
        }
        if (ready) {
            *index = std::move(*ready);
            index->_version = {-1, -1, -1, -1};  // another connection's: only the stamp tells
        }
    }
    index->refresh(con);
    return index->_usable ? index : nullptr;
}

void SearchIndex::prepare(SQLite::Database& con) {
    auto index = std::make_unique<SearchIndex>();
    {
        const std::lock_guard lock(prepared_lock);
        if (prepared().count(song_journal::file_of(con))) return;
    }
    db::guarded([&] {
        db::Transaction read(con, db::Transaction::read);
        index->refresh(con);
        read.commit();
    });
    const std::lock_guard lock(prepared_lock);
    prepared()[song_journal::file_of(con)] = std::move(index);
}

void SearchIndex::refresh(SQLite::Database& con) {
    const Version now = current_version(con);
    if (_loaded && now == _version) return;
    const std::optional<int64_t> stamp = song_journal::stamp(con);
    // The songs are as the copy holds them, or changed only by noted writes: the copy follows.
    // A new schema, or a connection with its own temporary tables, may read other songs.
    const bool same_schema = now.schema == _version.schema || _version.schema == -1;
    if (_loaded && _usable && stamp && _stamp && same_schema && now.temp_schema == 0) {
        if (*stamp == *_stamp) {
            _version = now;
            return;
        }
        if (const auto ids = song_journal::changed_between(_file, *_stamp, *stamp);
            ids && ids->size() <= MOST_UPDATED && (_dead_count + ids->size()) * DEAD_SHARE < _id.size() + 1) {
            _loaded = false;  // until every row is in
            _usable = update(con, *ids);
            _stamp = stamp;
            _version = now;
            _loaded = true;
            return;
        }
    }
    _loaded = false;  // until read in full
    _file = song_journal::file_of(con);
    _usable = load(con);
    _stamp = stamp;
    _version = now;
    _loaded = true;
}

void SearchIndex::clear() {
    _id.clear();
    _row_of.clear();
    _dead.clear();
    _dead_count = 0;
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
    for (auto& r : _rank_rows) r.clear();
    _initials_span.clear();
    _initials_text.clear();
    _starts.clear();
    _starts_at.assign(1, 0);
    _word_at.clear();
    _word_bytes.clear();
    _word_chars.clear();
    _word_chars_at.assign(1, 0);
    _word_bits.clear();
    _word_first.clear();
    _words_starting.clear();
    _word_head.clear();
    _occ_row.clear();
    _occ_next.clear();
    _word_slots.assign(1 << 16, UINT32_MAX);
    _sorted_rows = 0;
    _found.clear();
}

bool SearchIndex::load(SQLite::Database& con) {
    clear();
    ++_full_reads;
    {
        SQLite::Statement enc(con, "PRAGMA encoding");
        if (!enc.executeStep() || enc.getColumn(0).getString() != "UTF-8") return false;
    }
    Query st(con, (std::string("SELECT ") + ROW_COLUMNS + " FROM songs").c_str());
    const size_t rows = size_t(single_int(con, "SELECT COUNT(*) FROM songs"));
    // Room made once, beyond what a table usually needs: growing in steps would copy the large
    // buffers over and over, and room never written costs no memory.
    _id.reserve(rows);
    _dead.reserve(rows);
    _search_null.reserve(rows);
    _duration.reserve(rows);
    _duration_null.reserve(rows);
    _search_at.reserve(rows + 1);
    _search.reserve(rows * 256);
    _sketch.reserve(rows);
    _initials_span.reserve(rows);
    _initials_text.reserve(rows * 8);
    _starts_at.reserve(rows + 1);
    _starts.reserve(rows * 32);
    _occ_row.reserve(rows * 24);
    _occ_next.reserve(rows * 24);
    for (std::vector<uint32_t>* v : {&_word_at, &_word_bytes, &_word_chars_at, &_word_head}) v->reserve(rows * 2);
    _word_bits.reserve(rows * 2);
    _word_first.reserve(rows * 2);
    _word_chars.reserve(rows * 16);
    for (Texts& t : _texts) {
        t.at.reserve(rows + 1);
        t.null.reserve(rows);
    }
    _texts[PATH].bytes.reserve(rows * 256);
    for (TextColumn c : {ARTIST, TITLE, DISCID, CATEGORY}) _texts[c].bytes.reserve(rows * 64);
    _texts[EXT].bytes.reserve(rows * 8);
    _reading_all = true;
    bool ok = true;
    while (ok && st.step()) ok = append(st.get());
    _reading_all = false;
    // Rows read in id order are found by halving; otherwise each goes in the map.
    if (std::is_sorted(_id.begin(), _id.end())) {
        _sorted_rows = _id.size();
    } else {
        for (uint32_t r = 0; r < _id.size(); ++r) _row_of[_id[r]] = r;
    }
    return ok;
}

bool SearchIndex::update(SQLite::Database& con, const std::vector<int64_t>& ids) {
    _found.clear();
    for (int64_t id : ids)
        if (const std::optional<uint32_t> row = row_of(id)) drop(*row);
    const size_t before = _id.size();
    constexpr size_t CHUNK = 500;
    for (size_t from = 0; from < ids.size(); from += CHUNK) {
        const size_t n = std::min(CHUNK, ids.size() - from);
        // Appended piece by piece: GCC 12 takes a chain of + on a temporary for an overflow.
        std::string sql = "SELECT ";
        sql += ROW_COLUMNS;
        sql += " FROM songs WHERE id IN (";
        for (size_t i = 0; i < n; ++i) sql += i ? ",?" : "?";
        sql += ")";
        Query st(con, sql.c_str());
        for (size_t i = 0; i < n; ++i) sqlite3_bind_int64(st.get(), int(i + 1), ids[from + i]);
        while (st.step())
            if (!append(st.get())) return false;
    }
    // The sort ranks made so far take the new rows in.
    for (LibraryColumn column : LIBRARY_COLUMNS) {
        std::vector<uint32_t>& rank = _ranks[index_of(column)];
        if (rank.empty()) continue;
        rank.resize(_id.size(), 0);
        for (size_t row = before; row < _id.size(); ++row)
            if (!place(column, uint32_t(row))) {
                rank.clear();
                _rank_rows[index_of(column)].clear();
                break;
            }
    }
    return true;
}

void SearchIndex::drop(uint32_t row) {
    if (_dead[row]) return;
    _dead[row] = 1;
    ++_dead_count;
    _search_null[row] = 1;  // no LIKE holds any more
    _row_of.erase(_id[row]);
}

std::optional<uint32_t> SearchIndex::row_of(int64_t id) const {
    const auto end = _id.begin() + qsizetype(_sorted_rows);
    if (const auto it = std::lower_bound(_id.begin(), end, id); it != end && *it == id && !_dead[size_t(it - _id.begin())])
        return uint32_t(it - _id.begin());
    if (const auto it = _row_of.find(id); it != _row_of.end()) return it->second;
    return std::nullopt;
}

namespace {

uint64_t hash_bytes(std::string_view s) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : s) h = (h ^ c) * 0x100000001b3ull;
    return h ^ (h >> 29);
}

}  // namespace

uint32_t SearchIndex::word_id(std::string_view bytes, uint32_t at) {
    auto text_of = [&](uint32_t w) { return std::string_view(_search).substr(_word_at[w], _word_bytes[w]); };
    size_t mask = _word_slots.size() - 1;
    size_t slot = hash_bytes(bytes) & mask;
    while (_word_slots[slot] != UINT32_MAX) {
        const uint32_t w = _word_slots[slot];
        if (_word_bytes[w] == bytes.size() && text_of(w) == bytes) return w;
        slot = (slot + 1) & mask;
    }
    const uint32_t w = uint32_t(_word_at.size());
    _word_at.push_back(at);
    _word_bytes.push_back(uint32_t(bytes.size()));
    const std::u32string chars = fit::from_utf8(bytes.data(), bytes.size());
    _word_chars += chars;
    _word_chars_at.push_back(uint32_t(_word_chars.size()));
    _word_bits.push_back(letter_bits(chars));
    _word_first.push_back(chars[0]);
    _words_starting[chars[0]].push_back(w);
    _word_head.push_back(UINT32_MAX);
    _word_slots[slot] = w;
    if (2 * _word_at.size() > _word_slots.size()) {
        _word_slots.assign(_word_slots.size() * 2, UINT32_MAX);
        mask = _word_slots.size() - 1;
        for (uint32_t k = 0; k < _word_at.size(); ++k) {
            size_t s = hash_bytes(text_of(k)) & mask;
            while (_word_slots[s] != UINT32_MAX) s = (s + 1) & mask;
            _word_slots[s] = k;
        }
    }
    return w;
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
    std::array<uint32_t, 4>& span = _initials_span.emplace_back();
    for (int k = 0; k < 2; ++k) {
        const Texts& t = _texts[k == 0 ? ARTIST : TITLE];
        const std::string_view bytes = t.get(row);
        std::u32string made;
        if (t.null[row]) made = _initials(QString()).toStdU32String();
        else if (is_ascii(bytes)) made = ascii_initials(bytes);
        else made = _initials(QString::fromUtf8(bytes.data(), qsizetype(bytes.size()))).toStdU32String();
        span[size_t(2 * k)] = uint32_t(_initials_text.size());
        span[size_t(2 * k + 1)] = uint32_t(made.size());
        _initials_text += made;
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
        const uint32_t w = word_id(text.substr(start, i - start), uint32_t(_search_at[row] + start));
        if (_word_head[w] == UINT32_MAX || _occ_row[_word_head[w]] != row) {
            _occ_row.push_back(row);
            _occ_next.push_back(_word_head[w]);
            _word_head[w] = uint32_t(_occ_row.size() - 1);
        }
    }
    _starts.push_back('\0');
    _starts_at.push_back(uint32_t(_starts.size()));

    // Offsets are 32-bit: a table past 4 GB of text is left to SQLite.
    if (_search.size() > UINT32_MAX || _initials_text.size() > UINT32_MAX || _starts.size() > UINT32_MAX) return false;
    for (const Texts& t : _texts)
        if (t.bytes.size() > UINT32_MAX) return false;
    return true;
}

uint64_t SearchIndex::letter_bits(std::u32string_view text) {
    uint64_t bits = 0;
    for (char32_t c : text) {
        if (c >= 'a' && c <= 'z') bits |= uint64_t(1) << (c - 'a');
        else if (c >= '0' && c <= '9') bits |= uint64_t(1) << (26 + c - '0');
        else bits |= uint64_t(1) << (36 + c % 28);
    }
    return bits;
}

}  // namespace velmora::library
