#pragma once
// The host window's rotation of singers at work: drawing the rotation list, adding a typed
// singer, selecting (from the list, or the singer the Requests Inbox hands over), storing a
// dragged order, the rotation list's right-click menu, starting a singer's next song at once,
// renaming and removing (songs dropped on a singer row are the queue's, queue_control.h). The
// list, its count, the add-singer edit and its completer's names are the window's widgets (made
// by _build_rotation_panel, before this class); it is handed them with the rest it uses of the
// window (RotationControl::Host).
//
// GUI thread only.

#include "velmora/ui/main_window/host_context.h"
#include "velmora/ui/main_window/host_widgets.h"
#include "velmora/base/json.h"

#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidgetItem;
class QMenu;
class QPoint;
class QStringListModel;
class QWidget;

namespace velmora::db { class ShowDB; }
namespace velmora::playback { class PlaybackEngine; }
namespace velmora::show { class ShowManager; }

namespace velmora::ui {

class NextSongCheck;
class QueueControl;
class RotationList;
class ShowSelection;
class TurnRunner;
class WaitEstimates;

class RotationControl {
public:
    // What the rotation uses of the host window. The references name the window's own objects
    // and members, which outlive it; the rotation panel's widgets are made before it.
    struct Host {
        // The show's objects, the window, the status line, the guard and the notices.
        HostContext& ctx;
        // The host's selected singer: kept by the list, cleared when they leave the rotation.
        ShowSelection& selection;
        // The waits shown on each row and the changeover they are built on.
        WaitEstimates& waits;
        // The next song's file problem, shown on the next singer's row.
        NextSongCheck& next_check;
        // Starting a queued song at once ("Sing Now").
        TurnRunner& turns;
        // Its widgets: the rotation panel's.
        const RotationWidgets& ui;
        // The selected singer's queue (redrawn when the selection changes), and the question
        // which singer (the menu's "Add singer...").
        QueueControl& queue;
        // A singer's song history (the singer windows are the administration's, above the show).
        std::function<void(qint64 sid)> open_history;
    };

    explicit RotationControl(Host host);
    RotationControl(const RotationControl&) = delete;
    RotationControl& operator=(const RotationControl&) = delete;

    // Draws the rotation list in place, its count and the add-singer edit's names.
    void refresh_rotation();

    // ---- adding singers ----
    void on_add_singer();

    // ---- the list ----
    void on_rotation_select(QListWidgetItem* cur, QListWidgetItem* _prev);
    // Makes `sid` the selected singer and redraws every view; `note_key`, when given, is the key
    // change left for the next song queued for them (none drops one left before). The Requests
    // Inbox's hand-over.
    void select_singer(qint64 sid, std::optional<int> note_key);
    void on_rotation_reordered();
    // The rotation list's right-click menu for a singer row (none: the click was below the
    // rows), not yet shown; on_rotation_menu runs it.
    QMenu* rotation_menu(std::optional<qint64> sid);
    void on_rotation_menu(const QPoint& pos);

    // ---- singer actions ----
    void rename_singer(qint64 sid);
    void remove_singer(qint64 sid);
    // The singer of the list's current row (none: no row is current).
    std::optional<qint64> current_singer() const;

private:
    // ---- its own steps ----------------------------------------------------------------
    void on_play_singer_now();

    Host _host;
};

}  // namespace velmora::ui
