#pragma once
// The host window's section tabs (Karaoke and Background Music) in the menu bar's corner and what
// hangs on them: the room the music tab takes (MusicRoom, made here and owned), the music window,
// made once and shown in the tab or as a window of its own, its "On the screens" box with the
// muted player that follows the screens' music video, and the check that keeps the preview
// player on the preview surface's present native window. The host window makes it before its
// widgets and hands it only what it uses (SectionTabs::Host); the tabs are built with the menus.
//
// GUI thread only.

#include "velmora/ui/main_window/host_context.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QDockWidget;
class QFrame;
class QMainWindow;
class QStackedWidget;
class QTabBar;
class QWidget;

namespace velmora::config { class Settings; }
namespace velmora::mpvplayer { class MpvProcess; }
namespace velmora::playback { class PlaybackEngine; }

namespace velmora::ui {

namespace bgm_window { class BgmWindow; }
class MusicControl;
class MusicRoom;
class VideoSurface;
struct BgmPreview;
struct HostWidgets;

class SectionTabs : public QObject {
    Q_OBJECT
public:
    // What the section tabs use of the host window. The references name the window's own objects
    // and pointer slots, which outlive the tabs; the widgets are null until the window's interface
    // is built.
    struct Host {
        // The show's objects, the window, the status line, the guard and the notices.
        HostContext& ctx;
        // The docks by key ("preview", "queue", ...), as the window's layout keeps them.
        const QHash<QString, QDockWidget*>& docks;
        // The central stack and the library page in it.
        QStackedWidget* const& center;
        QFrame* const& library_panel;
        // The panel the host's video preview comes from.
        QWidget* const& preview_panel;
        // The window's named widgets (filled by _build_ui, which the tabs come before): the
        // preview's stack and surface, and the tab bar (null without one), which
        // _build_section_tabs sets.
        HostWidgets& ui;
        // The music control, made with the window's controls.
        MusicControl* const& music;
        // Opens the feedback form about `topic`.
        std::function<void(const QString& topic)> open_feedback;
    };

    // A child of `parent` (the host window).
    SectionTabs(Host host, QObject* parent);
    ~SectionTabs() override;

    // ---- section tabs -----------------------------------------------------------------------
    // Makes the music tab's room (once), then the tab bar when background music is on.
    void _build_section_tabs();
    void _style_section_tabs();
    void _show_section(int i);
    void _section_changed(int i);
    void _sync_preview_menu();
    // The room the music tab takes and the music window's docking (music_room.h); made with the
    // section tabs.
    MusicRoom& music_room() const { return *_music_room; }

    // ---- the music window and "On the screens" ----------------------------------------------
    bgm_window::BgmWindow* _ensure_bgm_win();
    BgmPreview* _bgm_pv_widget();
    // What tests read of the music tab: the "On the screens" box (null before it is made).
    BgmPreview* bgm_preview() const { return _bgm_pv.get(); }
    QList<mpvplayer::MpvProcess*> _bgm_pv_list();
    void _bgm_pv_reattach();
    // The music window as made (null before); the setter is a seam for tests that put a window of
    // their own in its place, and the close's as it lets the window go. The slot is the music
    // control's view of it.
    bgm_window::BgmWindow* bgm_win() const { return _bgm_win; }
    void set_bgm_win(bgm_window::BgmWindow* win) { _bgm_win = win; }
    bgm_window::BgmWindow*& bgm_win_slot() { return _bgm_win; }

    // Moves the preview player to the preview surface's present native window.
    void _check_preview_surface();

private:
    Host _host;
    // Background Music tab: its room, made by the first _build_section_tabs (a child of the window).
    MusicRoom* _music_room = nullptr;
    // The "On the screens" box, made with the music window; none before.
    std::unique_ptr<BgmPreview> _bgm_pv;
    // The background-music window, once made; none before.
    bgm_window::BgmWindow* _bgm_win = nullptr;
};

}  // namespace velmora::ui
