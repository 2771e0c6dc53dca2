#pragma once
// ShowDB: the main thread's handle on the show database. One class, implemented across the
// files of velmora/db/ by concern:
//   showdb.cpp   construction
//   state.cpp    show state values and queue look-ups
//   singers.cpp  saved singers, look-alike names and sign-up aliases
//
// Main thread only: the connection it opens belongs to the thread that made it. Worker threads
// open connections of their own with db::connect(). Every statement commits as it completes
// unless an operation says it runs in one transaction. Failures are thrown as the program's
// database errors (velmora/errors.h) unless an operation says otherwise.

#include "velmora/config/paths.h"
#include "velmora/db/records.h"

#include <SQLiteCpp/Database.h>

#include <QList>
#include <QString>
#include <concepts>
#include <memory>
#include <optional>

namespace velmora::db {

class ShowDB {
public:
    // Opens the connection with db::connect(); nothing else (the schema is init_db's job).
    explicit ShowDB(const QString& path = config::DB_PATH());
    ShowDB(const ShowDB&) = delete;
    ShowDB& operator=(const ShowDB&) = delete;

    // The connection, for statements of the caller's own on the main thread.
    SQLite::Database& con() const { return *_con; }

    // ---- show state values (state.cpp) ----
    // The stored value of key `k` (none when it is stored as NULL), or `fallback` when the key
    // was never stored.
    std::optional<QString> get_state(const QString& k, const std::optional<QString>& fallback = std::nullopt) const;
    // Stores a value in its text form (integers in decimal, reals in the shortest form that
    // reads back the same, "83.4", "0.0"); none is stored as NULL.
    void set_state(const QString& k, const std::optional<QString>& v);
    void set_state(const QString& k, const QString& v) { set_state(k, std::optional<QString>(v)); }
    void set_state(const QString& k, const char* v) { set_state(k, std::optional<QString>(QString::fromUtf8(v))); }
    void set_state(const QString& k, std::nullopt_t) { set_state(k, std::optional<QString>()); }
    void set_state(const QString& k, double v);
    template <std::integral T>
    void set_state(const QString& k, T v) { _set_state_int(k, static_cast<qint64>(v)); }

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

    std::unique_ptr<SQLite::Database> _con;
};

}  // namespace velmora::db
