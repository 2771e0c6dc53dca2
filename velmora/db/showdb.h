#pragma once
// ShowDB: the main thread's handle on the show database. One class, implemented across the
// files of velmora/db/ by concern:
//   showdb.cpp   construction
//   state.cpp    show state values and queue look-ups
//   singers.cpp  saved singers, look-alike names and sign-up aliases
//
// Main thread only: the connection it opens belongs to the thread that made it. Worker threads
// open connections of their own with db::connect(). Every statement commits as it completes
// unless an operation says it runs in one transaction; inside a transaction the caller opened
// (db::Transaction on con()), everything is part of that one. Failures are thrown as the program's
// database errors (velmora/errors.h) unless an operation says otherwise.

#include "velmora/config/paths.h"
#include "velmora/db/disk_sync.h"
#include "velmora/db/records.h"
#include "velmora/db/song_records.h"
#include "velmora/db/sql.h"

#include <SQLiteCpp/Database.h>

#include <QList>
#include <QString>
#include <concepts>
#include <memory>
#include <optional>

namespace velmora::db {

class ShowDB {
public:
    // Opens the connection with db::connect() and readies it for the GUI thread (tune_for_gui),
    // with a DiskSync of its own bringing its commits to the disk (a database with a file);
    // nothing else (the schema is init_db's job).
    explicit ShowDB(const QString& path = config::DB_PATH());
    // Works on a connection the caller owns and keeps open for this object's lifetime; opens
    // nothing. Every method then runs inside whatever transaction is open on that connection.
    explicit ShowDB(SQLite::Database& borrowed);
    ShowDB(const ShowDB&) = delete;
    ShowDB& operator=(const ShowDB&) = delete;

    // The connection, for statements of the caller's own on the main thread.
    SQLite::Database& con() const { return *_con; }
    // The database's file, for a worker's connection of its own (database_file: empty for a
    // database without a file). Errors reach the caller.
    QString file() const;
    // What brings this object's commits to the disk (disk_sync.h); null for a borrowed
    // connection or a database without a file.
    DiskSync* disk_sync() const { return _sync.get(); }

    // ---- show state values (state.cpp) ----
    // The stored value of key `k` (none when it is stored as NULL), or `fallback` when the key
    // was never stored.
    std::optional<QString> get_state(const QString& k, const std::optional<QString>& fallback = std::nullopt) const;
    // Stores a value in its text form (integers in decimal, reals in the shortest form that
    // reads back the same, "83.4", "0.0"); none is stored as NULL. A text past KEPT_BYTES_MAX
    // (value_caps.h) throws ValueError and stores nothing.
    void set_state(const QString& k, const std::optional<QString>& v);
    void set_state(const QString& k, const QString& v) { set_state(k, std::optional<QString>(v)); }
    void set_state(const QString& k, const char* v) { set_state(k, std::optional<QString>(QString::fromUtf8(v))); }
    void set_state(const QString& k, std::nullopt_t) { set_state(k, std::optional<QString>()); }
    void set_state(const QString& k, double v);
    template <std::integral T>
    void set_state(const QString& k, T v) { _set_state_int(k, static_cast<qint64>(v)); }
    // Several values in one statement, a single write of the file, each stored as set_state
    // stores its text; nothing is stored when one is refused. A key given twice keeps the last.
    struct StateValue {
        QString k;
        std::optional<QString> v;
    };
    void set_states(const QList<StateValue>& values);

    // ---- queue look-ups (state.cpp) ----
    // One singer's queued songs in queue order (equal places by id).
    QList<QueueRow> queue(qint64 singer_id) const;
    std::optional<QueueRow> queue_item(qint64 item_id) const;
    qint64 queue_count(qint64 singer_id) const;
    // Removes one queued song; the others keep their places. An unknown id changes nothing.
    void remove_queue_item(qint64 item_id);

    // ---- saved singers (singers.cpp) ----
    // The singer's name as stored, "?" for an unknown id.
    QString singer_name(qint64 singer_id) const;
    // Renames to the cleaned new name; false (nothing changed) for an empty name or a name
    // another singer has in any ASCII capitals.
    bool rename_singer(qint64 singer_id, const QString& new_name);
    // Every saved singer with history counts, by name without regard to ASCII case; `search`
    // keeps the names that hold it literally ("%", "_" and "!" included).
    QList<SingerListRow> all_singers(const QString& search = QString()) const;
    // Times sung and the newest sung time.
    SingerStats singer_stats(qint64 singer_id) const;
    // The id of the saved singer with this name (capitals ignored, accents not), creating the
    // singer when there is none. Throws ValueError "empty singer name" for a blank name.
    qint64 find_or_create_singer(const QString& name);
    // The same look-up without creating; none for a blank or unknown name.
    std::optional<qint64> singer_id_for(const QString& name) const;
    // Saved singers who could be the person who typed `name` but are not the same name,
    // ranked by rank_similar(), at most `limit` of them.
    QList<SimilarSinger> similar_singers(const QString& name, const QList<qint64>& tonight = {}, int limit = 4) const;
    // Deletes the singer with their rotation, queue, history and remembered settings, in one
    // transaction (nothing is deleted when a step fails). Their aliases stay, unused.
    void delete_singer(qint64 singer_id);

