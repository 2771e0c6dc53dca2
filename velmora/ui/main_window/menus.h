#pragma once
// The host window's menu bar and shortcuts: the five menus, whose entries call the commands of the
// window's other concerns, the View menu's layout lock, the Video menu's display-scaling switch,
// and the keys bound application-wide (transport, volume, key and sync, the pads). The host window
// makes it once its blocks are built and hands it only what it uses (HostMenus::Host); the entries
// and shortcuts are children of the window.
//
// GUI thread only.

#include "velmora/ui/main_window/host_context.h"
#include "velmora/ui/main_window/host_widgets.h"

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
class SongControls;
class MusicControl;
class NightAdmin;
class PhoneRequestsHost;
class SectionTabs;
class SettingsApply;
class SheetRequests;
class ShowBackups;
class SongbookExport;
class SongMakerLink;
class Soundboard;
class StepVolume;
class Transport;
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
        // The window's named widgets, which the shortcuts reach; the menus make its two entries
        // act_lock and act_dpi.
        HostWidgets& ui;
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
        SongControls& song_controls;
        Soundboard& soundboard;
        SectionTabs& sections;
        Transport& transport;
        SettingsApply& settings_apply;
        PhoneRequestsHost& phone;
        SongMakerLink& maker;
        // The update checks, made after the menus.
        std::function<UpdateOffers&()> updates;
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
