#pragma once
// The audience screens seen from the host window: the players and the output windows Vid 1 to
// Vid 3 at start-up, Vid 2 and Vid 3 following the settings, placing the windows on their
// monitors, what every screen and the preview show from moment to moment, the UP NEXT screen's
// settings, and the Singer Display button that follows the real state. The window makes it after
// its widgets and its layout, and hands it only what it uses (AudienceScreens::Host).
//
// GUI thread only.

#include "velmora/ui/main_window/probe.h"
#include "velmora/ui/main_window/host_context.h"
#include "velmora/ui/main_window/host_widgets.h"
#include "velmora/base/json.h"
#include "velmora/config/counts.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <utility>

class QLabel;
class QPushButton;
class QStackedWidget;
class QWidget;

namespace velmora::config { class Settings; }
namespace velmora::platform { class ScreenInhibit; }
namespace velmora::playback { class PlaybackEngine; }

namespace velmora::ui {

class MusicControl;
class OutputWindow;
class Soundboard;
class VideoSurface;
class WindowLayout;
struct HostHooks;

class AudienceScreens : public HostObject {
    Q_OBJECT
public:
    // What the screens use of the host window. The references name the window's own objects and
    // the concerns made before the screens, which outlive them.
    struct Host {
        // The show's objects, the window, the status line, the guard and the notices.
        HostContext& ctx;
        // The window's slots of the audience windows, which the screens open and close (the
        // context reads the same slots).
        ScreenSlots& outputs;
        // Their widgets: the Singer Display button, the preview's surface, its pages and idle text.
        const ScreenWidgets& ui;
        // The soundboard (its clips and the effects player's end) and the music control (its
        // engine starts with the players; its video shows on the screens).
        Soundboard& soundboard;
        MusicControl& music;
        // The monitor a screen setting stands for now, the host window's monitor, and making
        // the screens on it normal windows again.
        WindowLayout& layout;
        // True once the close has begun (the close is made after the screens).
        std::function<bool()> quitting;
    };

    // Whether screens made from now on start their players from the event loop (tests that build
    // many windows without players turn it off); the screens keep what they were made with.
    static inline bool start_players_on_open = true;

    // The host window owns it and gives no parent; `parent` is for tests that make one alone.
    AudienceScreens(Host host, QObject* parent);

    // ---- players and windows --------------------------------------------------------------
    // Starts the players and the windows they draw into, then places and fills the screens;
    // without a player program only tells the host.
    void start_players();
    // Whether the event loop's start runs start_players (start_players_on_open when made).
    bool players_on_open() const { return _players_on_open; }
    // The main and the effects device the settings choose.
    std::pair<QString, QString> audio_devices();
    void create_output(int i);
    // Opens and closes Vid 2 and Vid 3 as the settings say, with their players.
    void sync_output_set();

    // ---- placement ------------------------------------------------------------------------
    void place_outputs();
    void reset_output_windows();
    void fullscreen_output_here();
    // Schedules one placement of the singer screens 500 ms later (a monitor came or went).
    void screens_changed();

    // ---- what every screen shows ------------------------------------------------------------
    // Guarded ("update_outputs"): a failure is reported under its name and its caller goes on.
    void update_outputs();
    // The UP NEXT screen's settings, colours, tips and background on every screen.
    void configure_outputs_content();
    // ---- the Singer Display ------------------------------------------------------------------
    // The screens own it: whether it is on, and the button's check and text, which always say
    // so. Everything else asks here: the button's own toggle (on_display_toggled), Ctrl+D
    // (toggle_display), a start and a song's end (the turns' singer_display_wanted).
    //
    // Switches the Singer Display on or off: its button, the countdown's end when it goes off,
    // then what every screen shows.
    void set_display_on(bool on);
    void toggle_display() { set_display_on(!_display_on); }
    // The button's handler (the host clicked it).
    void on_display_toggled(bool on) { set_display_on(on); }
    // Sets the button's check and text to the state without running its handler; the one place
    // the button is written.
    void sync_display_button();
    bool display_on() const { return _display_on; }

    // The audience windows Vid 1, Vid 2 and Vid 3 (index 0 is Vid 1; null where one is not open).
    const ScreenSlots& outputs() const { return _host.outputs; }

Q_SIGNALS:
    // The UP NEXT background should be shown afresh on every screen (their settings changed).
    void break_video_wanted();
    // The players are up: the stored mute should go on them (the song controls own the mute).
    void mute_restore_wanted();

private:
    // ---- what tests read and set through their probe (tests/support/probes.h) ----
    friend class test::Probe<AudienceScreens>;
    // Windows of the test's own in a slot (or the slot emptied).
    void set_output(int i, OutputWindow* w) { _host.outputs.at(std::size_t(i)) = w; }

    // ---- its own steps ----------------------------------------------------------------
    // Points screen `i`'s players at its new native surfaces.
    void _reattach_output(int i);
    // Asks the desktop to keep the screens on (or lets them go).
    void _keep_screens_on(bool on);

    Host _host;
    bool _players_on_open = true;
    bool _display_on = false;
    // A song was loaded at the previous page decision.
    bool _was_busy = false;
    // The desktop's screen saver, asked once the screens first go live in a Wayland session.
    platform::ScreenInhibit* _inhibit = nullptr;
};

}  // namespace velmora::ui
