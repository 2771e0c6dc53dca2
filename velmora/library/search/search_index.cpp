#include "velmora/library/search/search_index.h"

#include "velmora/library/song_writes.h"
#include "velmora/library/song_rows.h"
#include "velmora/library/log.h"

#include <QElapsedTimer>

#include <QHash>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <algorithm>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif
#include <bit>
#include <cstring>
#include <string_view>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <condition_variable>
#include <numeric>
#include <unordered_map>

#include "velmora/base/threads.h"
#include "velmora/db/sql.h"

namespace velmora::library {

namespace {

// The columns a row of the copy is read from. The path is not kept (read for the rows a search
// hands back: see add_paths).
constexpr const char* ROW_COLUMNS = "id, NULL, artist, title, discid, category, ext, search, duration";

// A copy brings in at most this many changed rows (as many as the song journal keeps notes of);
// past that it reads the table whole. One where this share of the rows has gone is read again
// beside the one in use.
constexpr size_t MOST_UPDATED = 200000;
constexpr size_t DEAD_SHARE = 4;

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

// Hands the memory freed but kept by the allocator back to the system: a read of the whole
// table leaves much of it behind.
void give_back_memory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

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

// The copy of one database file and what goes with it. `lock` is held by the search using the
// copy, and while it is made or brought in line.
struct SearchIndex::Shared {
    std::recursive_mutex lock;
    std::string file;
    std::unique_ptr<SearchIndex> copy;  // none until first made
    uint64_t generation = 0;            // moves on with every change of `copy`
    bool reading = false;               // a copy is being read beside it
    std::unique_ptr<SearchIndex> fresh; // read beside it, to take over at the next search
    std::condition_variable_any read_done;
};

std::atomic<int> SearchIndex::_full_loads{0};
std::atomic<size_t> SearchIndex::read_beside_from{50000};

namespace {

// Per connection that keeps a copy: the copy of its database, and what the connection read
// when it last checked it (a connection that reads the same as then needs no check).
struct Kept {
    std::shared_ptr<SearchIndex::Shared> shared;
    SearchIndex::Version seen{-1, -1, -1, -1};
    uint64_t generation = UINT64_MAX;
};

// Dropped by SQLite when a connection closes (through the destructor of a do-nothing function
// registered on it); a copy goes with the last connection or worker that holds it.
std::mutex registry_lock;
std::unordered_map<sqlite3*, Kept>& registry() {
    static std::unordered_map<sqlite3*, Kept> map;
    return map;
}
// The copy of each database file while anyone holds it.
std::unordered_map<std::string, std::weak_ptr<SearchIndex::Shared>>& copies() {
    static std::unordered_map<std::string, std::weak_ptr<SearchIndex::Shared>> map;
    return map;
}
// Copies made ahead by a worker and not yet kept by a connection.
std::unordered_map<std::string, std::shared_ptr<SearchIndex::Shared>>& prepared() {
    static std::unordered_map<std::string, std::shared_ptr<SearchIndex::Shared>> map;
    return map;
}

// The copy of `file` (made empty when none is held); registry_lock held.
std::shared_ptr<SearchIndex::Shared> shared_of(const std::string& file) {
    std::weak_ptr<SearchIndex::Shared>& weak = copies()[file];
    std::shared_ptr<SearchIndex::Shared> shared = weak.lock();
    if (!shared) {
        shared = std::make_shared<SearchIndex::Shared>();
        shared->file = file;
        weak = shared;
    }
    return shared;
}

void forget(void* handle) {
    std::shared_ptr<SearchIndex::Shared> gone;  // freed out of the lock
    const std::lock_guard lock(registry_lock);
    auto it = registry().find(static_cast<sqlite3*>(handle));
    if (it == registry().end()) return;
    gone = std::move(it->second.shared);
    registry().erase(it);
    if (gone.use_count() == 1) copies().erase(gone->file);
}

void nothing(sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_null(ctx); }

}  // namespace

bool SearchIndex::keep_for(SQLite::Database& con) {
    sqlite3* h = con.getHandle();
    const std::string file = song_journal::file_of(con);
    {
        const std::lock_guard lock(registry_lock);
        Kept& kept = registry()[h];
        if (kept.shared) return true;
        kept.shared = shared_of(file);
        prepared().erase(file);  // held by this connection from now on
    }
    if (sqlite3_create_function_v2(h, "velmora_search_index", 0, SQLITE_UTF8 | SQLITE_DIRECTONLY, h, nothing, nullptr,
                                   nullptr, forget) == SQLITE_OK)
        return true;
    forget(h);  // SQLite has called it already when it could; the map keeps nothing either way
    return false;
}

namespace {

// Whether the copy of `file` can be read beside the one in use, on a connection of its own.
bool readable_beside(const std::string& file) { return file.rfind("memory:", 0) != 0; }

}  // namespace

SearchIndex::Held SearchIndex::of(SQLite::Database& con) {
    Held held;
    Kept kept;
    {
        const std::lock_guard lock(registry_lock);
        auto it = registry().find(con.getHandle());
        if (it == registry().end()) return {};
        kept = it->second;
    }
    Shared& shared = *kept.shared;
    held._shared = kept.shared;
    held._lock = std::unique_lock(shared.lock);
    // A copy read beside this one takes over now; the one it replaces is freed off this thread
    // (giving back a large copy's memory takes tens of ms).
    if (shared.fresh) {
        std::unique_ptr<SearchIndex> old = std::exchange(shared.copy, std::move(shared.fresh));
        ++shared.generation;
        std::shared_ptr<SearchIndex> gone(std::move(old));
        if (gone) threads::start_thread(QStringLiteral("SearchCopyFree"), [gone]() mutable {
            gone.reset();
            give_back_memory();
        }).detach();
    }
    const Version now = current_version(con);
    // The connection's own temporary tables may hide the songs the copy holds.
    if (now.temp_schema != 0) return {};
    if (!(shared.copy && now == kept.seen && kept.generation == shared.generation)) {
        const std::optional<int64_t> stamp = song_journal::stamp(con);
        Follow how = Follow::MUST_READ;
        if (shared.copy) how = shared.copy->follow(con, stamp, now.schema);
        if (how == Follow::CONNECTION_BEHIND) return {};
        const auto beside = [&] {
            return shared.copy->_loaded && shared.copy->_usable && shared.copy->size() >= read_beside_from.load() &&
                   readable_beside(shared.file);
        };
        if (how == Follow::MUST_READ && shared.copy && beside()) {
            // The copy in use answers until the one read beside it is ready, with the songs the
            // program wrote itself meanwhile.
            if (!shared.reading) read_beside(kept.shared);
            if (stamp) shared.copy->take_own_writes(con, *stamp);
        } else if (how == Follow::MUST_READ) {
            if (!shared.copy) shared.copy = std::make_unique<SearchIndex>();
            shared.copy->read_all(con, stamp, now.schema);
        }
        if (how != Follow::IN_LINE) ++shared.generation;
        // Many rows gone (each change leaves its old row behind): read again, beside the copy
        // in use when it is a large one.
        if (how == Follow::UPDATED && shared.copy->worn() && !shared.reading) {
            if (beside()) read_beside(kept.shared);
            else shared.copy->read_all(con, stamp, now.schema);
        }
        const std::lock_guard lock(registry_lock);
        if (auto it = registry().find(con.getHandle()); it != registry().end()) {
            it->second.seen = now;
            it->second.generation = shared.generation;
        }
    }
    if (!shared.copy->_loaded || !shared.copy->_usable) return {};
    held._index = shared.copy.get();
    return held;
}

void SearchIndex::read_beside(const std::shared_ptr<Shared>& shared) {
    shared->reading = true;
    std::weak_ptr<Shared> weak = shared;
    threads::start_thread(QStringLiteral("SearchCopyRead"), [weak, file = shared->file] {
        auto copy = std::make_unique<SearchIndex>();
        try {
            SQLite::Database con(file, SQLite::OPEN_READONLY);
            con.setBusyTimeout(10000);
            db::Transaction read(con, db::Transaction::read);
            copy->read_all(con, song_journal::stamp(con), single_int(con, "PRAGMA schema_version"),
                           [&] { return weak.expired(); });
            read.commit();
            if (copy->_loaded && copy->_usable) copy->warm();
        } catch (...) {
            copy.reset();  // the next change that cannot be followed tries again
        }
        if (const std::shared_ptr<Shared> held = weak.lock()) {
            const std::lock_guard lock(held->lock);
            held->reading = false;
            if (copy && copy->_loaded) held->fresh = std::move(copy);
            held->read_done.notify_all();
        }
    }).detach();
}

void SearchIndex::settle(SQLite::Database& con) {
    std::shared_ptr<Shared> shared;
    {
        const std::lock_guard lock(registry_lock);
        auto it = registry().find(con.getHandle());
        if (it == registry().end()) return;
        shared = it->second.shared;
    }
    std::unique_lock lock(shared->lock);
    shared->read_done.wait(lock, [&] { return !shared->reading; });
}

void SearchIndex::prepare(SQLite::Database& con) {
    const std::string file = song_journal::file_of(con);
    std::shared_ptr<Shared> shared;
    {
        const std::lock_guard lock(registry_lock);
        shared = shared_of(file);
        // Held until a connection keeps it, unless one does already.
        const bool kept = std::any_of(registry().begin(), registry().end(),
                                      [&](const auto& entry) { return entry.second.shared == shared; });
        if (!kept) prepared()[file] = shared;
    }
    const std::lock_guard lock(shared->lock);
    if (shared->copy) return;  // made, or brought in line by the search that asked first
    db::guarded([&] {
        db::Transaction read(con, db::Transaction::read);
        auto copy = std::make_unique<SearchIndex>();
        copy->read_all(con, song_journal::stamp(con), single_int(con, "PRAGMA schema_version"));
        if (copy->_usable) copy->warm();
        shared->copy = std::move(copy);
        ++shared->generation;
        read.commit();
    });
}

void SearchIndex::add_paths(SQLite::Database& con, QList<SongRow>& rows) {
    constexpr qsizetype CHUNK = 500;
    QHash<qint64, qsizetype> at;
    std::vector<qsizetype> missing;
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (rows[i].path.isNull()) {
            at.insert(rows[i].id, i);
            missing.push_back(i);
        }
    for (size_t from = 0; from < missing.size(); from += size_t(CHUNK)) {
        const size_t n = std::min(size_t(CHUNK), missing.size() - from);
        std::string sql = "SELECT id, path FROM songs WHERE id IN (";
        for (size_t i = 0; i < n; ++i) sql += i ? ",?" : "?";
        sql += ")";
        SQLite::Statement st(con, sql);
        for (size_t i = 0; i < n; ++i) st.bind(int(i + 1), static_cast<int64_t>(rows[missing[from + i]].id));
        while (st.executeStep())
            if (const auto it = at.constFind(st.getColumn(0).getInt64()); it != at.constEnd())
                rows[*it].path = column_text(st, 1);
    }
}

std::unique_ptr<SearchIndex> SearchIndex::read(SQLite::Database& con) {
    auto copy = std::make_unique<SearchIndex>();
    db::guarded([&] {
        db::Transaction read(con, db::Transaction::read);
        copy->read_all(con, song_journal::stamp(con), single_int(con, "PRAGMA schema_version"));
        read.commit();
    });
    if (!copy->_usable) return nullptr;
    return copy;
}

SearchIndex::Follow SearchIndex::follow(SQLite::Database& con, std::optional<int64_t> stamp, int64_t schema) {
    // The songs are as the copy holds them, or changed only by noted writes: the copy follows.
    // A new schema may read other songs.
    if (!_loaded || !stamp || !_stamp || schema != _schema) return Follow::MUST_READ;
    if (*stamp == *_stamp) return Follow::IN_LINE;
    if (*stamp < *_stamp) return Follow::CONNECTION_BEHIND;
    if (!_usable) return Follow::MUST_READ;
    const auto ids = song_journal::changed_between(_file, *_stamp, *stamp);
    if (!ids || ids->size() > MOST_UPDATED) return Follow::MUST_READ;
    _loaded = false;  // until every row is in
    _usable = update(con, *ids);
    _stamp = stamp;
    _loaded = true;
    return Follow::UPDATED;
}

void SearchIndex::take_own_writes(SQLite::Database& con, int64_t stamp) {
    if (!_loaded || !_usable || !_stamp) return;
    const int64_t from = std::max(*_stamp, _own_to.value_or(*_stamp));
    if (stamp <= from) return;
    const std::vector<int64_t> ids = song_journal::noted_between(_file, from, stamp);
    _own_to = stamp;
    if (ids.empty() || ids.size() > MOST_UPDATED) return;
    _loaded = false;  // until every row is in
    _usable = update(con, ids);
    _loaded = true;
}

void SearchIndex::warm() {
    positions({LibraryColumn::ARTIST, false});  // with the ranks it is made by
    give_back_memory();
}

bool SearchIndex::worn() const { return _dead_count * DEAD_SHARE > _id.size(); }

void SearchIndex::read_all(SQLite::Database& con, std::optional<int64_t> stamp, int64_t schema,
                           const std::function<bool()>& stop) {
    _loaded = false;  // until read in full
    _file = song_journal::file_of(con);
    QElapsedTimer took;
    took.start();
    _usable = load(con, stop);
    give_back_memory();  // what the read held for a while
    if (stop && stop()) return;
    log::info(lcLibrary(), QStringLiteral("Search copy read: %1 songs in %2 ms").arg(_id.size()).arg(took.elapsed()));
    _stamp = stamp;
    _own_to.reset();
    _schema = schema;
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
    }
    _duration.clear();
    _duration_null.clear();
    for (auto& r : _ranks) r.clear();
    for (auto& r : _rank_rows) r.clear();
    for (auto& orders : _in_order)
        for (std::vector<uint32_t>& rows : orders) rows.clear();
    for (auto& orders : _positions)
        for (std::vector<uint32_t>& rows : orders) rows.clear();
    _initials = InitialsIndex();
    _words = WordIndex();
    _sorted_rows = 0;
    _found.clear();
}

bool SearchIndex::load(SQLite::Database& con, const std::function<bool()>& stop) {
    clear();
    ++_full_reads;
    ++_full_loads;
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
    _initials.reserve(rows);
    _words.begin_whole_read(rows);
    for (Texts& t : _texts) {
        t.at.reserve(rows + 1);
    }
    for (TextColumn c : {ARTIST, TITLE, DISCID, CATEGORY}) _texts[c].bytes.reserve(rows * 64);
    _texts[EXT].bytes.reserve(rows * 8);
    _reading_all = true;
    bool ok = true;
    for (size_t n = 1; ok && st.step(); ++n) {
        ok = append(st.get());
        if (stop && n % 4096 == 0 && stop()) return false;
    }
    _reading_all = false;
    _initials.list();
    _words.end_whole_read();
    // Room made for more than the table held is given back.
    _search_at.shrink_to_fit();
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
                // The orders made by it are made again when next asked for.
                for (auto& orders : _in_order)
                    for (std::vector<uint32_t>& rows : orders) rows.clear();
                for (auto& orders : _positions)
                    for (std::vector<uint32_t>& rows : orders) rows.clear();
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

}  // namespace velmora::library

// ---- How a song's row goes into the copy: its texts, its search text and sketch, its duration,
// then its initials (InitialsIndex) and its words (WordIndex).

namespace velmora::library {




bool SearchIndex::append(sqlite3_stmt* s) {
    const uint32_t row = uint32_t(_id.size());
    _id.push_back(sqlite3_column_int64(s, 0));
    if (!_reading_all) _row_of[_id.back()] = row;
    _dead.push_back(0);
    std::string_view search;
    if (!append_texts(s) || !append_search(s, search) || !append_duration(s)) return false;
    // The initials of the artist and the title, as the row reads from the database.
    const Texts& artist = _texts[ARTIST];
    const Texts& title = _texts[TITLE];
    if (!_initials.append(artist.is_null(row) ? std::nullopt : std::optional(artist.get(row)),
                          title.is_null(row) ? std::nullopt : std::optional(title.get(row))))
        return false;
    // The words of the search text, and their first characters.
    return _words.append(row, _search, _search_at[row], search.size());
}

bool SearchIndex::append_texts(sqlite3_stmt* s) {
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
        // Past 2 GB of a column's text the table is left to SQLite; offsets are 32-bit.
        if (t.bytes.size() >= Texts::NONE) return false;
        t.at.push_back(uint32_t(t.bytes.size()) | (p ? 0 : Texts::NONE));
    }
    return true;
}

bool SearchIndex::append_search(sqlite3_stmt* s, std::string_view& text) {
    // LIKE matches no blob and reads a number as text.
    const int type = sqlite3_column_type(s, 7);
    if (type != SQLITE_TEXT && type != SQLITE_NULL) return false;
    const char* search = reinterpret_cast<const char*>(sqlite3_column_text(s, 7));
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
    // Offsets are 32-bit: a table past 4 GB of text is left to SQLite.
    return _search.size() <= UINT32_MAX;
}

bool SearchIndex::append_duration(sqlite3_stmt* s) {
    // Durations sort as numbers; text or a blob would sort after every number, and a whole
    // number past 2^53 would not survive the double.
    const int type = sqlite3_column_type(s, 8);
    if (type == SQLITE_TEXT || type == SQLITE_BLOB) return false;
    if (type == SQLITE_INTEGER) {
        const int64_t v = sqlite3_column_int64(s, 8);
        if (v > (int64_t(1) << 53) || v < -(int64_t(1) << 53)) return false;
    }
    const bool none = type == SQLITE_NULL;
    _duration.push_back(none ? 0.0 : sqlite3_column_double(s, 8));
    _duration_null.push_back(none);
    return true;
}



}  // namespace velmora::library

