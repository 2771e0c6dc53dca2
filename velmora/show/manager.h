#pragma once
// ShowManager: tonight's show on top of the show database. The rotation of singers with its turn
// arrow, the singers on break, the song being sung now and when the night started; every change
// is written to the database at once, in one transaction, and then announced with `changed`.
// A change that fails leaves the show (stored and in memory) exactly as it was.
//
// Implemented across velmora/show/ by concern:
//   manager.cpp  construction, saved show state, the activity clock, turn order
//   turns.cpp    adding and removing singers, breaks, moving the turn arrow, who is up next
//   waits.cpp    wait estimates
//   songs.cpp    queued songs, the playing turn and putting the last song back
//   new_night.cpp New Night and bringing the last rotation back
//
// Main (GUI) thread only: it uses the main thread's ShowDB and emits `changed` there.

#include "velmora/base/errors.h"
#include "velmora/db/showdb.h"
#include "velmora/db/sql.h"
#include "velmora/show/not_kept.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <optional>
#include <type_traits>
#include <utility>

namespace velmora::show {

// One singer's place in the wait list: seconds until they go up.
struct Wait {
    qint64 singer_id = 0;
    double seconds = 0.0;
    bool operator==(const Wait&) const = default;
};

// How many singers go up before one singer, and the singer's wait; ahead -1 when the singer is
// not waiting (not in the rotation, on break, on stage, or beyond the listed singers).
struct WaitInfo {
    int ahead = -1;
    double seconds = 0.0;
    bool operator==(const WaitInfo&) const = default;
};

// The singer up next and their next song (none when they have nothing queued but the song
// playing now); both none when nobody is waiting.
struct NextUp {
    std::optional<qint64> singer;
    std::optional<db::QueueRow> item;
};

// Whether a song that ended counts as sung: played to its end ("eof"), or stopped ("stopped")
// at or after `threshold` seconds. Any other end (an error, a quit) never does.
bool counts_as_sung(const QString& reason, double played, double threshold);

// A turn closed by its song's end: the song's queue row as it was (none when the row went while
// it played) and whether it went to the history.
struct EndedTurn {
    std::optional<db::QueueRow> row;
    bool sung = false;
};

// The last song that finished as sung, as its queue row was when it finished.
struct FinishedSong {
    qint64 singer_id = 0;
    db::QueueRow row;
};

class ShowManager : public QObject {
    Q_OBJECT
public:
    using QueueRow = velmora::db::QueueRow;
    using ShowDB = velmora::db::ShowDB;

    // The length counted for a singer without a usable song length (3:35).
    static constexpr double NO_SONG_SECONDS = 215.0;
    // What the host is told when New Night could not keep its copy and so changed nothing.
    static const QString NEW_NIGHT_NOT_KEPT;

    // Loads the saved show state (and moves a song that was playing when the program last
    // stopped into interrupted_item/_pos/_at). Emits nothing; database errors pass on.
    explicit ShowManager(ShowDB& sdb);

    ShowDB& db() const { return _db; }

    // ---- state the rest of the program reads ----
    // The turn arrow: the singer whose turn it was last.
    std::optional<qint64> current_singer() const { return _current_singer; }
    std::optional<qint64> playing_item() const { return _playing_item; }
    std::optional<qint64> on_stage() const { return _on_stage; }
    const QSet<qint64>& away() const { return _away; }
    const QString& night_started() const { return _night_started; }
    // The song that was playing when the program last stopped without finishing it.
    std::optional<qint64> interrupted_item() const { return _interrupted_item; }
    double interrupted_pos() const { return _interrupted_pos; }
    const QString& interrupted_at() const { return _interrupted_at; }
    // The window sets it to none once it has offered to resume the song.
    void set_interrupted_item(std::optional<qint64> item) { _interrupted_item = item; }
    // Where a new singer goes: "bottom", "fair" or "next" (the window sets it from the setting).
    const QString& new_singer_position() const { return _new_singer_position; }
    void set_new_singer_position(const QString& policy) { _new_singer_position = policy; }

