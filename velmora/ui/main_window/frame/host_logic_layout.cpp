// Layout memory, block heights and the geometry of keeping windows on screen, as pure functions.

#include "velmora/ui/main_window/frame/host_logic_layout.h"

#include "velmora/base/errors.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace velmora::ui::host_logic {

namespace {

// The placement shared by the safety net's fixes: the size held inside the area (margins 20
// across, 40 down) and the frame pushed in from the right and bottom (margins 10 and 40) and
// from the left and top (no margin).
Placement pushed_in(const WindowBox& box, const QRect& area) {
    // Sizes shrink before the position is worked out, since x and y depend on the final w and h.
    // In a 1920 x 1040 area at 0,0, a 2000 x 1000 client becomes 1900 x 1000.
    const int w = std::min(box.client.width(), area.width() - 20);
    const int h = std::min(box.client.height(), area.height() - 40);
    // The outer max wins when both limits clash, so the top-left corner stays inside the area.
    // With the sizes above, a frame at 100,50 gets x = 1919 - 1900 - 10 = 9, while y would be -1
    // and is held at 0.
    const int x = std::max(area.left(), std::min(box.frame.left(), area.right() - w - 10));
    const int y = std::max(area.top(), std::min(box.frame.top(), area.bottom() - h - 40));
    return {QPoint(x, y), QSize(w, h)};
}

bool past_an_edge(const QRect& frame, const QRect& area) {
    return frame.right() > area.right() + EDGE_TOLERANCE || frame.bottom() > area.bottom() + EDGE_TOLERANCE ||
           frame.left() < area.left() - EDGE_TOLERANCE || frame.top() < area.top() - EDGE_TOLERANCE;
}

}  // namespace

RestorePlan restore_plan(int layout_version, int columns_version) {
    RestorePlan p;
    // Markers 3 and 2 keep the header but drop the docks and ask for a refit.
    p.keep_header = layout_version >= 2 && columns_version >= 2;
    p.keep_docks = layout_version >= LAYOUT_VERSION;
    p.refit = layout_version < LAYOUT_VERSION;
    // The max never lowers a marker: a stored 6 stays 6 and its docks are kept.
    p.layout_version = std::max(layout_version, LAYOUT_VERSION);
    p.columns_version = std::max(columns_version, COLUMNS_VERSION);
    return p;
}

BlockHeights block_heights(int font_height) {
    const int h = font_height;
    BlockHeights b;
    // Products in double precision, fraction dropped.
    b.pad = std::max(36, static_cast<int>(h * 2.4));
    b.meme = std::max(30, static_cast<int>(h * 2.0));
    // At font height 16 the rows are 38 and 32, so the block is 38 + 32 + 4 + 12 = 86.
    b.pads_block = b.pad + b.meme + 4 + 12;
    b.wave_max = std::max(70, 6 * h);
    b.title = h + 14;
    return b;
}

// The standard-bar case must stay equal to BlockHeights::title.
int dock_top(bool own_title_widget, int font_height) { return own_title_widget ? 6 : font_height + 14; }

int host_screen_index(const std::vector<QRect>& monitors, QPoint centre) {
    for (std::size_t i = 0; i < monitors.size(); ++i)
        if (monitors[i].contains(centre)) return static_cast<int>(i);
    return -1;
}

int safe_screen(std::optional<int> saved, int host) {
    if (!saved || *saved < 0) return -1;
    if (*saved == host) return -1;
    return *saved;
}

bool frees_screen(const QString& why, int screen_index, int host) {
    // Must come before the comparison below, or a windowed screen (-1) would match an unknown host
    // (-1).
    if (screen_index < 0) return false;
    if (why == QStringLiteral("double-click")) return true;
    return screen_index == host;
}

std::optional<Placement> pull_back(const WindowBox& win, const QRect& avail) {
    if (!past_an_edge(win.frame, avail)) return std::nullopt;
    return pushed_in(win, avail);
}

std::optional<Placement> pull_back_panel(const WindowBox& panel, const QRect& area) {
    // The intersection test only matters for an empty frame or one at most 8 px across, which can
    // lie wholly outside yet within the tolerance.
    if (panel.frame.intersects(area) && !past_an_edge(panel.frame, area)) return std::nullopt;
    return pushed_in(panel, area);
}

std::optional<Placement> refit_normal(const WindowBox& win, const QRect& avail) {
    // Left and top overhang is not looked at here, unlike in pull_back.
    if (win.frame.bottom() <= avail.bottom() && win.frame.right() <= avail.right()) return std::nullopt;
    return Placement{QPoint(avail.left() + 10, avail.top() + 10),
                     QSize(std::min(win.client.width(), avail.width() - 20),
                           std::min(win.client.height(), avail.height() - 40))};
}

bool too_short(int min_hint_height, const QRect& avail) { return min_hint_height > avail.height() - 30; }

int block_text_pt(int window_pt, int screen_height) {
    // A screen exactly 900 high keeps the window's size; at 768, 14 pt becomes 12 and 10 pt stays
    // 10.
    if (screen_height <= 0 || screen_height >= SHORT_SCREEN_HEIGHT) return window_pt;
    return std::min(window_pt, SHORT_SCREEN_BLOCK_PT);
}

bool refit_maximized_due(int min_hint_width, const QRect& frame, const QRect& avail, double now, double last) {
    const bool too_wide = min_hint_width > avail.width() + 2 || frame.right() > avail.right() + 16;
    // Both times are in seconds and must come from the same clock; a gap of exactly 60 still
    // waits.
    return too_wide && now - last > REFIT_THROTTLE_S;
}

}  // namespace velmora::ui::host_logic
