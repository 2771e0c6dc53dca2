/*
 * Turns pixels into song time and back for the lanes, as plain functions that keep no state and
 * take every input from the caller. time_at is the shared mapping: the guide and the clicks clamp
 * its result, while drag_time applies the same scale to a distance. strip_range and strip_width
 * lay out a cached picture, and strip_fits later decides whether it can still be used.
 */
#include "velmora/ui/bgm_window/lanes_logic.h"

#include "velmora/base/text.h"
#include "velmora/bgm/engine.h"
#include "velmora/ui/bgm_window/lanes.h"

#include <algorithm>
#include <cmath>

namespace velmora::ui::bgm_window {

bool over_now_lane(double y, int height) { return y < LANE_SPLIT * height; }

double paint_seconds(double seconds) {
    return std::isfinite(seconds) && seconds > 0.0 ? seconds : ZoomWaves::DEFAULT_SECONDS;
}

double grid_step(double seconds) {
    if (seconds <= 30.0) return 1.0;
    if (seconds <= 120.0) return 10.0;
    return 30.0;
}

// With w 700, seconds 14 and pos 3.25 the gap is 50 px and the line for second 3 stands at 337.5;
// stepping back from there ends at -12.5, so the columns run -12, 37, 87 and on to 687.
std::vector<int> grid_xs(int w, double seconds, double pos) {
    std::vector<int> xs;
    if (w <= 0) return xs;
    const double step = grid_step(seconds);
    const double gap = w / seconds * step;
    // A gap near 0 would keep the loops below from getting anywhere, and a zoom of 0 makes the gap
    // infinite.
    if (!std::isfinite(gap) || gap < 1.0 || !std::isfinite(pos)) return xs;
    double rem = std::fmod(pos, step);
    // fmod keeps the sign of pos: -0.25 with a step of 1 becomes 0.75 here.
    if (rem < 0.0) rem += step;
    const double off = rem / step * gap;
    double x = w / 2.0 - off;
    while (x > 0.0) x -= gap;
    while (x < w && static_cast<int>(xs.size()) < MAX_GRID_LINES) {
        xs.push_back(static_cast<int>(x));
        x += gap;
    }
    return xs;
}

double time_at(double base, double x, int w, double seconds) {
    return base + (x - w / 2.0) / std::max(1, w) * seconds;
}

double guide_time(double base, double gx, int w, double seconds) {
    return std::max(0.0, time_at(base, gx, w, seconds));
}

int guide_box_x(int gx, int tw, int w) { return std::min(std::max(0, gx + 4), w - tw); }

double zoom_step(double seconds, int delta_y) {
    // The two factors are inverses, so a step in and a step out cancel unless a limit cut one of
    // them.
    const double f = delta_y > 0 ? ZOOM_IN : ZOOM_OUT;
    return std::max(MIN_SECONDS, std::min(MAX_SECONDS, seconds * f));
}

bool is_drag(double d, bool moved) { return moved || std::abs(d) >= DRAG_PX; }

double drag_time(double start, double d, int w, double seconds) {
    return std::max(0.0, start - d / std::max(1, w) * seconds);
}

double song_length(long long n_peaks) { return static_cast<double>(n_peaks) / bgm::PEAKS_PER_SEC; }

double drag_next_lead(double t, long long n_peaks) {
    return std::min(t, std::max(0.0, song_length(n_peaks) - 2.0));
}

double click_now_pos(double start, double press_x, int w, double seconds, long long n_peaks) {
    return std::max(0.0, std::min(song_length(n_peaks) - 0.5, time_at(start, press_x, w, seconds)));
}

double click_next_lead(double start, double press_x, int w, double seconds, long long n_peaks) {
    return std::max(0.0, std::min(song_length(n_peaks) - 2.0, time_at(start, press_x, w, seconds)));
}

bool throttle_due(double now, double last) { return now - last > DRAG_THROTTLE; }

std::pair<double, double> strip_range(double start, double seconds) {
    // Centred on 100 s with views of 14 s this gives 79 to 121, which strip_fits accepts until the
    // centre passes 114.
    return {std::max(0.0, start - 1.5 * seconds), start + 1.5 * seconds};
}

int strip_width(double t0, double t1, double pps) {
    const double w = std::trunc((t1 - t0) * pps);
    // Clamped before the cast, as a double outside the range of int has no defined conversion.
    return std::isfinite(w) ? static_cast<int>(std::clamp(w, 1.0, 1e6)) : 1;
}

bool strip_fits(const LaneStrip& s, const bgm::Peaks& peaks, const bgm::Spans& spans, double pps, int h, double start,
                double seconds) {
    const double half = seconds / 2.0;
    return s.peaks == peaks && s.spans == spans && s.pps == pps && s.h == h &&
           s.t0 <= std::max(0.0, start - half) && start + half <= s.t1;
}

QString drop_hint_text(bool over_now, bool singer_on) {
    if (!over_now) return QStringLiteral("Drop to play NEXT (after this song)");
    return singer_on ? QStringLiteral("Drop to play when the singer finishes") : QStringLiteral("Drop to PLAY NOW");
}

bool playable_file(const QString& path) { return bgm::AUDIO_EXT().contains(text::file_ext(path).toLower()); }

}  // namespace velmora::ui::bgm_window
