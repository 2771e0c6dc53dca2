#pragma once
// The room the Background Music tab takes in the host window: the video preview and the
// waveform make way (the preview moves into "On the screens"), the queue goes under the
// rotation, and all of it comes back as it was; and moving the music window between the tab and
// a window of its own, remembered in the setting "bgm_own_window". The section tabs make it and
// the host window owns it; it sees of the window only its MusicRoomHost.
//
// GUI thread only.

#include "velmora/ui/main_window/probe.h"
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
class SectionTabs;

// What the room uses of the host window. The references name the window's own objects and the
// section tabs that make the room, which outlive it.
struct MusicRoomHost {
    // The show's objects, the window, the status line, the guard and the notices.
    HostContext& ctx;
    // The docks by key ("preview", "queue", "waveform", "rotation", ...).
    const QHash<QString, QDockWidget*>& docks;
    // The host's video preview (the audience screens' stack of pages) and the panel it comes
    // from, which the room moves the preview between; the central stack is the section tabs' to
    // change.
    QWidget* preview_stack;
    QWidget* preview_panel;
    // The section tabs: the music window (null before it is made), showing a section (0 Karaoke, 1 Background Music), the "On the screens"
    // box (null before it is made), the preview surface check, View > Video Preview greyed while
    // the preview is in the box, and moving the box's player to its surface's new native window.
    SectionTabs& sections;
};

class MusicRoom : public HostObject {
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


private:
    // ---- what tests read and set through their probe (tests/support/probes.h) ----
    friend class test::Probe<MusicRoom>;
    // The docks moved for the room ("queue@rot": the queue under the rotation;
    // none while the karaoke layout is in force), and the layout from just before it was made.
    const std::optional<QStringList>& room() const { return _room; }
    const QByteArray& room_state() const { return _room_state; }

    MusicRoomHost _host;
    std::optional<QStringList> _room;
    QByteArray _room_state;
};

}  // namespace velmora::ui
