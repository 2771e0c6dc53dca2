#pragma once
// Audience video outputs (Vid 1, Vid 2, Vid 3).
//
// One audience screen: a top-level black window with a stack of six pages (video, CD+G, the UP
// NEXT break screen, the audio-only screen, a clip page and a background-music video page) over
// the marquee strip. It goes full screen on a monitor or stays a window that is kept reachable
// and in front of the host's window, plays short clips on a clip player of its own, and carries
// a muted background-music video player.
//
// The class is implemented across output_window/: window.cpp (construction and the window's
// own events), placement.cpp (monitors, showing, the owner relation), strip.cpp (base page and
// marquee strip), clips.cpp (clip player and music-video player); the decisions that need no
// window are in output_window/screen_logic.h.
//
// GUI thread only: every call, event, timer and player callback runs there.

#include "velmora/base/json.h"
#include "velmora/mpvplayer/device_watch.h"
#include "velmora/mpvplayer/mpv_process.h"

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class QStackedWidget;
class QTimer;
class QWindow;

namespace velmora::cdg {
class CdgRenderer;
}

namespace velmora::ui {

class BreakScreen;
class CdgView;
class MarqueeStrip;
class VideoSurface;

// The stack pages, in stack order: each constant is its page's index.
inline constexpr int PAGE_VIDEO = 0;
inline constexpr int PAGE_CDG = 1;
inline constexpr int PAGE_BREAK = 2;
inline constexpr int PAGE_AUDIO = 3;
inline constexpr int PAGE_FX = 4;
inline constexpr int PAGE_BGM = 5;
// Finished clips after which the clip player's process is replaced.
inline constexpr int FX_RECYCLE_EVERY = 10;

class OutputWindow : public QWidget {
    Q_OBJECT
public:
    // index 0..2 (Vid 1..3); the renderer is shared by every screen and not owned. Shows nothing
    // and starts no process.
    OutputWindow(int index, cdg::CdgRenderer& renderer, const QString& mpv_path, const QString& hwdec);
    ~OutputWindow() override;

    // --- placement (placement.cpp) ----------------------------------------------------------
    // Gives a visible windowed screen the host's window as owner while both are on the same
    // monitor, and no owner elsewhere; calls the system only when the wanted owner changed.
    void keep_above_host();
private:
    // What owner_center gives, or nothing when it is not set.
    std::optional<QPoint> _owner_center() const;
public:
    // Full screen on monitor screen_idx (an index into screens_in_order(), the program's numbering
    // of the monitors); anything outside the list makes the screen an ordinary window.
    void place(int screen_idx);
    // 350 ms after going full screen: a window that does not cover its monitor is reopened.
    void make_sure_seen();
    // A windowed screen that no monitor shows enough of is brought back to the primary one.
    void keep_on_screen();
    // Makes the screen a normal window, 960 x 540 at most, centred on the primary monitor.
    // Neither shows it nor looks at the surfaces' native ids.
    void bring_into_view();
    // Shows (on its monitor, raised) or hides the screen; remembers what was wanted.
    void set_live(bool visible);
    // The reaction to new native ids of `video` or `fx_surface`: `before` is the pair read
    // before the change. A differing pair logs, restarts a started clip player on the clip
    // surface's new id and emits surfaces_changed. True when the ids differed.
    bool surfaces_moved(std::pair<quint64, quint64> before);
    // Shows or hides the window like QWidget does; a show that gave the window a new top-level
    // native window also renews the native windows inside it and, outside `place`, reacts to
    // the surfaces' new ids like `place` does.
    void setVisible(bool visible) override;

