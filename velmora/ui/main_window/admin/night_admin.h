#pragma once
// The host window's night: the New Night offer (at the start, and at the first Next Singer after
// the show lay idle), New Night with its backup, bringing the cleared rotation back, putting the
// last sung song back, and the Night Recap.
//
// GUI thread only.

#include "velmora/ui/main_window/host_context.h"

#include <QString>

#include <optional>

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
    // The same offer at the host's Next Singer, for a program left open since the last show:
    // asked when no song is loaded and the start's rule holds (singers in the rotation, its last
    // change 8 hours ago or more), once for each time the show lay idle, the start's offer
    // included. True when the host said Yes: New Night takes the press.
    bool offer_at_next_singer();
    // New Night after the host said Yes: the backup, and once it is written the clearing and the
    // status line.
    void new_night_steps();
    void on_new_night();
    void on_bring_back_rotation();
    void on_undo_last();
    void on_night_recap();

private:
    // The offer: asks unless it asked already for the show's present last change; true on Yes,
    // after starting the New Night steps.
    bool _offer_new_night();
    // True, after telling the host to stop it first, while a song is loaded.
    bool _song_loaded();
    void _clear_night();

    Host _host;
    // The show's last change (ShowManager::last_activity) the offer last asked about, or whose
    // stored time did not parse: not asked about again.
    std::optional<QString> _asked_about;
};

}  // namespace velmora::ui
