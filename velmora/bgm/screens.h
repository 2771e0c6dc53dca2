#pragma once
// The audience screens' music-video follower: while the background music plays a video, every
// screen's muted video player shows the same file at the same spot, paused with the music, its
// brightness following the music's level (dipping through black at a crossfade's midpoint).
// Every 100 ms one pass asks the engine for its screen state and corrects each player.
//
// Lives on the GUI thread: the pass timer, the players' signals and every caller.

#include "velmora/bgm/engine.h"
#include "velmora/mpvplayer/mpv_process.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

namespace velmora::bgm {

// A screen as the follower sees it: something that holds a muted video player (an audience
// output window, the host's "On the screens" preview). Null: the screen has none (yet).
class BgmvHost {
public:
    virtual ~BgmvHost() = default;
    virtual mpvplayer::MpvProcess* bgmv() const = 0;
};

namespace screens {

// Seconds the video may be away from the music before it is sought back.
inline constexpr double DRIFT = 0.35;
// Files a screen's player loads before it is swapped for a fresh process.
inline constexpr int REFRESH_AFTER = 10;

// What the follower last did to one player.
struct Screen {
    mpvplayer::MpvProcess* p = nullptr;
    std::optional<QString> path;
    std::optional<bool> paused;
    std::optional<double> bright;  // two decimals
    std::optional<double> tpos;    // the player's last reported position since the last load
    double loaded_at = 0.0;
    int loads = 0;
};

// The brightness property for a picture level: the whole number nearest (b - 1) x 100,
// b at two decimals (1.0 -> 0, 0.5 -> -50, 0.33 -> -67, 0.0 -> -100).
int brightness_for(double bright);

}  // namespace screens

class BgmScreens : public QObject {
    Q_OBJECT
public:
    using Outputs = std::function<QList<BgmvHost*>()>;

    // Starts the 100 ms pass timer at once.
    BgmScreens(BackgroundMusic* bgm, Outputs outputs, QObject* parent = nullptr);

    // One pass: the engine's screen state, then each screen in list order.
    void update();
private:
    // The record of a screen's player (made and wired the first time, dropped with the
    // player), or null.
    screens::Screen* _screen(BgmvHost* w);
public:
    // Forgets what was sent to a player, so the next pass with a state loads the file again.
    static void reset(screens::Screen& s);
    // Stops the pass timer; the players are their windows'.
    void shutdown();

    void set_clock(mpvplayer::Clock clock) { _clock = std::move(clock); }

    BackgroundMusic* bgm;
    Outputs outputs;
    bool enabled = true;
    bool on = false;
    QHash<mpvplayer::MpvProcess*, screens::Screen> _screens;
    QTimer* _t = nullptr;

Q_SIGNALS:
    void on_changed();

private:
    mpvplayer::Clock _clock = mpvplayer::monotonic_seconds;
};

}  // namespace velmora::bgm
