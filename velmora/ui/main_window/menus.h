#pragma once
// The host window's menu bar and shortcuts: the five menus, whose entries call the commands of the
// window's other concerns, the View menu's layout lock, the Video menu's display-scaling switch,
// and the keys bound application-wide (transport, volume, key and sync, the pads). The host window
// makes it once its blocks are built and hands it only what it uses (HostMenus::Host); the entries
// and shortcuts are children of the window.
//
// GUI thread only.

#include "velmora/ui/main_window/host_context.h"

#include <QList>
#include <QString>

#include <functional>

class QAction;
class QLineEdit;
class QMainWindow;
class QPushButton;

namespace velmora::config { class Settings; }
namespace velmora::library { class LibraryManager; }

namespace velmora::ui {

class AudienceScreens;
class HistoryImports;
class LiveControls;
class MusicControl;
class NightAdmin;
class SectionTabs;
class SheetRequests;
class ShowBackups;
class SongbookExport;
class Soundboard;
class StepVolume;
class UpdateOffers;
class WindowLaunchers;
class WindowLayout;

class HostMenus {
public:
    // What the menus and shortcuts use of the host window. The references name the window's own
    // objects and slots, which outlive the menus.
    struct Host {
        // The show's objects, the window, the status line, the guard and the notices.
        HostContext& ctx;
        // The window: its menu bar, the parent of the entries and shortcuts and of the messages.
        // The window's slots of the entries the menus make.
        QAction*& act_lock;
        QAction*& act_dpi;
        // The Song Maker's entries, in menu order (shown while the Song Maker is available).
        QList<QAction*>& songmaker_actions;
        // The widgets the shortcuts reach, made before the menus.
        QPushButton* const& btn_mute;
        QPushButton* const& btn_display;
        QLineEdit* const& search;
        StepVolume* const& vol;
        // The concerns the entries call, made before the menus.
        NightAdmin& night;
        WindowLaunchers& launchers;
        SheetRequests& sheet_requests;
        HistoryImports& imports;
        ShowBackups& backups;
        SongbookExport& songbook_export;
        WindowLayout& layout;
        AudienceScreens& screens;
        MusicControl& music;
        LiveControls& live;
        Soundboard& soundboard;
        SectionTabs& sections;
        // The update checks, made after the menus.
        std::function<UpdateOffers&()> updates;
        // The window's own commands.
        std::function<void()> setup_requests;
        std::function<void()> open_live_settings;
        std::function<void()> open_song_maker_jobs;
        std::function<void()> open_studio_connect;
        std::function<void()> open_song_maker;
        std::function<void()> refresh_songmaker_menu;
        std::function<void(const QString& tab)> open_settings;
        std::function<void(const QString& path)> open_path;
        std::function<void()> on_play_pause;
        std::function<void()> on_stop;
        std::function<void()> on_stop_all;
        std::function<void()> on_restart;
        std::function<void()> on_next_singer;
    };

    explicit HostMenus(Host host);

    // The five menus, built once.
    void _build_menu();
    // The application-wide keys, built once after the section tabs.
    void _build_shortcuts();
    // The Video menu's display-scaling switch: written at once, in force from the next start.
    void _toggle_dpi(bool on);

private:
    // A slot that runs `fn` guarded under `name`.
    std::function<void()> _guarded(const char* name, std::function<void()> fn);

    Host _host;
};

}  // namespace velmora::ui
