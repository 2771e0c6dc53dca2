#pragma once
// The queue of the singer selected in the rotation: its rows in the queue list, the key and tempo
// of the selected queued song (live on the song playing now), the list's dragged order and its
// right-click menu, and queueing songs for a singer, the one door every added song goes through
// (the check for doubles with the host's question, notes on songs sung tonight, the saved key and
// tempo, a key change left by a request's note), with the question which singer when an action
// names none; and the songs dropped on the rotation and queue lists, those made from files found
// on the "drop-files" worker. The queue panel's widgets are the
// window's (made by _build_queue_panel); the window makes this class in its constructor and
// hands it only what it uses (QueueControl::Host).
//
// GUI thread only; the dropped files are read on a "drop-files" worker that answers here
// through a queued signal.

#include "velmora/ui/main_window/host_context.h"
#include "velmora/ui/main_window/host_widgets.h"
#include "velmora/base/json.h"
#include "velmora/ui/main_window/song_list.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

class QLabel;
class QMenu;
class QPoint;
class QWidget;

namespace velmora::config { class Settings; }
namespace velmora::db { class ShowDB; }
namespace velmora::library { class LibraryManager; }
namespace velmora::playback { class PlaybackEngine; }
namespace velmora::show { class ShowManager; }

namespace velmora::ui {

class QueueList;
class ShowSelection;
class TurnRunner;
struct QueueDouble;

class QueueControl : public HostObject {
    Q_OBJECT
public:
    // What the queue uses of the host window. The references name the window's own objects and
    // members, which outlive the control; the queue panel's widgets are made before it, and it
    // answers the list's own signals.
    struct Host {
        // The show's objects, the window, the status line, the guard and the notices.
        HostContext& ctx;
        // The host's selected singer, whose queue the list shows, and the key a request's note
        // leaves for their next song.
        ShowSelection& selection;
        // Its widgets: the queue panel's header, list and key and tempo pills.
        const QueueWidgets& ui;
        // Starts a queue row now (with its question before an interruption).
        TurnRunner& turns;
    };

    explicit QueueControl(Host host, QObject* parent = nullptr);

    // ---- the queue list ---------------------------------------------------------------------
    // Draws the selected singer's queue (the header names them), keeping the selected row.
    void refresh_queue();
    // The queue id of the selected row, or none.
    std::optional<qint64> current_item_id();
    // Steps the selected queued song's key and tempo (the selected singer's first song when no
    // row is selected), live on the engine when it is the song playing now. Guarded
    // ("adjust_item").
    void adjust_item(int key = 0, int tempo = 0);
    // Library songs dropped on the list: queued for the selected singer (after the question
    // which singer when none is). Guarded ("on_songs_dropped_on_queue").
    void on_songs_dropped_on_queue(const SongList& songs);
    // The dragged order of the list, with the playing song kept first.
    void on_queue_reordered();
    // The queue list's right-click menu for one queued song, not yet shown; on_queue_menu runs it.
    QMenu* queue_menu(qint64 qid);

    // ---- queueing ---------------------------------------------------------------------------
    // Queues `songs` for singer `sid`: with `ask`, songs already waiting in a queue are first put
    // to the host; without, they are queued with a note. Answers how many were added (1 when a
    // request's key note was applied). Guarded ("queue_songs").
    std::optional<int> queue_songs(qint64 sid, const SongList& songs, bool ask = true);
    // Shifts the key of singer `sid`'s last queued song by `semitones` (a request's note).
    void apply_key_to_last(qint64 sid, int semitones);

    // ---- the singer songs are queued for ----------------------------------------------------
    // Asks which singer (new or existing), adds them and selects them; none when cancelled.
    std::optional<qint64> ask_singer();
    // Queues `songs` for the selected singer, after the question which singer when none is.
    void queue_for_selected(const SongList& songs);
    // Asks which singer and queues the songs for them.
    void queue_new_singer(const SongList& songs);
    // Songs dropped on the rotation list: queued for the singer of the row (-1: below the rows,
    // after the question which singer). Guarded ("on_songs_dropped_on_singer").
    void on_songs_dropped_on_singer(qint64 sid, const SongList& songs);

    // ---- dropped files ----------------------------------------------------------------------
    // Hands dropped file paths to the "drop-files" worker (queueing.h: songs_from_files); the
    // records come back through files_read to the handler of the list dropped on, with the
    // singer id taken at the drop (-1: no singer row; unused for the queue).
    enum class FileDrop { Rotation, Queue };
    void read_dropped_files(const QStringList& paths, FileDrop target, qint64 sid = -1);

Q_SIGNALS:
    // A drop's song records (target is a FileDrop), delivered queued on the GUI thread.
    void files_read(int target, qint64 sid, const velmora::ui::SongList& songs, int skipped);

private:
    // ---- its own steps ----------------------------------------------------------------
    // Shows the selected row's key and tempo on the pills (neutral ones with no row).
    void _update_item_controls();
    void on_queue_menu(const QPoint& pos);
    // Moves queue row `qid` to the top of the selected singer's queue (the playing song stays
    // first).
    void _queue_move(qint64 qid, bool top = true);
    QList<QueueDouble> _queue_doubles(qint64 sid, const SongList& songs);
    // The host's answer about the doubles: the songs to add, or none (add nothing).
    std::optional<SongList> _ask_about_doubles(qint64 sid, const SongList& songs, const QList<QueueDouble>& doubles);
    // A drop's song records back from the "drop-files" worker.
    void _on_files_read(int target, qint64 sid, const SongList& songs, int skipped);

    Host _host;
};

}  // namespace velmora::ui
