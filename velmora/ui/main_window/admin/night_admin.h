#pragma once
// The host window's night: the start-up New Night offer, New Night with its backup, bringing the
// cleared rotation back, putting the last sung song back, and the Night Recap.
//
// GUI thread only.

#include "velmora/ui/main_window/host_context.h"

#include <QString>

class QWidget;

namespace velmora::playback { class PlaybackEngine; }
namespace velmora::show { class ShowManager; }

namespace velmora::ui {

class ShowBackups;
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
        // The backups: New Night takes its automatic archive before the clearing, which waits for
        // it to be written (or to fail).
        ShowBackups& backups;
    };

    explicit NightAdmin(Host host);

    // The start-up offer of a New Night when the last show was long enough ago.
    void _maybe_new_night();
    // New Night after the host said Yes: the backup, and once it is written the clearing and the
    // status line.
    void new_night_steps();
    void on_new_night();
    void on_bring_back_rotation();
    void on_undo_last();
    void on_night_recap();

private:
    // True, after telling the host to stop it first, while a song is loaded.
    bool _song_loaded();
    void _clear_night();

    Host _host;
};

}  // namespace velmora::ui
