#pragma once
// The song controls of the playing song and the window's tick: key, tempo and sync steps (to the
// player first, then the queue row and the singer's saved key and tempo; between songs key and
// tempo go to the queued song selected), the karaoke volume and mute with their delayed save,
// the house EQ panel and its button, the seek from the waveform strip, the 100 ms tick (time
// label, waveform cursor, GET READY, the moment for the idle update offer) and the read-outs it
// keeps (the key, tempo and sync pills, the Play/Pause caption, the now-playing line). The host
// window makes it with the engine and hands it only what it uses (SongControls::Host); the tick's
// timer is the window's.
//
// GUI thread only.

#include "velmora/ui/main_window/probe.h"
#include "velmora/ui/main_window/host_context.h"
#include "velmora/ui/main_window/host_widgets.h"
#include "velmora/base/json.h"

#include <QObject>
#include <QString>

#include <optional>

class QLabel;
class QPushButton;
class QTimer;
class QWidget;

namespace velmora::config { class Settings; }
namespace velmora::db { class ShowDB; }
namespace velmora::playback { class PlaybackEngine; }
namespace velmora::show { class ShowManager; }

namespace velmora::ui {

class EqPanel;
class NextSongCheck;
class QueueControl;

class SongControls : public HostObject {
    Q_OBJECT
public:
    // What the song controls use of the host window. The references name the window's own
    // objects and members, which outlive the controls; the widgets are made before the controls.
    struct Host {
        // The show's objects, the window, the status line, the guard and the notices.
        HostContext& ctx;
        // Its widgets: the controls block's read-outs and buttons.
        const SongControlWidgets& ui;
        // The waveform strip, whose cursor the tick moves (its peaks are the turns').
        const WaveWidgets& strip;
        // The next song's length when known (the clock shows it between songs and colours a
        // long one).
        NextSongCheck& next_check;
        // The selected queued song, whose key and tempo the steps change while nothing is loaded.
        QueueControl& queue;
    };

    explicit SongControls(Host host, QObject* parent = nullptr);

    // ---- the tick and the read-outs -------------------------------------------------------
    // The window's 100 ms tick: time label, waveform cursor, GET READY, the idle update offer.
    void tick();
    // The key, tempo and sync pills, the Play/Pause caption and the now-playing line; redrawn
    // on events, never from the tick.
    void update_live_labels();

    // ---- key, tempo and sync of the playing song ----------------------------------------------
    void adjust_live_key(int delta);
    void adjust_live_tempo(int delta);
    void adjust_sync(int delta);

    // ---- volume and mute ------------------------------------------------------------------
    // The controls own the mute: the engine's and the button's check and text, which always say
    // the same. The button's toggle runs on_mute; Ctrl+M asks toggle_mute, the players' start
    // restore_mute.
    void on_mute(bool on);
    void toggle_mute();
    // Puts the stored mute on the players just started, and the button with it.
    void restore_mute();
    void on_volume(int v);
    // Steps the volume box by `delta` within its range (its change runs on_volume): the controls
    // write the box, the volume keys ask here.
    void step_volume(int delta);

    // ---- the waveform strip ---------------------------------------------------------------
    void on_wave_seek(double t);

    // ---- house EQ -------------------------------------------------------------------------
    void open_eq();
    void update_eq_button();

    // GET READY shows on the audience screens (the song is near its end).
    bool get_ready_flag() const { return _get_ready; }

Q_SIGNALS:
    // Each tick, before its read-outs: the update offers answer it (an update found is offered
    // before the first song, once the host is idle).
    void ticked();

private:
    // ---- what tests read and set through their probe (tests/support/probes.h) ----
    friend class test::Probe<SongControls>;
    // Writes the settings 1500 ms after the last volume or mute change (null before the first).
    const QTimer* save_soon_timer() const { return _save_soon_t; }
    // The house EQ panel (null before the first open_eq).
    EqPanel* eq_panel() const { return _eq_panel; }

    // ---- its own steps ----------------------------------------------------------------
    void _time_color(const QString& col);
    void _save_soon();
    void _on_eq_changed(const json::Json& eq);
    void _on_eq_presets(const json::Json& presets);

    Host _host;
    // The one house EQ panel, made on the first open_eq and kept for the window's life.
    EqPanel* _eq_panel = nullptr;
    // Made by the first _save_soon; single shot, restarted by every change.
    QTimer* _save_soon_t = nullptr;
    // The colour last put on the time label.
    std::optional<QString> _last_time_col;
    bool _get_ready = false;
};

}  // namespace velmora::ui
