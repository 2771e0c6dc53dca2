#include "velmora/library/song_batch.h"

#include "velmora/db/sql.h"
#include "velmora/library/manager.h"
#include "velmora/library/song_writes.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace velmora::library {

SongBatch::SongBatch(SQLite::Database& con, db::BatchLimits limits) : _con(con), _limits(limits), _clock(limits) {}

SongBatch::~SongBatch() = default;

void SongBatch::upsert(SongFileRow row) {
    _changes.push_back(Change{Change::Kind::upsert, std::move(row), true});
    _gathered();
}

void SongBatch::remove(const QString& path, bool counted) {
    Change change{Change::Kind::remove, {}, counted};
    change.row.path = path;
    _changes.push_back(std::move(change));
    _gathered();
}

void SongBatch::remove_below(const QString& prefix) {
    Change change{Change::Kind::remove_below, {}, true};
    change.row.path = prefix;
    _changes.push_back(std::move(change));
    _gathered();
}

void SongBatch::_gathered() {
    if (_changes.size() == 1) _clock.start();
    _clock.add();
    if (_clock.full()) flush();
}

void SongBatch::flush() {
    if (_changes.empty()) return;
    std::vector<Change> changes;
    changes.swap(_changes);  // dropped whatever becomes of the writes
    _clock.start();
    const auto ready = [&](std::unique_ptr<SQLite::Statement>& st, const char* sql) -> SQLite::Statement& {
        if (!st) st = std::make_unique<SQLite::Statement>(_con, sql);
        st->tryReset();  // (its last step's error, if any, went to the caller then)
        st->clearBindings();
        return *st;
    };
    // The gathered changes are written in one transaction unless the lock has been held for the
    // batch's work or a change waits for it meanwhile: that transaction then ends after the
    // change under way, and the next one gives way first.
    db::BatchClock held(db::BatchLimits{qsizetype(changes.size()), _limits.work});
    for (size_t next = 0; next < changes.size();) {
        int removed = 0;
        db::guarded([&] {
            SongWrite write(_con);
            held.start();
            do {
                const Change& c = changes[next++];
                const SongFileRow& r = c.row;
                switch (c.kind) {
                case Change::Kind::upsert:
                    db::bind_all(ready(_upsert, LibraryManager::_UPSERT), r.path, r.root, r.artist, r.title, r.discid,
                                 r.category, r.duration, r.mtime, r.size, r.ext, r.search);
                    _upsert->exec();
                    break;
                case Change::Kind::remove:
                    db::bind_all(ready(_remove, "DELETE FROM songs WHERE path=?"), r.path);
                    if (const int n = _remove->exec(); c.counted) removed += n;
                    break;
                case Change::Kind::remove_below:
                    // SQLite counts characters, not UTF-16 units.
                    db::bind_all(ready(_remove_below, "DELETE FROM songs WHERE substr(path, 1, ?) = ?"),
                                 qint64(r.path.toUcs4().size()), r.path);
                    removed += _remove_below->exec();
                    break;
                }
                held.add();
            } while (next < changes.size() && !held.full());
            write.commit();
        });
        db::batch_written(_con);
        _removed += removed;
    }
    for (const auto* st : {&_upsert, &_remove, &_remove_below})
        if (*st) (*st)->tryReset();
}

}  // namespace velmora::library
