#include "velmora/library/search_index.h"

#include "velmora/library/song_writes.h"
#include "velmora/library/song_rows.h"
#include "velmora/library/log.h"

#include <QElapsedTimer>

#include <QHash>
#include "velmora/base/text.h"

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
    _row_initials.clear();
    _initials_text.clear();
    _initials_at.assign(2, 0);
    _initials_slots.assign(1024, UINT32_MAX);
    _initials_rows_at.clear();
    _initials_rows.clear();
    _initials_listed = 0;
    _starts.clear();
    _starts_at.assign(1, 0);
    _word_at.clear();
    _word_bytes.clear();
    _word_bits.clear();
    _words_starting.clear();
    _word_rows_at.assign(1, 0);
    _word_rows.clear();
    _word_head.clear();
    _occ_row.clear();
    _occ_next.clear();
    _word_slots.clear();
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
    _row_initials.reserve(rows);
    _starts_at.reserve(rows + 1);
    _starts.reserve(rows * 32);
    _load_occ_row.reserve(rows * 24);
    _load_occ_word.reserve(rows * 24);
    for (std::vector<uint32_t>* v : {&_word_at, &_load_last_row}) v->reserve(rows * 2);
    _word_bytes.reserve(rows * 2);
    _word_bits.reserve(rows * 2);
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
    list_initials();
    for (auto& [first, words_of] : _words_starting) words_of.shrink_to_fit();
    // The rows of each word, one after the other (a counting sort of the words' occurrences).
    const size_t words = _word_at.size();
    _word_rows_at.assign(words + 1, 0);
    for (uint32_t w : _load_occ_word) ++_word_rows_at[w + 1];
    for (size_t w = 0; w < words; ++w) _word_rows_at[w + 1] += _word_rows_at[w];
    {
        std::vector<uint32_t> next(_word_rows_at.begin(), _word_rows_at.end() - 1);
        _word_rows.resize(_load_occ_row.size());
        for (size_t o = 0; o < _load_occ_row.size(); ++o) _word_rows[next[_load_occ_word[o]]++] = _load_occ_row[o];
    }
    for (std::vector<uint32_t>* v : {&_load_occ_row, &_load_occ_word, &_load_last_row}) std::vector<uint32_t>().swap(*v);
    // Room made for more than the table held is given back.
    for (std::vector<uint32_t>* v : {&_word_at, &_search_at, &_starts_at}) v->shrink_to_fit();
    _word_bits.shrink_to_fit();
    _initials_text.shrink_to_fit();
    _initials_at.shrink_to_fit();
    _word_bytes.shrink_to_fit();
    std::vector<uint32_t>().swap(_word_slots);  // made again if rows are added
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
