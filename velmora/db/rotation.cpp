// ShowDB: tonight's rotation, clearing the show and bringing a kept copy of it back.
#include "velmora/db/showdb.h"
#include "velmora/db/sql.h"

#include <sqlite3.h>

namespace velmora::db {
namespace {

// Replaces the whole rotation but opens no transaction itself: the caller must hold one, or an
// insert that fails would leave the old rotation deleted. The UNIQUE singer_id column makes a
// repeated id fail, so 4, 7, 4 throws at the third insert.
void store_rotation(SQLite::Database& con, const QList<qint64>& singer_ids) {
    exec(con, "DELETE FROM rotation");
    guarded([&] {
        SQLite::Statement st(con, "INSERT INTO rotation(pos, singer_id) VALUES (?, ?)");
        for (qsizetype pos = 0; pos < singer_ids.size(); ++pos) {
            st.reset();
            bind_all(st, pos, singer_ids[pos]);
            st.exec();
        }
    });
}

// Binds a kept JSON value as the value it was stored as.
void bind_json(SQLite::Statement& st, int index, const json::Json& v) {
    // is_number() is true for integers too, so this test has to come first; otherwise whole
    // numbers would pass through double, which is exact only up to 2^53.
    if (v.is_number_integer()) {
        st.bind(index, v.get<int64_t>());
    } else if (v.is_number()) {
        st.bind(index, v.get<double>());
    } else if (v.is_string()) {
        st.bind(index, v.get<std::string>());
    } else if (v.is_boolean()) {
        st.bind(index, v.get<bool>() ? 1 : 0);
    } else {
        // A bound NULL overrides the column's default, so a missing key is stored as NULL and
        // read_queue_row() turns it into 0. For singer_id, path and pos, which are NOT NULL, it
        // makes the insert fail.
        st.bind(index);  // null, a missing member, or anything a queue column cannot hold
    }
}

// Same order as the column list of the INSERT in restore_tonight(), since the values are bound by
// position. The id is left out so that SQLite gives each row a new one.
const char* const RESTORED_COLUMNS[] = {"singer_id", "path", "artist", "title", "discid",
                                        "duration",  "key",  "tempo",  "pos",   "added"};

}  // namespace

QList<qint64> ShowDB::rotation() const {
    return guarded([&] {
        const KeptStatements::Use st = _kept.use("SELECT singer_id FROM rotation ORDER BY pos");
        QList<qint64> ids;
        while (st->executeStep()) ids << st->getColumn(0).getInt64();
        return ids;
    });
}

void ShowDB::set_rotation(const QList<qint64>& singer_ids) {
    Transaction tx(con());
    store_rotation(con(), singer_ids);
    tx.commit();
}

QSet<qint64> ShowDB::existing_singers(const QList<qint64>& ids) const {
    return guarded([&] {
        SQLite::Statement st(con(), "SELECT 1 FROM singers WHERE id=?");
        QSet<qint64> found;
        // One prepared statement serves every id. Unknown ids are simply absent from the result,
        // and repeated ones collapse in the set.
        for (qint64 id : ids) {
            st.reset();
            bind_all(st, id);
            if (st.executeStep()) found.insert(id);
        }
        return found;
    });
}

json::Json ShowDB::queue_snapshot() const {
    return guarded([&] {
        SQLite::Statement st(con(), "SELECT * FROM queue ORDER BY singer_id, pos");
        json::Json rows = json::Json::array();
        while (st.executeStep()) {
            json::Json row = json::Json::object();
            for (int i = 0; i < st.getColumnCount(); ++i) {
                const SQLite::Column c = st.getColumn(i);
                json::Json& v = row[c.getName()];
                // The switch follows the type of the stored value, not the declared column type,
                // so that bind_json() can later bind the same kind of value again.
                switch (c.getType()) {
                case SQLITE_INTEGER: v = c.getInt64(); break;
                case SQLITE_FLOAT: v = c.getDouble(); break;
                case SQLITE_NULL: v = nullptr; break;
                default: v = c.getString(); break;
                }
            }
            rows.push_back(std::move(row));
        }
        return rows;
    });
}

// Saved singers, history and remembered settings are untouched.
void ShowDB::clear_tonight() {
    Transaction tx(con());
    exec(con(), "DELETE FROM rotation");
    exec(con(), "DELETE FROM queue");
    tx.commit();
}

// Kept rows are added beside whatever is queued already, with their old places, while the rotation
// is replaced. Empty rows restore the rotation alone.
void ShowDB::restore_tonight(const json::Json& rows, const QList<qint64>& rotation) {
    Transaction tx(con());
    guarded([&] {
        SQLite::Statement st(con(),
                             "INSERT INTO queue(singer_id, path, artist, title, discid, duration, key, tempo, pos, added) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        for (const json::Json& row : rows) {
            if (!row.is_object()) throw ValueError(QStringLiteral("a kept queue entry is not an object"));
            st.reset();
            st.clearBindings();
            int index = 0;
            for (const char* column : RESTORED_COLUMNS) {
                const auto it = row.find(column);
                bind_json(st, ++index, it == row.end() ? json::Json() : *it);
            }
            st.exec();
        }
    });
    store_rotation(con(), rotation);
    tx.commit();
}

}  // namespace velmora::db