    // ---- core ----
    // Tonight's rotation as stored (read afresh each call).
    QList<qint64> rotation() const;
    // Turn order: everyone after the arrow's singer, wrapping, the arrow's singer last; the
    // whole rotation when the arrow is none or not in it.
    QList<qint64> cycle() const;
    // Moves the turn arrow and saves it; emits nothing.
    void set_current(std::optional<qint64> sid);
    // When the show was last used: the stored activity time, else the night's start.
    QString last_activity() const;

    // ---- rotation order and turns ----
    // Adds a singer by typed name (creating the saved singer when needed) and places a newcomer
    // by the new-singer policy; none (and nothing stored) for a blank name.
    std::optional<qint64> add_singer(const QString& name);
private:
    // Inserts sid (not in rot) where the new-singer policy puts it.
    void _insert_new(QList<qint64>& rot, qint64 sid) const;
public:
    void set_away(qint64 sid, bool away);
    void remove_from_rotation(qint64 sid);
    // The given singers first in that order, the others after them in their order; unknown ids
    // are dropped.
    void set_order(const QList<qint64>& order);
    // Puts the arrow just before sid (and ends sid's break); nothing for the singer on stage or
    // one not in the rotation.
    void make_next(qint64 sid);
    // The next singers in turn order without those on break, the singer on stage last.
    QList<qint64> upcoming(int n = 4, bool require_songs = false) const;
    // The next singer and their first song that is not playing; a query only, which changes
    // nothing another reader sees.
    NextUp next_up() const;
    // Passes the next singer's turn: the arrow goes on them.
    void skip_next();

    // ---- wait estimates ----
    // Every waiting singer in the order they go up, with seconds until then. Computed afresh
    // on each call: callers needing several singers' waits take this list once and use wait_of.
    QList<Wait> wait_list(double remaining_now = 0.0, double changeover = 45.0) const;
    WaitInfo wait_info(qint64 sid, double remaining_now = 0.0, double changeover = 45.0) const;
    static WaitInfo wait_of(const QList<Wait>& waits, qint64 sid);

    // ---- queued songs and the playing turn ----
    // Queues a song at the end of the singer's queue (placing a singer who is not in the
    // rotation by the new-singer policy first) and starts unpacking a zipped song in the
    // background; returns the new queue id.
    qint64 add_song(qint64 sid, const velmora::db::SongRecord& song);
    // Removes a queued song; the song playing now cannot be removed.
    void remove_song(qint64 qid);
    void reorder_queue(qint64 sid, const QList<qint64>& ids);
    // Sets a queued song's key and tempo (none keeps the stored value) and remembers them for
    // this singer and song.
    void set_item_settings(qint64 qid, std::optional<int> key, std::optional<int> tempo);
    // Marks a queued song playing and puts the turn arrow on its singer; none for an unknown id.
    std::optional<QueueRow> start_item(qint64 qid);
    // Saves how far the playing song is (to a tenth of a second) and when; no signal. Never
    // waits for the database's lock. With the database's log thread (DiskSync) the position is
    // handed to it, which writes the newest one while this song still plays (true: handed over);
    // without one it is written here, false (nothing stored) when another connection holds the
    // lock. False too when no song is playing; the next call stores the position then current.
    bool save_position(double secs);
    // Ends the playing turn. A sung song moves to the history and can be put back with
    // undo_last; a song not sung stays in its place in the queue.
    void finish_item(bool sung);
    // Closes the playing turn for a song that ended with the player's `reason` after `played`
    // seconds: sung (counts_as_sung) it moves to the history, else it stays queued. None when
    // no song was playing.
    std::optional<EndedTurn> end_turn(const QString& reason, double played, double threshold);
    // Points a queued song at the file it was found at after it moved; no signal.
    void relocate_item(qint64 qid, const QString& path);
    // Puts the last sung song back at the top of its singer's queue and makes them next;
    // returns the singer's name, none when there is nothing to undo.
    std::optional<QString> undo_last();
    const std::optional<FinishedSong>& last_finished() const { return _last_finished; }

