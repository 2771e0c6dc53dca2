#include "velmora/library/song_writes.h"

#include "velmora/db/write_turns.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

namespace velmora::library {

namespace {

// One committed SongWrite: the stamp before and after it, and the rows it touched.
struct Note {
    int64_t from = 0, to = 0;
    std::vector<int64_t> ids;
};

// The latest notes of each database file; older ones are dropped past these limits, and a copy
// that fell that far behind reads the table again.
constexpr size_t MOST_NOTES = 256;
constexpr size_t MOST_IDS = 200000;

struct Journal {
    std::mutex lock;
    std::map<std::string, std::deque<Note>> notes;
    std::map<std::string, size_t> ids;
};

Journal& journal() {
    static Journal j;
    return j;
}

void note(const std::string& file, Note n) {
    Journal& j = journal();
    const std::lock_guard lock(j.lock);
    std::deque<Note>& list = j.notes[file];
    size_t& ids = j.ids[file];
    ids += n.ids.size();
    list.push_back(std::move(n));
    // Past the count of notes, the two oldest become one when nothing came between them (a
    // chunked write of many rows stays one to follow); past the count of ids, the oldest go.
    while (list.size() > MOST_NOTES && list[0].to == list[1].from) {
        Note& first = list[0];
        first.to = list[1].to;
        first.ids.insert(first.ids.end(), list[1].ids.begin(), list[1].ids.end());
        list.erase(list.begin() + 1);
    }
    while (!list.empty() && (list.size() > MOST_NOTES || ids > MOST_IDS)) {
        ids -= list.front().ids.size();
        list.pop_front();
    }
}

}  // namespace

namespace song_journal {

std::optional<int64_t> stamp(SQLite::Database& con) { return StampQuery(con).read(); }

std::string file_of(SQLite::Database& con) {
    const char* name = sqlite3_db_filename(con.getHandle(), "main");
    // A database in memory is seen by its own connection alone.
    if (!name || !*name) return "memory:" + std::to_string(reinterpret_cast<uintptr_t>(con.getHandle()));
    return name;
}

std::optional<std::vector<int64_t>> changed_between(const std::string& file, int64_t from, int64_t to) {
    if (from == to) return std::vector<int64_t>();
    if (from > to) return std::nullopt;
    Journal& j = journal();
    std::vector<int64_t> ids;
    {
        const std::lock_guard lock(j.lock);
        const auto it = j.notes.find(file);
        if (it == j.notes.end()) return std::nullopt;
        int64_t at = from;
        for (const Note& n : it->second) {
            if (n.to <= at) continue;
            if (n.from != at) return std::nullopt;  // a change between them was not noted
            ids.insert(ids.end(), n.ids.begin(), n.ids.end());
            at = n.to;
            if (at == to) break;
        }
        if (at != to) return std::nullopt;
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

}  // namespace song_journal

namespace {

constexpr const char* STAMP_SQL = "SELECT n FROM main.songs_stamp WHERE id = 1";

// A database without the stamp table has no stamp (preparing fails); nothing else fails here
// that a later statement would not report.
sqlite3_stmt* prepare_stamp(sqlite3* h) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v3(h, STAMP_SQL, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) == SQLITE_OK) return st;
    sqlite3_finalize(st);
    return nullptr;
}

}  // namespace

StampQuery::StampQuery(SQLite::Database& con) : _con(con) {}

StampQuery::~StampQuery() { sqlite3_finalize(_st); }

std::optional<int64_t> StampQuery::read() {
    // Prepared again while the table is missing, as a fresh read would be.
    if (!_st) _st = prepare_stamp(_con.getHandle());
    if (!_st) return std::nullopt;
    std::optional<int64_t> out;
    if (sqlite3_step(_st) == SQLITE_ROW && sqlite3_column_type(_st, 0) == SQLITE_INTEGER) out = sqlite3_column_int64(_st, 0);
    sqlite3_reset(_st);
    return out;
}

SongWrite::SongWrite(SQLite::Database& con, StampQuery* stamp) : _con(con), _stamp_query(stamp) {
    // A change of song rows is never the show's own: the changes that wait go first.
    db::give_way(_con);
    db::guarded([&] { _con.exec("BEGIN IMMEDIATE"); });
    _before = _stamp();
    sqlite3_update_hook(_con.getHandle(), &SongWrite::on_change, this);
}

SongWrite::~SongWrite() {
    sqlite3* h = _con.getHandle();
    if (!_done) {
        sqlite3_update_hook(h, nullptr, nullptr);
        // Some failures end the transaction by themselves; roll back only what is still open.
        if (!sqlite3_get_autocommit(h)) sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void SongWrite::on_change(void* self, int, const char* database, const char* table, long long rowid) {
    if (std::strcmp(table, "songs") != 0 || std::strcmp(database, "main") != 0) return;
    static_cast<SongWrite*>(self)->_ids.push_back(rowid);
}

std::optional<int64_t> SongWrite::_stamp() const {
    return _stamp_query ? _stamp_query->read() : song_journal::stamp(_con);
}

void SongWrite::commit() {
    const std::optional<int64_t> after = _stamp();
    sqlite3_update_hook(_con.getHandle(), nullptr, nullptr);
    db::guarded([&] { _con.exec("COMMIT"); });
    _done = true;
    // Each changed row moves the stamp on by one (the table's triggers): a count that differs
    // means a change the hook did not see, and no note is better than a wrong one.
    if (!_before || !after || *after == *_before) return;
    if (*after - *_before != int64_t(_ids.size())) return;
    note(song_journal::file_of(_con), Note{*_before, *after, std::move(_ids)});
}

}  // namespace velmora::library
