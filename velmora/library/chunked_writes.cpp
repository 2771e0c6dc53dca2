#include "velmora/library/chunked_writes.h"

#include "velmora/db/schema.h"
#include "velmora/db/sql.h"
#include "velmora/db/write_turns.h"
#include "velmora/library/manager.h"
#include "velmora/library/rows.h"
#include "velmora/library/song_writes.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <array>
#include <limits>
#include <map>
#include <optional>
#include <string>

namespace velmora::library {

// The insert-or-update of song rows in three pieces: the head, one row's values, and the tail.
#define SONG_UPSERT_HEAD "INSERT INTO songs(path, root, artist, title, discid, category, duration, mtime, size, ext, search)\n"
#define SONG_UPSERT_ROW "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
#define SONG_UPSERT_TAIL                                                                                            \
    "\n            ON CONFLICT(path) DO UPDATE SET root=excluded.root, artist=excluded.artist, title=excluded.title,\n" \
    "            discid=excluded.discid, category=excluded.category,\n"                                                \
    "            duration=COALESCE(excluded.duration, CASE WHEN songs.mtime=excluded.mtime THEN songs.duration END),\n" \
    "            mtime=excluded.mtime, size=excluded.size, ext=excluded.ext, search=excluded.search"

const char* const LibraryManager::_UPSERT = SONG_UPSERT_HEAD "            VALUES " SONG_UPSERT_ROW SONG_UPSERT_TAIL;
const RowsSql SONG_UPSERT{SONG_UPSERT_HEAD "            VALUES ", SONG_UPSERT_ROW, SONG_UPSERT_TAIL, 11};
const RowsSql SONG_DELETE{"DELETE FROM songs WHERE path IN (", "?", ")", 1};
#undef SONG_UPSERT_HEAD
#undef SONG_UPSERT_ROW
#undef SONG_UPSERT_TAIL

namespace {

// Writes rows [0, count) in SongWrites of at most `size` rows and the work of db::bulk_limits(),
// each giving way to the changes that wait before it begins: `step(begin, most)` writes rows
// from `begin`, at most `most` of them, and says how many it wrote; `ending()` runs last in each
// transaction.
void in_chunks(SQLite::Database& con, StampQuery& stamp, qsizetype count, qsizetype size,
               const std::function<qsizetype(qsizetype begin, qsizetype most)>& step,
               const std::function<void()>& ending = {}) {
    if (count <= 0) return;
    db::BatchClock clock(db::BatchLimits{size, db::bulk_limits().work});
    db::guarded([&] {
        for (qsizetype start = 0; start < count;) {
            SongWrite tx(con, &stamp);
            clock.start();
            do {
                const qsizetype wrote = step(start, std::min(count - start, size - clock.rows()));
                clock.add(wrote);
                start += wrote;
            } while (start < count && !clock.full());
            if (ending) ending();
            tx.commit();
            db::batch_written(con);
        }
    });
}

// The statement of `rows` rows.
std::string rows_sql(const RowsSql& sql, qsizetype rows) {
    std::string out = sql.head;
    for (qsizetype i = 0; i < rows; ++i) {
        if (i > 0) out += ", ";
        out += sql.row;
    }
    return out + sql.tail;
}

}  // namespace

void _write_in_chunks(SQLite::Database& con, const char* sql, qsizetype count,
                      const std::function<void(SQLite::Statement&, qsizetype)>& bind, qsizetype size) {
    std::optional<SQLite::Statement> st;
    StampQuery stamp(con);
    in_chunks(con, stamp, count, size, [&](qsizetype i, qsizetype) {
        if (!st) st.emplace(con, sql);
        st->reset();
        st->clearBindings();
        bind(*st, i);
        st->exec();
        return qsizetype(1);
    });
}

int _change_in_ranges(SQLite::Database& con, const std::string& change,
                      const std::function<void(SQLite::Statement&)>& bind, qsizetype size) {
    return db::guarded([&] {
        StampQuery stamp(con);
        SQLite::Statement last(con, "SELECT id FROM songs WHERE id > ? ORDER BY id LIMIT 1 OFFSET ?");
        SQLite::Statement top(con, "SELECT MAX(id) FROM songs WHERE id > ?");
        SQLite::Statement st(con, change);
        int changed = 0;
        for (int64_t after = std::numeric_limits<int64_t>::min();;) {
            SongWrite tx(con, &stamp);
            // The range's last id: the size-th row from here, or the table's last.
            std::optional<int64_t> upto;
            last.bind(1, after);
            last.bind(2, int64_t(size - 1));
            if (last.executeStep()) upto = last.getColumn(0).getInt64();
            last.reset();
            if (!upto) {
                top.bind(1, after);
                if (top.executeStep() && !top.getColumn(0).isNull()) upto = top.getColumn(0).getInt64();
                top.reset();
            }
            if (!upto) break;  // nothing left (rolled back: nothing was written)
            st.reset();
            st.clearBindings();
            st.bind(1, after);
            st.bind(2, *upto);
            if (bind) bind(st);
            changed += st.exec();
            st.reset();
            tx.commit();
            db::batch_written(con);
            after = *upto;
        }
        return changed;
    });
}

void _write_rows_in_chunks(SQLite::Database& con, const RowsSql& sql, qsizetype count,
                           const std::function<void(SQLite::Statement&, qsizetype, int)>& bind, qsizetype size) {
    RowsWriter(con, sql).write(count, bind, size);
}

RowsWriter::RowsWriter(SQLite::Database& con, const RowsSql& sql)
    : _con(con), _sql(sql), _stamp_query(std::make_unique<StampQuery>(con)) {}

RowsWriter::~RowsWriter() = default;

namespace {

// Whether the connection runs triggers.
bool triggers_on(SQLite::Database& con) {
    int on = 1;
    sqlite3_db_config(con.getHandle(), SQLITE_DBCONFIG_ENABLE_TRIGGER, -1, &on);
    return on != 0;
}

// Whether the triggers of `songs` are exactly the program's own, and its stamp table is there.
bool own_stamp_triggers(SQLite::Database& con) {
    return db::guarded([&] {
        const auto& own = db::schema_objects();
        std::map<std::string, std::string> want;
        for (const auto& [name, object] : own) {
            if (object.type == "trigger" && object.table == "songs") want[name] = object.sql;
        }
        std::map<std::string, std::string> found;
        SQLite::Statement q(con, "SELECT name, COALESCE(sql, '') FROM main.sqlite_master WHERE type = 'trigger' AND tbl_name = 'songs'");
        while (q.executeStep()) found[q.getColumn(0).getString()] = q.getColumn(1).getString();
        SQLite::Statement stamp(con, "SELECT 1 FROM main.sqlite_master WHERE type = 'table' AND name = 'songs_stamp'");
        return !want.empty() && found == want && stamp.executeStep();
    });
}

}  // namespace

StampTriggersOff::StampTriggersOff(SQLite::Database& con) : _con(con) {
    if (!triggers_on(con) || !own_stamp_triggers(con)) return;
    int on = 1;
    sqlite3_db_config(con.getHandle(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, &on);
    _active = on == 0;
}

StampTriggersOff::~StampTriggersOff() {
    if (_active) sqlite3_db_config(_con.getHandle(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 1, nullptr);
}

void RowsWriter::write(qsizetype count, const std::function<void(SQLite::Statement&, qsizetype, int)>& bind,
                       qsizetype size) {
    // Without the triggers (StampTriggersOff) the stamp moves on here, by the rows changed.
    const bool stamp_here = !triggers_on(_con);
    int64_t changed = 0;  // in the open chunk
    in_chunks(
        _con, *_stamp_query, count, size,
        [&](qsizetype group, qsizetype most) {
            const qsizetype rows = std::min(ROWS_PER_STATEMENT, most);
            // The full statement is made once; a shorter group has its own.
            const bool full = rows == ROWS_PER_STATEMENT;
            std::unique_ptr<SQLite::Statement>& st = full ? _full : _rest;
            if (!st || (!full && _rest_rows != rows)) {
                st = std::make_unique<SQLite::Statement>(_con, rows_sql(_sql, rows));
                if (!full) _rest_rows = rows;
            }
            st->reset();
            st->clearBindings();
            for (qsizetype i = 0; i < rows; ++i) bind(*st, group + i, 1 + int(i) * _sql.params);
            st->exec();
            changed += sqlite3_changes(_con.getHandle());
            return rows;
        },
        [&] {
            if (stamp_here && changed > 0) {
                if (!_stamp) _stamp = std::make_unique<SQLite::Statement>(_con, "UPDATE songs_stamp SET n = n + ?");
                _stamp->reset();
                _stamp->bind(1, changed);
                _stamp->exec();
            }
            changed = 0;
        });
}

namespace {

// Binds the arguments in order from placeholder `first`.
template <class... Args>
void bind_from(SQLite::Statement& st, int first, const Args&... args) {
    int index = first;
    (db::bind_value(st, index++, args), ...);
}

// Appends the text in UTF-8 and a NUL; false (and nothing appended) when the text holds a NUL
// character, whose UTF-8 would end the bound text there. ASCII is copied unit by unit, which is
// what its UTF-8 is.
bool append_utf8(QByteArray& out, const QString& text) {
    const qsizetype at = out.size();
    const char16_t* u = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    out.resize(at + n + 1);
    char* o = out.data() + at;
    char16_t wide = 0;  // the bits of every unit above ASCII
    bool nul = false;
    for (qsizetype k = 0; k < n; ++k) {
        wide |= u[k] & 0xFF80;
        nul |= u[k] == 0;
        o[k] = char(u[k]);
    }
    o[n] = '\0';
    if (wide == 0 && !nul) return true;
    out.truncate(at);
    if (text.contains(QChar(0))) return false;
    out += text.toUtf8();
    out += '\0';
    return true;
}

}  // namespace

void write_song_rows(RowsWriter& writer, const std::vector<SongFileRow>& rows, SongRowTexts* kept) {
    // The rows' texts in UTF-8, each ending in a NUL, all in one buffer made once and bound
    // without a copy: it outlives the writes. A text holding a NUL character is bound the usual
    // way instead (its UTF-8 would end there).
    constexpr size_t TEXTS = 8;
    const auto texts_of = [](const SongFileRow& r) {
        return std::array<const QString*, TEXTS>{&r.path,   &r.root,     &r.artist, &r.title,
                                                 &r.discid, &r.category, &r.ext,    &r.search};
    };
    qsizetype bytes = 0;
    for (const SongFileRow& r : rows) {
        for (const QString* t : texts_of(r)) bytes += t->size() + 1;
    }
    SongRowTexts own;
    SongRowTexts& texts = kept ? *kept : own;
    QByteArray& utf8 = texts.utf8;
    utf8.truncate(0);
    utf8.reserve(bytes);
    std::vector<qsizetype>& at = texts.at;  // each text's offset in the buffer, -1 for one bound the usual way
    at.clear();
    at.reserve(rows.size() * TEXTS);
    for (const SongFileRow& r : rows) {
        for (const QString* t : texts_of(r)) {
            const qsizetype offset = utf8.size();
            at.push_back(append_utf8(utf8, *t) ? offset : -1);
        }
    }
    writer.write(qsizetype(rows.size()), [&](SQLite::Statement& st, qsizetype i, int first) {
        const SongFileRow& r = rows[size_t(i)];
        const qsizetype* offsets = &at[size_t(i) * TEXTS];
        const auto text = [&](int index, const QString& value, qsizetype offset) {
            if (offset >= 0) st.bindNoCopy(index, utf8.constData() + offset);
            else db::bind_value(st, index, value);
        };
        text(first, r.path, offsets[0]);
        text(first + 1, r.root, offsets[1]);
        text(first + 2, r.artist, offsets[2]);
        text(first + 3, r.title, offsets[3]);
        text(first + 4, r.discid, offsets[4]);
        text(first + 5, r.category, offsets[5]);
        bind_from(st, first + 6, r.duration, r.mtime, r.size);
        text(first + 9, r.ext, offsets[6]);
        text(first + 10, r.search, offsets[7]);
    });
}

}  // namespace velmora::library