    // --- base page and marquee strip (strip.cpp) ---------------------------------------------
    // The page shown whenever no clip plays; while a clip plays it shows when the clip ends.
    void set_base_page(int page);
    // The strip's text, whether it also runs during songs, its colours (background, text), its
    // speed at 1080 px and its heights in percent of the window height.
    void set_marquee(const QString& text, bool during_songs, const std::pair<QString, QString>& colors, double speed,
                     double pct_break = 10.0, double pct_song = 8.0);
private:
    // The base page is a song page (video, CD+G or audio).
    bool _singing() const;
    void _resize_marquee();
    void _update_marquee_visibility();

public:
    // --- clips and the music-video layer (clips.cpp) ----------------------------------------
    // Starts the clip player's process on the clip surface.
    void start_fx_player();
    // Creates and starts the muted music-video player, once.
    void start_bgm_player();
    // Shows the clip page and plays the clip, replacing one that plays.
    void play_fx(const QString& path);
    void fx_load_ack(const json::Json& err, const json::Json& reply);
    // Makes sure a screen playing a clip is seen: shown, restored, raised when full screen.
    void bring_up();
    // Ends a playing clip now; nothing when none plays.
    void stop_fx();
    void fx_end(const QString& reason, const QString& err);
    void fx_check();
    void fx_idle_reply(const json::Json& err, const json::Json& reply);
private:
    void _finish_fx();
    void _maybe_recycle_fx();

public:
    // --- state --------------------------------------------------------------------------------
    int index = 0;
    QStackedWidget* stack = nullptr;
    VideoSurface* video = nullptr;
    CdgView* cdg_view = nullptr;
    BreakScreen* break_screen = nullptr;
    BreakScreen* audio_screen = nullptr;
    VideoSurface* fx_surface = nullptr;
    VideoSurface* bgm_surface = nullptr;
    MarqueeStrip* marquee = nullptr;
    int base_page = PAGE_BREAK;
    int screen_index = -1;       // the monitor while full screen, -1 while windowed
    bool allow_close = false;    // until true a close request only hides the window
    bool marquee_on = true;      // the strip also shows on song pages
    double marquee_pct_break = 10.0;
    double marquee_pct_song = 8.0;
    double marquee_speed_base = 2.0;
    mpvplayer::MpvProcess* fx = nullptr;    // the clip player, "fx" + screen number
    mpvplayer::DeviceWatch* fx_device = nullptr;  // the watch of its sound device (Vid 1's only: the others are muted)
    bool fx_playing = false;
private:
    QString _hwdec;
    QString _mpv_path;
public:
    mpvplayer::MpvProcess* bgmv = nullptr;  // the music-video player, made by start_bgm_player
    bool _fx_loading = false;
    double _fx_started = 0.0;
    QTimer* _fx_watch = nullptr;
    int _fx_count = 0;
private:
    bool _fx_process_started = false;  // start_fx_player ran: placement restarts the player

public:
    // Set by the main window: its own native window handle (0: none known) and the centre of its
    // frame.
    qint64 owner_hwnd = 0;
    std::function<std::optional<QPoint>()> owner_center;

    bool _full_mode = false;
    bool _live_wanted = true;
    std::optional<qint64> _owned_by;  // the owner last given to the system; unset: none applied yet
private:
    QTimer* _own_timer = nullptr;
    quintptr _top_native = 0;  // the top-level native window the child windows were made in
    bool _placing = false;     // place runs: it compares the ids itself
    // The last window of the program outside the audience's screens that had the keyboard:
    // where Wayland gives this window the keyboard anyway, it goes back there.
    QPointer<QWindow> _keyboard_owner;

public:
    // The system call that sets the owner (tests watch it) and the monotonic clock of the clip
    // ages in seconds.
    std::function<void(WId, WId)> set_owner;  // the window, its owner
    mpvplayer::Clock clock = mpvplayer::monotonic_seconds;

Q_SIGNALS:
    void fx_finished();
    void surfaces_changed();
    void maximized();
    void escape();
    void window_rebuilt();

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::pair<quint64, quint64> _surface_ids() const;
    // After a show: when the top-level native window is not the one last seen, destroys and
    // creates again every native window inside it (each gets a new id) and shows again those
    // that were shown. True when it renewed them.
    bool _renew_native_surfaces();
    // Changes the window flags (the toolkit rebuilds the native window).
    void _set_flags(Qt::WindowFlags flags);
};

}  // namespace velmora::ui
