/*
 * Stateless decisions for the window's other code: the strip code sizes, paces and shows the
 * marquee by them, and the placement code uses them to decide whether to move, reopen or re-own
 * the window.
 */
#include "velmora/ui/audience/output_window/screen_logic.h"

#include "velmora/ui/audience/output_window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace velmora::ui::screen_logic {

namespace {
constexpr int MIN_STRIP_PX = 22;
constexpr int REACH_W = 200;
constexpr int REACH_H = 120;
constexpr int SEEN_SLACK_PX = 4;
}  // namespace

bool is_song_page(int page) { return page == PAGE_VIDEO || page == PAGE_CDG || page == PAGE_AUDIO; }

int strip_height(int window_height, double pct) {
    const double px = double(window_height) * pct / 100.0;
    // At 8 percent, a 540 px window gives 43.2, cut to 43; a 200 px window gives 16, raised to 22.
    return std::max(MIN_STRIP_PX, int(std::trunc(px)));
}

// The floor takes over below 540 px.
double strip_speed(double base, int window_height) { return base * std::max(0.5, window_height / 1080.0); }

bool strip_visible(const QString& text, int base_page, bool marquee_on) {
    return !text.isEmpty() && (!is_song_page(base_page) || marquee_on);
}

QRect into_view(const QRect& available) {
    // An 800 x 600 area gives 760 x 520, placed 20 px in and 40 px down.
    const int w = std::min(960, available.width() - 40);
    const int h = std::min(540, available.height() - 80);
    return {available.x() + (available.width() - w) / 2, available.y() + (available.height() - h) / 2, w, h};
}

bool reachable(const QRect& frame, const QList<QRect>& available) {
    for (const QRect& a : available) {
        // Overlaps are not summed across monitors: a frame with 150 px of width on each of two
        // fails.
        const QRect common = a.intersected(frame);
        if (common.width() >= REACH_W && common.height() >= REACH_H) return true;
    }
    return false;
}

bool seen(const QRect& monitor, const QRect& window, bool visible, bool minimized) {
    return visible && !minimized && monitor.contains(window.center()) &&
           std::abs(window.width() - monitor.width()) <= SEEN_SLACK_PX &&
           std::abs(window.height() - monitor.height()) <= SEEN_SLACK_PX;
}

qint64 wanted_owner(qint64 owner_hwnd, bool on_host_monitor) { return on_host_monitor ? owner_hwnd : 0; }

}  // namespace velmora::ui::screen_logic
