#pragma once
// The lanes' decisions that need no widget: where the grid lines stand, which lane a point is
// over, the time under a point, the values of clicks, drags and releases, the zoom step, the
// texts of the drop hint and which dropped files are playable. The widget's handlers and its
// paint read these so they can be checked by tables.

#include "velmora/bgm/track_data.h"

#include <QString>

#include <utility>
#include <vector>

namespace velmora::ui::bgm_window {

struct LaneStrip;

// The lanes divide the height here: a point at y < LANE_SPLIT × height is over the upper lane.
inline constexpr double LANE_SPLIT = 0.6;
// The zoom the wheel keeps, and its factors a step.
inline constexpr double MIN_SECONDS = 3.0;
inline constexpr double MAX_SECONDS = 180.0;
inline constexpr double ZOOM_IN = 0.8;
inline constexpr double ZOOM_OUT = 1.25;
// A press becomes a drag once the pointer has moved this far sideways.
inline constexpr double DRAG_PX = 4.0;
// A drag sends its value at most once in this many seconds.
inline constexpr double DRAG_THROTTLE = 0.06;
// The grid never draws more lines than this in one frame.
inline constexpr int MAX_GRID_LINES = 33;

// True when the point at height `y` of a widget `height` pixels tall lies over the upper
// ("NOW PLAYING") lane; a point exactly on the split belongs to the lower lane.
bool over_now_lane(double y, int height);

// The zoom to paint with: `seconds` itself, or 14.0 when it is not finite or not above 0.
double paint_seconds(double seconds);

// Seconds between grid lines: 1 up to 30 s across the width, 10 up to 120 s, else 30.
double grid_step(double seconds);

// Columns of the grid lines of the upper lane for a widget `w` pixels wide showing `seconds`
// across it, with song time `pos` at the centre: the whole multiples of the step, the first
// possibly left of the widget, each truncated toward zero. Empty when the gap between lines is
// not finite or under 1 px; never more than MAX_GRID_LINES.
std::vector<int> grid_xs(int w, double seconds, double pos);

// Song time at column `x` of a lane whose centre (w / 2) shows `base`, not clamped.
double time_at(double base, double x, int w, double seconds);

// Time under the guide line at column `gx`: never below 0, no upper bound.
double guide_time(double base, double gx, int w, double seconds);

// Left edge of the guide's time box `tw` pixels wide beside the guide at `gx`: kept inside the
// widget, the right edge winning when the widget is narrower than the box.
int guide_box_x(int gx, int tw, int w);

// The zoom after one wheel step: in (fewer seconds) when `delta_y` > 0, out otherwise, within
// MIN_SECONDS..MAX_SECONDS. The caller makes no step for a delta of 0.
double zoom_step(double seconds, int delta_y);

// Whether a press that has moved `d` pixels sideways is (or already was) a drag.
bool is_drag(double d, bool moved);

// The lane value a drag step asks for: the press-time value `start` pulled by `d` pixels
// (right goes back in the song), never below 0.
double drag_time(double start, double d, int w, double seconds);

// Song length in seconds of a lane with `n_peaks` peaks.
double song_length(long long n_peaks);

// A drag step on the lower lane: `t` kept at most 2 s before the end of the song (and not below 0).
double drag_next_lead(double t, long long n_peaks);

// The value a click (a press released without becoming a drag) at `press_x` sets: on the upper
// lane at most 0.5 s before the song's end, on the lower lane at most 2 s before it; never
// below 0.
double click_now_pos(double start, double press_x, int w, double seconds, long long n_peaks);
double click_next_lead(double start, double press_x, int w, double seconds, long long n_peaks);

// Whether a drag step at clock reading `now` sends its value, the last one having gone out at
// `last`.
bool throttle_due(double now, double last);

// The song times a lane's strip is laid out over around `start`: one and a half views of
// `seconds` either side, cut at the song's beginning.
std::pair<double, double> strip_range(double start, double seconds);

// Width in pixels of a strip from `t0` to `t1` at `pps` pixels a second: at least 1.
int strip_width(double t0, double t1, double pps);

// Whether the stored strip `s` still shows the lane: drawn from the very same peaks and spans
// (pointers), at the same scale and height, and its time range holding the visible window,
// half a view either side of `start`. Before half a view into the song the window's left edge
// counts as 0, where such a strip begins anyway.
bool strip_fits(const LaneStrip& s, const bgm::Peaks& peaks, const bgm::Spans& spans, double pps, int h, double start,
                double seconds);

// The hint written on the lane under a drag of songs.
QString drop_hint_text(bool over_now, bool singer_on);

// Whether a dropped local file plays: its extension, lower-cased, is a sound or video one.
bool playable_file(const QString& path);

}  // namespace velmora::ui::bgm_window
