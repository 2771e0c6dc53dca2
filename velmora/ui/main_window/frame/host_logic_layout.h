#pragma once
// The host window's texts and decisions as pure functions of plain values:
// Layout memory, block heights and keeping on screen (host_logic_layout.cpp).

#include "velmora/base/json.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace velmora::ui::host_logic {

// The keys of the window's docks, in the order of their table (and of every pass over them).
inline constexpr std::array<const char*, 6> DOCK_KEYS = {"controls", "rotation", "preview",
                                                         "queue",    "waveform", "soundboard"};

// The generations of the saved layout this program writes: docks and library columns.
inline constexpr int LAYOUT_VERSION = 5;
inline constexpr int COLUMNS_VERSION = 2;

// What a start does with the saved layout, given its two markers.
struct RestorePlan {
    bool keep_header = false;  // the saved library header state is applied
    bool keep_docks = false;   // the saved dock state is applied
    int layout_version = LAYOUT_VERSION;
    int columns_version = COLUMNS_VERSION;
    bool refit = false;  // the window is fitted to its screen again 800 ms later
};
RestorePlan restore_plan(int layout_version, int columns_version);

// The fixed block sizes for the window's font height H.
struct BlockHeights {
    int pad = 0;         // sound-pad buttons: max(36, trunc(H * 2.4))
    int meme = 0;        // meme buttons: max(30, trunc(H * 2.0))
    int pads_block = 0;  // both rows, spacing 4, margins 6 + 6
    int wave_max = 0;    // waveform strip: max(70, 6 * H)
    int title = 0;       // the title area of a dock with Qt's own title bar: H + 14
};
BlockHeights block_heights(int font_height);
// The pixels a dock's title area adds above its block: 6 with a title-bar widget of its own,
// the title allowance with Qt's standard title bar.
int dock_top(bool own_title_widget, int font_height);

// The index of the first monitor whose full geometry contains `centre` (edges included), or -1.
int host_screen_index(const std::vector<QRect>& monitors, QPoint centre);
// The monitor a singer screen uses for its saved one: -1 for none, a negative one, or the host's
// own monitor (also when it is the only one); otherwise the saved index unchanged.
int safe_screen(std::optional<int> saved, int host);
// Whether freeing the host's monitor for `why` takes a singer screen full screen on
// `screen_index`: never a windowed one (-1); a double-click takes every full-screen one, any
// other reason only one on the host's monitor.
bool frees_screen(const QString& why, int screen_index, int host);

// Where a window or panel goes when it is pulled back: its frame's top-left and client size.
struct Placement {
    QPoint pos;
    QSize size;
    friend bool operator==(const Placement&, const Placement&) = default;
};
// The frame (with title bar) and client size of a window or panel, as Qt reports them.
struct WindowBox {
    QRect frame;
    QSize client;
};
// Tolerated overhang past any edge of the available area before a window is pulled back.
inline constexpr int EDGE_TOLERANCE = 8;
// A normal main window more than 8 px past any edge of `avail`: narrowed to at most
// avail.width - 20 by avail.height - 40 and pushed in, keeping its place where it can; nothing
// while within the tolerance.
std::optional<Placement> pull_back(const WindowBox& win, const QRect& avail);
// The same for a floating panel, which is also pulled back when it does not meet `area` at all.
std::optional<Placement> pull_back_panel(const WindowBox& panel, const QRect& area);
// The deferred re-fit of a normal window: when its frame passes the bottom or right edge (no
// tolerance) it is shrunk to fit and moved to (avail.left + 10, avail.top + 10).
std::optional<Placement> refit_normal(const WindowBox& win, const QRect& avail);
// A screen too short for every panel: the window's least height exceeds avail.height - 30.
bool too_short(int min_hint_height, const QRect& avail);
// The text size of the controls and soundboard blocks: the window's, but at most
// SHORT_SCREEN_BLOCK_PT on a screen less than SHORT_SCREEN_HEIGHT high (a laptop), where the
// two blocks at a larger size leave the lists between them no room. A screen height of 0
// (no screen known) keeps the window's size.
inline constexpr int SHORT_SCREEN_HEIGHT = 900;
inline constexpr int SHORT_SCREEN_BLOCK_PT = 12;
int block_text_pt(int window_pt, int screen_height);
// Seconds between two re-fits of a maximized window that is wider than its screen.
inline constexpr double REFIT_THROTTLE_S = 60.0;
// Whether the safety net re-fits a maximized window now: it is wider than the screen (least
// width above avail.width + 2, or its frame more than 16 px past the right edge) and more than
// 60 s passed since the last re-fit (`last` 0: never).
bool refit_maximized_due(int min_hint_width, const QRect& frame, const QRect& avail, double now, double last);

}  // namespace velmora::ui::host_logic