    // ---- sign-up aliases (singers.cpp) ----
    // The singer a sign-up name was linked to; none for a blank name, an unknown name, a
    // deleted singer or a database that cannot answer (missing table, locked file...).
    std::optional<qint64> alias_for(const QString& typed) const;
    // Links a sign-up name to a singer, replacing a link of the same name in any ASCII capitals.
    // A blank name stores nothing.
    void remember_alias(const QString& typed, qint64 singer_id);
    // Removes the link; a database that cannot answer is ignored.
    void forget_alias(const QString& typed);

private:
    void _set_state_int(const QString& k, qint64 v);
    std::optional<qint64> _singer_by_name(const QString& cleaned) const;

    std::unique_ptr<DiskSync> _sync;            // outlives the connection whose commits it counts
    std::unique_ptr<SQLite::Database> _owned;  // empty for a borrowed connection
    SQLite::Database* _con = nullptr;
    // The statements of the look-ups the show runs at every turn and redraw, kept prepared on
    // the connection (and ended before an owned one closes).
    mutable KeptStatements _kept;

public:
    // rotation, queue, look-ups, prefs and history
    // (rotation.cpp: tonight's rotation, clearing it and bringing a kept copy back;
    //  queue.cpp: queueing, reordering and changing queued songs;
    //  lookups.cpp: who else has a song queued or sang it;
    //  history.cpp: remembered key and tempo, sung songs. Types in song_records.h.)
    // (rotation.cpp) Tonight's rotation: singer ids in order.
    QList<qint64> rotation() const;
    // Stores the whole rotation in this order, in one transaction. A repeated id fails and
    // leaves the rotation as it was.
    void set_rotation(const QList<qint64>& singer_ids);
    // Of these ids, the ones that are saved singers.
    QSet<qint64> existing_singers(const QList<qint64>& ids) const;
    // Every queued song of every singer, by singer and place, each row as an object of its
    // columns with the values as stored (integer, real, text or null).
    json::Json queue_snapshot() const;
    // Empties the rotation and every queue, in one transaction.
    void clear_tonight();
    // Inserts kept queue rows (objects as queue_snapshot gives them; each gets a new id) and
    // then stores the rotation, all in one transaction: nothing remains when a step fails.
    void restore_tonight(const json::Json& rows, const QList<qint64>& rotation);

    // (queue.cpp) Appends a song to the singer's queue with the singer's remembered key and
    // tempo for it (else 0 and 100); returns the new row's id. A song without a path (a null
    // QString) is refused with ValueError before anything is written.
    qint64 add_to_queue(qint64 singer_id, const SongRecord& song);
    // Gives the listed rows of this singer the places 0, 1, 2... in one transaction; ids of
    // other singers' rows change nothing, unlisted rows keep their places.
    void reorder_queue(qint64 singer_id, const QList<qint64>& item_ids);
    // Writes the values that are set; nothing runs when none is.
    void update_queue_item(qint64 item_id, const QueueItemUpdate& values);
    // The length of every queued row of this file, whoever queued it.
    void update_durations_for_path(const QString& path, double duration);
    // Puts a copy of a queue row at the top of the singer's queue (the others move down one
    // place) with a new id and time added, in one transaction; returns the new id.
    qint64 insert_queue_top(qint64 singer_id, const QueueRow& row);

    // (lookups.cpp) The key expression of a row's artist and title, for the table alias
    // (empty for none); the same form as song_key for a song with artist or title.
    static QString key_sql(const QString& alias = QString());
    // Names of rotation singers with the song queued (same artist and title, or same path).
    QStringList queued_by(const SongRecord& song) const;
    // The same for singers by id and name, also counting singer `also` in or out of the rotation.
    QList<SingerRef> queued_with_ids(const SongRecord& song, std::optional<qint64> also = std::nullopt) const;
    // Names of every singer who sang the song at or after `since` (stored time text).
    QStringList sung_since(const SongRecord& song, const std::optional<QString>& since) const;

    // (history.cpp) The singer's remembered key and tempo for a song: under its exact song key,
    // else the first stored song (in song key order) that matches it loosely; none otherwise.
    std::optional<KeyTempo> get_pref(qint64 singer_id, const SongRecord& song) const;
    // Remembers a key and tempo under the song's exact key; key 0 with tempo 100 forgets it.
    void save_pref(qint64 singer_id, const SongRecord& song, int key, int tempo);
    // A history row for a queued song, sung now.
    void add_history(qint64 singer_id, const QueueRow& item);
    // Moves a queued song that was sung into the history: the history row is written and the
    // queue row removed in one transaction.
    void move_to_history(qint64 singer_id, const QueueRow& item);
    // Takes back the singer's newest history row of exactly this path (at most one row).
    void remove_last_history(qint64 singer_id, const QString& path);
    std::optional<QString> last_sung(qint64 singer_id, const QString& path) const;
    // One record per song the singer sang (artist and title, else path), newest singing first.
    QList<HistorySong> history(qint64 singer_id) const;
    // History rows of the singer at or after `since`; none counts nothing.
    qint64 sung_tonight(qint64 singer_id, const std::optional<QString>& since) const;
    // Every saved singer's name, without regard to ASCII capitals.
    QStringList singer_names() const;
    // The song library by artist and title, for the song list export.
    QList<SongCsvRow> all_songs_csv_rows() const;
};

}  // namespace velmora::db
