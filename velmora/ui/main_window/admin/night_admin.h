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
    void maybe_new_night();
    // The same offer at the host's Next Singer, for a program left open since the last show:
    // asked when no song is loaded, the rotation has singers and no song was loaded for 8 hours
    // or more (since the last one, or since the start), once for each such spell. The question
    // names when a song was last loaded. True when the host said Yes: New Night takes the press.
    bool offer_at_next_singer();
    // A song is loaded (the karaoke engine's state changed while one is): the show is in use.
    void note_song_loaded();
    // New Night after the host said Yes: the backup, and once it is written the clearing and the
    // status line.
    void new_night_steps();
    void on_new_night();
    void on_bring_back_rotation();
    void on_undo_last();
    void on_night_recap();

private:
    // Asks `question` ("New night?"); on Yes starts the New Night steps and gives true.
    bool _ask_new_night(const QString& question);
    // True, after telling the host to stop it first, while a song is loaded.
    bool _song_loaded();
    void _clear_night();

    Host _host;
    // When a song was last loaded (wall-clock seconds; the start until one is), and the time of
    // that kind the Next Singer's offer last asked about.
    double _song_loaded_at;
    std::optional<double> _asked_about;
};

}  // namespace velmora::ui
