#pragma once
// The host window's night: the start-up New Night offer, New Night with its backup, bringing the
// cleared rotation back, putting the last sung song back, and the Night Recap.
//
// GUI thread only.

#include "velmora/ui/main_window/host_context.h"

#include <QString>

#include <functional>

class QWidget;

namespace velmora::playback { class PlaybackEngine; }
namespace velmora::show { class ShowManager; }

namespace velmora::ui {

class ShowSelection;
struct HostServices;

class NightAdmin {
public:
    // What the night uses of the host window; the objects named outlive it.
    struct Host {
        // The show's objects, the window, the status line, the guard and the notices.
        HostContext& ctx;
        // The host's selected singer, dropped by New Night.
        ShowSelection& selection;
        // The karaoke engine (New Night waits for its song to stop); null when there is none.
        std::function<const playback::PlaybackEngine*()> engine;
        // The automatic archive taken before the clearing, under `reason`.
        std::function<void(const QString& reason)> auto_backup;
        // What the Night Recap window may use of the window.
        std::function<HostServices()> services;
    };

    explicit NightAdmin(Host host);

    // The start-up offer of a New Night when the last show was long enough ago.
    void _maybe_new_night();
    // New Night after the host said Yes: the backup, the clearing, the status line.
    void new_night_steps();
    void on_new_night();
    void on_bring_back_rotation();
    void on_undo_last();
    void on_night_recap();

private:
    Host _host;
};

}  // namespace velmora::ui
