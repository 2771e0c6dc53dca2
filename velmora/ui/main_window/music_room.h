#pragma once
// The room the Background Music tab takes in the host window: the video preview and the
// waveform make way (the preview moves into "On the screens"), the queue goes under the
// rotation, and all of it comes back as it was; and moving the music window between the tab and
// a window of its own, remembered in the setting "bgm_own_window". The host window makes it with
// its section tabs and owns it; it sees of the window only its MusicRoomHost.
//
// GUI thread only.

#include "velmora/ui/main_window/host_context.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QDockWidget;
class QFrame;
class QMainWindow;
class QStackedWidget;
class QTabBar;
class QWidget;

namespace velmora::config { class Settings; }

namespace velmora::ui {

namespace bgm_window { class BgmWindow; }
struct BgmPreview;

// What the room uses of the host window. The references name the window's own objects and
// slots, which outlive the room.
struct MusicRoomHost {
    // The show's objects, the window, the status line, the guard and the notices.
    HostContext& ctx;
    // The docks by key ("preview", "queue", "waveform", "rotation", ...).
    const QHash<QString, QDockWidget*>& docks;
    // The central stack and the library page in it.
    QStackedWidget* const& center;
    QFrame* const& library_panel;
    // The host's video preview and the panel it comes from.
    QStackedWidget* const& preview_stack;
    QWidget* const& preview_panel;
    // The "On the screens" box (null before it is made), the music window (null before it is
    // made) and the section tab bar (null without one).
    const std::unique_ptr<BgmPreview>& preview_box;
    bgm_window::BgmWindow* const& music_window;
    QTabBar* const& section_tabs;
    // Shows section `i` (0 Karaoke, 1 Background Music).
    std::function<void(int)> show_section;
    // Checks the preview's surface after it moved; greys View > Video Preview while the preview
    // is in the box; moves the box's player to its surface's new native window.
    std::function<void()> check_preview_surface;
    std::function<void()> sync_preview_menu;
    std::function<void()> reattach_preview;
};

class MusicRoom : public QObject {
    Q_OBJECT
public:
    MusicRoom(MusicRoomHost host, QObject* parent);
    ~MusicRoom() override;

    // With `on`, hides the docked and shown preview, queue and waveform (the preview moves into
    // "On the screens", the queue comes back under the rotation) after saving the layout; once
    // made, asking again changes nothing. Without, gives it all back and restores that layout.
    void make_room(bool on);
    // The music window's dock button: out to its own window from the tab, back in otherwise.
    void toggle_dock();
    // Out of the tab into a window of its own (1000 x 600), back on Karaoke; remembered.
    void pop_out();
    // Into the tab, shown there with the room made; remembered. Nothing without section tabs.
    void dock_in();

    // What tests read: the docks moved for the room ("queue@rot": the queue under the rotation;
    // none while the karaoke layout is in force), and the layout from just before it was made.
    const std::optional<QStringList>& room() const { return _room; }
    const QByteArray& room_state() const { return _room_state; }

private:
    MusicRoomHost _host;
    std::optional<QStringList> _room;
    QByteArray _room_state;
};

}  // namespace velmora::ui
