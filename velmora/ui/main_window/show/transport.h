#pragma once
// The host window's transport: Next Singer, Play/Pause, Stop, Stop All and Start Over, what the
// window does on each change of the engine's state, the engine's song state as the music index
// reads it, and whether a song or a music track is loaded (the other windows ask). The turns these buttons start and
// stop are the TurnRunner's (turn_runner.h). The window makes it with the engine and hands it
// only what it uses (Transport::Host).
//
// GUI thread only; song_running() may be read from any thread.

#include "velmora/ui/main_window/host_context.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <exception>
#include <functional>

namespace velmora::config { class Settings; }
namespace velmora::playback { class PlaybackEngine; }

namespace velmora::ui {

class MusicControl;
class TurnRunner;

class Transport : public HostObject {
    Q_OBJECT
public:
    // What the transport uses of the host window. The references name the window's own objects
    // and members, which outlive the transport; the music control is made with the interface,
    // before it.
    struct Host {
        // The show's objects, the window, the status line, the guard and the notices.
        HostContext& ctx;
        // The background music's control (Stop stops the music while no song is loaded).
        MusicControl& music;
        // The turns: the next singer's start and the end of the auto-play countdown.
        TurnRunner& turns;
        // The night (the administration's, above the show): a song loaded counts as the night's
        // show, and a program left open since the last show offers New Night at the host's first
        // Next Singer (true: it was offered, the start waits).
        std::function<void()> note_song_loaded;
        std::function<bool()> offer_new_night;
    };

    explicit Transport(Host host, QObject* parent = nullptr);

    // ---- the transport buttons --------------------------------------------------------------
    // Starts the next singer; after the show lay idle for a night, New Night is offered first.
    void on_next_singer();
    // Pauses or resumes the loaded song; with none loaded starts the next singer.
    void on_play_pause();
    // Cancels the countdown; fades the loaded song out, or with none loaded stops the background
    // music that is heard. Guarded ("on_stop").
    void on_stop();
    void on_stop_all();
    void on_restart();

    // ---- the engine -------------------------------------------------------------------------
    // Every change of the engine's state: the read-outs and the audience screens.
    void on_engine_state();
    // A song is loaded and not paused, as the engine's last state change left it; any thread
    // (the music index's worker asks).
    bool song_running() const { return _song_loaded.load() && !_song_paused.load(); }
    // Whether a karaoke song or a music track is loaded right now, as the engine and the music
    // say (what the other windows' HostServices::playing asks); GUI thread.
    bool show_playing() const;

private:
    Host _host;
    // The engine's song state, set on every engine state change on the GUI thread.
    std::atomic<bool> _song_loaded{false};
    std::atomic<bool> _song_paused{false};
};

}  // namespace velmora::ui