// ---- Finding rows: the byte search, the word, run and initials filters, and the rows a set of
// LIKE groups selects.

namespace velmora::library {

namespace {

// The first place of `needle` (not empty) in [p, end), or null. Sixteen places at a time are
// checked for the needle's first and last byte together; only where both match are the bytes
// between compared.
const char* find_bytes(const char* p, const char* end, std::string_view needle) {
    const size_t k = needle.size();
    if (k == 1) return static_cast<const char*>(std::memchr(p, needle[0], size_t(end - p)));
#if defined(__SSE2__) || defined(_M_X64)
    const __m128i first = _mm_set1_epi8(needle[0]);
    const __m128i last = _mm_set1_epi8(needle[k - 1]);
    while (end - p >= qsizetype(k - 1 + 16)) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k - 1));
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
        while (mask) {
            const int bit = std::countr_zero(mask);
            if (std::memcmp(p + bit + 1, needle.data() + 1, k - 2) == 0) return p + bit;
            mask &= mask - 1;
        }
        p += 16;
    }
#endif
    if (end - p < qsizetype(k)) return nullptr;
    return static_cast<const char*>(memmem(p, size_t(end - p), needle.data(), k));
}

}  // namespace

std::vector<uint32_t> SearchIndex::rows_holding(const std::string& bytes, const std::vector<uint32_t>& at,
                                                std::string_view needle) const {
    std::vector<uint32_t> out;
    const char* base = bytes.data();
    size_t from = 0, row = 0;
    while (from < bytes.size()) {
        const char* hit = find_bytes(base + from, base + bytes.size(), needle);
        if (!hit) break;
        const size_t pos = size_t(hit - base);
        // The row whose text holds the place: the last one starting at or before it.
        row = size_t(std::upper_bound(at.begin() + qsizetype(row), at.end(), uint32_t(pos)) - at.begin()) - 1;
        if (!_dead[row]) out.push_back(uint32_t(row));
        from = at[row + 1];  // on to the next row
    }
    return out;
}

