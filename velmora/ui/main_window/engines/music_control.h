#pragma once
// Background music from the host window: the music engine and its screens' follower, started
// with the players; the engine's two questions about the singer's song; the options' delayed
// save; the music volume; and the indicator (the transport bar's pill and the section tab) that
// glows with the music's state (the music window and its opener are the section tabs'). The
// host window makes it when it builds its controls and owns it; it sees of the window only its
// MusicHost.
//
// GUI thread only.

#include "velmora/ui/main_window/probe.h"
#include "velmora/ui/main_window/host_context.h"
#include "velmora/base/json.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class QPushButton;
class QTabBar;
class QTimer;
class QWidget;

namespace velmora::config { class Settings; }
namespace velmora::playback { class PlaybackEngine; }
namespace velmora::mpvplayer { class MpvProcess; }
namespace velmora::bgm { class BackgroundMusic; class BgmScreens; }

namespace velmora::ui {

namespace bgm_window { class BgmWindow; class BgmPill; }
class OutputWindow;
class StepVolume;

// What the music control uses of the host window. The references name the window's own objects,
// which outlive the control.
struct MusicHost {
    // The show's objects, the window, the status line, the guard and the notices.
    HostContext& ctx;
    // Whether the window has the section tab bar (the section tabs', made after the control).
    std::function<bool()> has_section_tabs;
    // The "On the screens" players the screens' follower feeds now (none while out of view); the
    // section tabs' (made after the control, which the tabs read).
    std::function<QList<mpvplayer::MpvProcess*>()> preview_players;
    // The music window (null before the section tabs make it, or without them); the tabs'.
    std::function<bgm_window::BgmWindow*()> music_window;
};

class MusicControl : public HostObject {
    Q_OBJECT
public:
    MusicControl(MusicHost host, QObject* parent);
    ~MusicControl() override;

    // Whether this build has background music (the section tabs, the pill and the menu entry).
    bool enabled() const;
    // The transport bar's music control, made once by the controls block: the music button and
    // the music volume stepper (from the saved volume, 60 without one) in one pill. The window
    // connects the button; the stepper sets the volume.
    QWidget* build_pill();
    // The pill and its parts; null before build_pill (and without background music).
    QPushButton* button() const { return _button; }
    bgm_window::BgmPill* pill() const { return _pill; }
    // Starts the music engine over the karaoke engine with the saved options, gives each open
    // audience window its music-video player, starts the screens' follower and the indicator's
    // 60 ms timer, and logs "Background music (beta) started".
    void start();
    bool stop_karaoke(double secs);
    // Keeps the music's options in the settings at once and writes the file 1.5 s after the
    // last of a burst of saves.
    void save(const json::Json& opt);
    // The music volume from the transport bar: the engine, the music window's slider (quietly)
    // and the options.
    void set_volume(int v);
    // One pass of the indicator: the stepper follows the engine's volume, the pill and the tab
    // take the look of the music's state (only when it changed; tab_glow_changed for the tab),
    // the button's tooltip says it.
    void glow();
    // The close's step: writes the engine's options to the settings file, then stops the
    // screens' follower and the engine.
    void shutdown();

    // The music engine and its screens' follower; null until start().
    bgm::BackgroundMusic* music() const { return _music; }
    bgm::BgmScreens* music_screens() const { return _screens; }
    // The tab's glow, which the tab bar reads.
    const QString& tab_glow_css() const { return _tab_glow_css; }

Q_SIGNALS:
    // The Background Music tab's glow (tab_glow_css) changed: the tab bar's style sheet should be
    // set again.
    void tab_glow_changed();

private:
    // ---- what tests read and set through their probe (tests/support/probes.h) ----
    friend class test::Probe<MusicControl>;
    // The pill's volume stepper (null before build_pill); the indicator as if the button stood
    // without its pill.
    StepVolume* stepper() const { return _stepper; }
    void set_pill(bgm_window::BgmPill* pill) { _pill = pill; }
    // A music engine or screens' follower of the test's own in place.
    void set_music(bgm::BackgroundMusic* music) { _music = music; }
    void set_music_screens(bgm::BgmScreens* screens) { _screens = screens; }
    // The indicator's timer (null before start()), whether it has applied a look, and the
    // delayed write (null before the first save).
    const QTimer* glow_timer() const { return _glow_t; }
    bool glow_applied() const { return _glow_last.has_value(); }
    const QTimer* save_timer() const { return _save_t; }

    // ---- its own steps ----------------------------------------------------------------
    // The engine's questions: whether a karaoke song is loaded, and whether it may take the
    // singer's song away. When the song plays and the host wants interruptions confirmed, the
    // host is asked first (No: false, song and countdown go on); otherwise the countdown ends
    // and a loaded song fades out over `secs`.
    bool karaoke_busy() const;

    MusicHost _host;
    QPushButton* _button = nullptr;
    StepVolume* _stepper = nullptr;
    bgm_window::BgmPill* _pill = nullptr;
    bgm::BackgroundMusic* _music = nullptr;
    bgm::BgmScreens* _screens = nullptr;
    // The indicator's timer and the look it applied last (state and alpha step; none: the next
    // pass applies its look).
    QTimer* _glow_t = nullptr;
    std::optional<std::pair<int, int>> _glow_last;
    // The Background Music tab's glow, appended to the section tab bar's style sheet.
    QString _tab_glow_css;
    QTimer* _save_t = nullptr;
    // The screens the music-video follower reads, one per audience window or preview player
    // (keyed by it; children of the control).
    QHash<const QObject*, QObject*> _targets;
};

}  // namespace velmora::ui
