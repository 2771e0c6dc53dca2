#pragma once
// The host window's section tabs (Karaoke and Background Music) in the menu bar's corner and what
// hangs on them: the room the music tab takes (MusicRoom, made here and owned), the music window,
// made once and shown in the tab or as a window of its own, its "On the screens" box with the
// muted player that follows the screens' music video, and the check that keeps the preview
// player on the preview surface's present native window. The host window makes it after its
// widgets, its layout and its music control, and hands it only what it uses (SectionTabs::Host);
// the tabs are built with the menus.
//
// GUI thread only.

#include "velmora/ui/main_window/probe.h"
#include "velmora/ui/main_window/host_context.h"
#include "velmora/ui/main_window/host_widgets.h"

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

class SectionTabs : public HostObject {
    Q_OBJECT
public:
    // What the section tabs use of the host window. The references name the window's own objects
    // and the concerns made before the tabs, which outlive them.
    struct Host {
        // The show's objects, the window, the status line, the guard and the notices.
        HostContext& ctx;
        // The docks by key ("preview", "queue", ...), as the window's layout keeps them.
        const QHash<QString, QDockWidget*>& docks;
        // Their widgets: the central stack and the tab bar (null without one), which the tabs
        // answer and style.
        const SectionWidgets& ui;
        // Others' widgets they show or place: the library panel (the central stack's first
        // page), the preview's surface (whose native window the preview player follows), and the
        // preview's stack with the panel it comes from (the music room moves the stack into "On
        // the screens" and back).
        QWidget* library_page;
        const VideoSurface* preview_video;
        QWidget* preview_stack;
        QWidget* preview_panel;
        // The music control, made with the window's controls: its engine, its screens' follower
        // and its options' save.
        MusicControl& music;
    };

    // The host window owns it and gives no parent; `parent` is for tests that make one alone.
    SectionTabs(Host host, QObject* parent);
    ~SectionTabs() override;

    // ---- section tabs -----------------------------------------------------------------------
    // The tab bar, Karaoke current, in `window`'s menu bar corner; the window's build makes it
    // when background music is on for the run (named widget section_tabs).
    static QTabBar* make_tab_bar(QMainWindow& window);
    // Makes the music tab's room (once), then answers and styles the tab bar when there is one.
    void build_section_tabs();
    void style_section_tabs();
    void show_section(int i);
    void sync_preview_menu();

    // ---- the music window and "On the screens" ----------------------------------------------
    // The music button, menu entry and Ctrl+B: switches the section when the music window is a
    // tab; shows, raises or hides it as its own window; a box while the music isn't running.
    void open_bgm();
    bgm_window::BgmWindow* ensure_bgm_win();
    // What tests read of the music tab: the "On the screens" box (null before it is made).
    BgmPreview* bgm_preview() const { return _bgm_pv.get(); }
    QList<mpvplayer::MpvProcess*> bgm_pv_list();
    void bgm_pv_reattach();
    // The music window as made (null before, and once the close let it go); the tabs own it.
    bgm_window::BgmWindow* bgm_win() const { return _music_window; }
    // Whether the window has the section tab bar (made only with background music for the run).
    bool has_tab_bar() const { return _host.ui.section_tabs != nullptr; }
    // The central stack is theirs alone (the music room asks here): the library page shown, the
    // music window taken in as a page (shown with `shown`, else the current page stays), and let
    // go again with the library shown first.
    void show_library_page();
    void take_music_page(bool shown);
    void release_music_page();
    // The close's step: closes the music window and lets it go (deleted from the event loop).
    void close_bgm_window();

    // Moves the preview player to the preview surface's present native window.
    void check_preview_surface();

Q_SIGNALS:
    // The host asked the music window for the feedback form about `topic`.
    void feedback_wanted(const QString& topic);

private:
    // ---- what tests read and set through their probe (tests/support/probes.h) ----
    friend class test::Probe<SectionTabs>;
    // A window of the test's own in the music window's place.
    void set_bgm_win(bgm_window::BgmWindow* win) { _music_window = win; }
    // The room the music tab takes and the music window's docking (music_room.h); made with the
    // section tabs.
    MusicRoom& music_room() const { return *_music_room; }

    // ---- its own steps ----------------------------------------------------------------
    void _section_changed(int i);
    BgmPreview* _bgm_pv_widget();

    Host _host;
    // The music window, made by the first ensure_bgm_win: a page of the central stack, or a
    // window of its own without a parent, deleted with the host window.
    bgm_window::BgmWindow* _music_window = nullptr;
    // Background Music tab: its room, made by the first build_section_tabs (a child of the window).
    MusicRoom* _music_room = nullptr;
    // The "On the screens" box, made with the music window; none before.
    std::unique_ptr<BgmPreview> _bgm_pv;
};

}  // namespace velmora::ui