std::vector<uint32_t> SearchIndex::rows_with(std::string_view bytes) const {
    for (const auto& [text, rows] : _found)
        if (text == bytes) return rows;
    std::vector<uint32_t> rows = rows_holding(_search, _search_at, bytes);
    if (_found.size() == 4) _found.erase(_found.begin());
    _found.emplace_back(std::string(bytes), rows);
    return rows;
}

std::vector<uint32_t> SearchIndex::rows_with_run(std::string_view bytes) const {
    return rows_holding(_words.starts(), _words.starts_at(), bytes);
}

std::vector<uint32_t> SearchIndex::rows_with_initials(std::u32string_view w) const {
    std::vector<uint32_t> out = _initials.rows_with(w);
    std::erase_if(out, [&](uint32_t r) { return _dead[r] != 0; });
    return out;
}

std::vector<uint32_t> SearchIndex::rows_with_word(const WordIndex::Filter& filter,
                                                   const std::function<bool(std::u32string_view)>& test) const {
    return _words.rows_with(filter, test, _search, _dead);
}


namespace {

// One or two pieces of text of which every text a group matches holds at least one (taken from
// the literals of its patterns, the longest found), or none when no such pair exists.
std::vector<std::string_view> anchors_of(const std::vector<LikePattern>& group) {
    const size_t n = group.size();
    if (n == 0 || n > 64) return {};
    std::vector<std::vector<std::string_view>> literals;
    for (const LikePattern& p : group) literals.push_back(p.literals());
    const uint64_t everyone = n == 64 ? ~uint64_t(0) : (uint64_t(1) << n) - 1;
    // Which patterns' literals hold `a`.
    auto cover = [&](std::string_view a) {
        uint64_t bits = 0;
        for (size_t i = 0; i < n; ++i)
            for (std::string_view l : literals[i])
                if (l.find(a) != std::string_view::npos) {
                    bits |= uint64_t(1) << i;
                    break;
                }
        return bits;
    };
    // Pieces of the literals of pattern `i`, of 2 to 16 bytes.
    auto pieces = [&](size_t i) {
        std::vector<std::pair<std::string_view, uint64_t>> out;
        for (std::string_view l : literals[i])
            for (size_t from = 0; from < l.size(); ++from)
                for (size_t len = 2; len <= 16 && from + len <= l.size(); ++len) {
                    const std::string_view a = l.substr(from, len);
                    out.emplace_back(a, cover(a));
                }
        return out;
    };
    std::vector<std::vector<std::pair<std::string_view, uint64_t>>> made(n);
    std::vector<uint8_t> have(n, 0);
    auto pieces_of = [&](size_t i) -> const std::vector<std::pair<std::string_view, uint64_t>>& {
        if (!have[i]) made[i] = pieces(i), have[i] = 1;
        return made[i];
    };
    // One piece alone is searched once; of two, the shorter decides.
    std::vector<std::string_view> best;
    size_t best_len = 0;
    for (const auto& [a, bits] : pieces_of(0)) {
        if (bits == everyone) {
            if (a.size() > best_len || (best.size() == 2 && a.size() == best_len)) best = {a}, best_len = a.size();
            continue;
        }
        if (a.size() <= best_len) continue;
        size_t other = 0;
        while (bits >> other & 1) ++other;
        for (const auto& [b, more] : pieces_of(other))
            if ((bits | more) == everyone && std::min(a.size(), b.size()) > best_len)
                best = {a, b}, best_len = std::min(a.size(), b.size());
    }
    return best;
}

}  // namespace

