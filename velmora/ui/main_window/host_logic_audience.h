#pragma once
// The host window's texts and decisions as pure functions of plain values:
// Audience screens (host_logic_audience.cpp).

#include "velmora/base/json.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace velmora::ui::host_logic {

// The "Video engine missing" box's text: what to do on this system when no mpv was found.
QString mpv_missing_text();

// Pages of an audience window, in the output window's numbering.
inline constexpr int kPageVideo = 0;
inline constexpr int kPageCdg = 1;
inline constexpr int kPageBreak = 2;
inline constexpr int kPageAudio = 3;
inline constexpr int kPageBgm = 5;

struct OutputInputs {
    bool loaded = false;
    QString mode;            // the engine's mode; only read while a song is loaded
    bool bgm_video = false;  // background music is running and shows its video on a screen
    bool display_on = false;
    bool clip_playing = false;  // any audience window plays a clip
    bool was_busy = false;      // a song was loaded at the previous decision
    bool looping = false;       // a looping pad clip runs
    // A Wayland session (XWayland or Wayland's own windows): the players' screen saver reset
    // does not reach the compositor there.
    bool wayland = false;
};

struct OutputDecision {
    int page = kPageBreak;
    bool live = false;
    int preview_page = 0;
    QString idle_text;
    bool stop_clips = false;  // a song just became loaded while a looping pad clip ran
    // The desktop is asked not to blank or lock the screens (a Wayland session while the
    // screens are live); on X11 the players keep the X server awake themselves.
    bool keep_screens_on = false;
};

// What every audience screen shows and whether the screens cover the desktop, with the host
// preview's page and idle text.
OutputDecision decide_outputs(const OutputInputs& in);

// The Singer Display button's text: "Singer Display: ON" or "Singer Display: OFF".
QString display_button_text(bool on);

// The (karaoke, sound-effects) device pair from the two device settings as read: a "same"
// effects choice follows the karaoke device.
std::pair<QString, QString> audio_devices(const QString& audio_device, const QString& sfx_device);

// A number read from a value of an owner's record (the music's options): a number, or a text that
// reads as one; anything else gives `fallback`.
double setting_number(const json::Json& v, double fallback);

// One audience window as seen by "full screen here": absent, its current monitor index and its
// frame's centre.
struct WindowSpot {
    bool present = false;
    int screen_index = -1;
    QPoint centre;
};

enum class Fullscreen { Untouched, Made, Refused, Skipped };

struct FullscreenPlan {
    std::vector<Fullscreen> verdicts;  // one per slot
    std::vector<int> targets;          // the monitor for each Made slot, -1 otherwise
    int made = 0;
    QString status;
};

// Which windowed screens become full screen on the monitor holding their frame centre: the
// host's own monitor refuses, a centre on no monitor is skipped, full-screen windows stay.
FullscreenPlan fullscreen_plan(const std::vector<WindowSpot>& windows, const std::vector<QRect>& monitors,
                               int host_index);

// The status after bringing `n` audience windows back onto the primary monitor.
QString reset_status(int n);

struct WaitingSinger {
    QString name;
    std::optional<QString> wait;  // absent: no estimate (or wait times off)
};

struct MarqueeInputs {
    // The singer on stage and the playing song, when a queue row is playing.
    std::optional<QString> now_name;
    QString now_title, now_artist;
    // The singer who is up next while the playing song is in its last stretch.
    std::optional<QString> get_ready_name;
    std::vector<WaitingSinger> waiting;
    bool numbers = true;
    QString prefix;
    QString message;
    QString tip_line;  // empty when tips are off or there are none
};

// The one scrolling line under the audience picture.
QString marquee_text(const MarqueeInputs& in);

// The names on the UP NEXT break screen: the first four of the coming singers.
QStringList break_names(const QStringList& upcoming);

}  // namespace velmora::ui::host_logic