    // ---- New Night ----
    // Clears tonight's rotation and every queue after keeping a copy of them, in one step: when
    // the copy cannot be kept, nothing is cleared and UserError NEW_NIGHT_NOT_KEPT is raised.
    void new_night();
    bool has_prev_night() const;
    // Brings back the singers of the kept copy who are not in tonight's rotation, with their
    // songs; returns how many came back.
    int restore_prev_night();
    // Keeps a copy of the rotation and the queues (nothing when the rotation is empty).
    void snapshot();

Q_SIGNALS:
    void changed();
    // A change the host made could not be written (a full disk, an I/O error, a lock kept by
    // another program): `sentence` says what was not kept and why. Nothing of it is stored or
    // held; the change's caller gets the same sentence as a NotKeptError.
    void not_kept(const QString& sentence);

protected:
    // Runs one show change: its database writes in one transaction (a part of the caller's when
    // one is open) and, when any step fails, the manager's own state put back as it was before
    // the error passes on. Returns what `change` returns.
    template <class F>
    decltype(auto) _as_one_change(F&& change);
    // The same for a change the host made: when the database cannot write it (a full disk, an
    // I/O error, a lock another program keeps: cannot_write()), the failure passes on as a
    // NotKeptError (SQLite's codes kept) saying "<what>: <why>." (not_kept.h), with `what()`
    // naming the change ("Ann was not added"), and `not_kept` is emitted. Other failures pass
    // on as they are.
    template <class F, class W>
    decltype(auto) _as_one_change(F&& change, W&& what);
    // make_next without the signal; true when the arrow or the break mark moved.
    bool make_next_quietly(qint64 sid);

    // The wall clock in seconds since the epoch, with its fraction.
    virtual double wall_time() const;
    // Saves the away set as "3,12".
    void save_away();
    // The singer before sid in rot (the last one for the top singer).
    static qint64 singer_before(const QList<qint64>& rot, qint64 sid);

    ShowDB& _db;
    std::optional<qint64> _current_singer;
    std::optional<qint64> _playing_item;
    std::optional<qint64> _on_stage;
    std::optional<qint64> _interrupted_item;
    double _interrupted_pos = 0.0;
    QString _interrupted_at;
    QString _new_singer_position;
    QSet<qint64> _away;
    QString _night_started;
    double _last_touch = 0.0;
    std::optional<FinishedSong> _last_finished;

private:
    // A song starts or ends: a play position handed over before is never written.
    void _play_changed();
    // The state a failed change puts back.
    struct Kept {
        std::optional<qint64> current_singer, playing_item, on_stage, interrupted_item;
        QSet<qint64> away;
        QString night_started;
        std::optional<FinishedSong> last_finished;
    };
    Kept _kept() const;
    // A singer's name for the host's sentence; "The singer" when the database cannot say.
    QString _name_for_host(qint64 sid) const;
    // True when no transaction is open on the connection (a change is not part of another).
    bool _outermost() const;
    // Passes the database error being handled on as the host's sentence (see _as_one_change).
    [[noreturn]] void _not_kept(const QString& what, bool outermost);
    void _put_back(Kept&& kept);
    // Records activity at most once per 30 seconds; connected to `changed` before anyone else.
    void _touch();
};

template <class F>
decltype(auto) ShowManager::_as_one_change(F&& change) {
    Kept before = _kept();
    try {
        db::Transaction tx(_db.con());
        if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
            change();
            tx.commit();
        } else {
            auto result = change();
            tx.commit();
            return result;
        }
    } catch (...) {
        _put_back(std::move(before));
        throw;
    }
}

template <class F, class W>
decltype(auto) ShowManager::_as_one_change(F&& change, W&& what) {
    const bool outermost = _outermost();
    try {
        return _as_one_change(std::forward<F>(change));
    } catch (const DatabaseError& e) {
        if (!cannot_write(e.code())) throw;
        _not_kept(what(), outermost);
    }
}

}  // namespace velmora::show