bool SearchIndex::meets(const LikeGroups& where, uint32_t r) const {
    if (_search_null[r]) return false;  // LIKE on no value is never true
    const Sketch& sketch = _sketch[r];
    // Every group by the sketches first: most rows fail one of them without a look at the text.
    for (const auto& group : where)
        if (std::none_of(group.begin(), group.end(), [&](const LikePattern& p) { return p.sketch().within(sketch); }))
            return false;
    const std::string_view text = search(r);
    for (const auto& group : where) {
        bool any = false;
        for (const LikePattern& p : group)
            if (p.sketch().within(sketch) && p.matches(text)) {
                any = true;
                break;
            }
        if (!any) return false;
    }
    return true;
}

std::vector<uint32_t> SearchIndex::select_among(const LikeGroups& where, const std::vector<uint32_t>& rows) const {
    std::vector<uint32_t> out;
    for (uint32_t r : rows)
        if (!_dead[r] && meets(where, r)) out.push_back(r);
    return out;
}

size_t SearchIndex::most_selected(const LikeGroups& where, size_t enough) const {
    size_t n = 0;
    for (uint32_t r = 0; r < uint32_t(size()) && n <= enough; ++r) {
        if (_search_null[r]) continue;  // gone rows have no value either
        bool all = true;
        for (const auto& group : where) {
            all = std::any_of(group.begin(), group.end(), [&](const LikePattern& p) { return p.sketch().within(_sketch[r]); });
            if (!all) break;
        }
        n += all;
    }
    return n;
}

std::vector<uint32_t> SearchIndex::select(const LikeGroups& where) const {
    std::vector<uint32_t> out;
    const uint32_t n = uint32_t(size());
    if (where.empty()) {
        out.reserve(n - _dead_count);
        for (uint32_t r = 0; r < n; ++r)
            if (!_dead[r]) out.push_back(r);
        return out;
    }
    auto holds = [&](uint32_t r) { return meets(where, r); };
    // Rows are found through the group with the longest pieces every match of it holds: a
    // search for them over all texts at once, and only those rows tested in full.
    std::vector<std::string_view> anchors;
    for (const auto& group : where) {
        std::vector<std::string_view> a = anchors_of(group);
        auto shortest = [](const std::vector<std::string_view>& v) {
            size_t m = SIZE_MAX;
            for (std::string_view x : v) m = std::min(m, x.size());
            return v.empty() ? 0 : m;
        };
        if (shortest(a) > shortest(anchors)) anchors = std::move(a);
    }
    if (!anchors.empty() && anchors[0].size() >= 2) {
        std::vector<uint32_t> candidates = rows_with(anchors[0]);
        if (anchors.size() > 1) {
            std::vector<uint32_t> more = rows_with(anchors[1]), both;
            std::set_union(candidates.begin(), candidates.end(), more.begin(), more.end(), std::back_inserter(both));
            candidates = std::move(both);
        }
        for (uint32_t r : candidates)
            if (holds(r)) out.push_back(r);
        return out;
    }
    for (uint32_t r = 0; r < n; ++r)
        if (holds(r)) out.push_back(r);
    return out;
}

}  // namespace velmora::library

// ---- Ordering rows as SQLite's NOCASE collation would, and handing them out as song rows.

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

std::array<std::u32string_view, 2> SearchIndex::initials(uint32_t row) const { return _initials.of(row); }

}  // namespace velmora::library
