// The window's layout rules without a window: what a saved layout's generation markers keep, block
// heights from the font height, and the geometry of keeping windows on screen.

#include "velmora/base/errors.h"
#include "velmora/ui/main_window/frame/host_logic_layout.h"

#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::ui::host_logic;
using json::Json;

TEST(LayoutMarker, RestorePlanByGeneration) {
    struct Case {
        int layout, columns;
        bool header, docks;
        int layout_after, columns_after;
        bool refit;
    };
    const Case cases[] = {
        {1, 1, false, false, 5, 2, true},  // first start, or the oldest layouts
        {1, 2, false, false, 5, 2, true},  // the oldest generation drops the header whatever its columns
        {2, 2, true, false, 5, 2, true},
        {3, 2, true, false, 5, 2, true},
        {4, 2, true, false, 5, 2, true},
        {4, 1, false, false, 5, 2, true},
        {5, 2, true, true, 5, 2, false},
        {5, 1, false, true, 5, 2, false},  // current docks, columns from before their generation
        {7, 3, true, true, 7, 3, false},   // markers only ever rise
    };
    for (const Case& c : cases) {
        const RestorePlan p = restore_plan(c.layout, c.columns);
        SCOPED_TRACE(testing::Message() << c.layout << "/" << c.columns);
        EXPECT_EQ(p.keep_header, c.header);
        EXPECT_EQ(p.keep_docks, c.docks);
        EXPECT_EQ(p.layout_version, c.layout_after);
        EXPECT_EQ(p.columns_version, c.columns_after);
        EXPECT_EQ(p.refit, c.refit);
    }
}

TEST(BlockHeights, FromTheFontHeight) {
    struct Case {
        int h, pad, meme, block, wave, title;
    };
    const Case cases[] = {
        {11, 36, 30, 82, 70, 25},   {12, 36, 30, 82, 72, 26},  {13, 36, 30, 82, 78, 27},
        {14, 36, 30, 82, 84, 28},   {15, 36, 30, 82, 90, 29},  // 15 x 2.4 is exactly 36
        {16, 38, 32, 86, 96, 30},   {17, 40, 34, 90, 102, 31}, {18, 43, 36, 95, 108, 32},
        {19, 45, 38, 99, 114, 33},  {20, 48, 40, 104, 120, 34},
    };
    for (const Case& c : cases) {
        const BlockHeights b = block_heights(c.h);
        EXPECT_EQ(b.pad, c.pad) << c.h;
        EXPECT_EQ(b.meme, c.meme) << c.h;
        EXPECT_EQ(b.pads_block, c.block) << c.h;
        EXPECT_EQ(b.wave_max, c.wave) << c.h;
        EXPECT_EQ(b.title, c.title) << c.h;
        // A dock with Qt's title bar adds the allowance; a locked one (own empty title) adds 6.
        EXPECT_EQ(dock_top(false, c.h), c.title);
        EXPECT_EQ(dock_top(true, c.h), 6);
    }
    // Unlocked at H 16 the soundboard dock is at most 86 + 30 high.
    EXPECT_EQ(block_heights(16).pads_block + dock_top(false, 16), 116);
}

TEST(OnScreen, HostMonitorByCentre) {
    const QRect left(0, 0, 1920, 1080), right(1920, 0, 1280, 1024), mirror(0, 0, 1920, 1080);
    struct Case {
        std::vector<QRect> monitors;
        QPoint centre;
        int want;
    };
    const Case cases[] = {
        {{left, right}, QPoint(960, 540), 0},
        {{left, right}, QPoint(2500, 500), 1},
        {{left, right}, QPoint(1919, 1079), 0},  // last pixel of the first monitor
        {{left, right}, QPoint(1920, 0), 1},     // first pixel of the second
        {{left, right}, QPoint(2500, 1050), -1},  // below the shorter monitor
        {{left, right}, QPoint(-5, 10), -1},
        {{right, mirror}, QPoint(1920, 10), 0},  // on both: the first in the list
        {{}, QPoint(0, 0), -1},
    };
    for (const Case& c : cases) EXPECT_EQ(host_screen_index(c.monitors, c.centre), c.want) << c.centre.x();
}

TEST(OnScreen, SingerScreenMonitorAndWhatFreeingTakes) {
    struct Case {
        std::optional<int> saved;
        int host, want;
    };
    const Case cases[] = {
        {std::nullopt, 0, -1}, {-3, 0, -1}, {0, 0, -1},  // one monitor: never full screen on it
        {1, 0, 1},   {0, 1, 0},   {0, -1, 0},           // host off every monitor: the saved one stands
        {5, 0, 5},                                      // beyond the list: placement deals with it
    };
    for (const Case& c : cases) EXPECT_EQ(safe_screen(c.saved, c.host), c.want) << c.saved.value_or(-99) << c.host;

    const QString dbl = QStringLiteral("double-click"), cover = QStringLiteral("covering Host");
    EXPECT_FALSE(frees_screen(dbl, -1, 0));
    EXPECT_TRUE(frees_screen(dbl, 1, 0));
    EXPECT_TRUE(frees_screen(cover, 0, 0));
    EXPECT_FALSE(frees_screen(cover, 1, 0));
    EXPECT_FALSE(frees_screen(cover, 0, -1));
    EXPECT_FALSE(frees_screen(cover, -1, -1));
}

TEST(OnScreen, MainWindowPulledBackPastEightPixels) {
    const QRect avail(0, 0, 1920, 1040);  // right 1919, bottom 1039
    const QSize client(1500, 900);
    auto box = [&](int x, int y, QSize c = QSize(1500, 900)) {
        return WindowBox{QRect(x, y, c.width() + 4, c.height() + 34), c};  // frame: borders and title
    };
    struct Case {
        const char* what;
        WindowBox win;
        std::optional<Placement> want;
    };
    const int right8 = 1919 + 8 - 1503, right9 = right8 + 1;
    const int bottom8 = 1039 + 8 - 933;
    const Case cases[] = {
        {"inside", box(100, 50), std::nullopt},
        {"8 px past the right edge", box(right8, 50), std::nullopt},
        {"9 px past the right edge", box(right9, 50), Placement{QPoint(1919 - 1500 - 10, 50), client}},
        {"8 px past the bottom", box(10, bottom8), std::nullopt},
        {"9 px past the bottom", box(10, bottom8 + 1), Placement{QPoint(10, 1039 - 900 - 40), client}},
        {"50 px above the top", box(100, -50), Placement{QPoint(100, 0), client}},
        {"50 px past the left edge", box(-50, 20), Placement{QPoint(0, 20), client}},
        {"wider and taller than the screen", box(-100, -100, QSize(2400, 1300)),
         Placement{QPoint(0, 0), QSize(1900, 1000)}},
        {"narrowed, then kept off the right edge", box(300, 10, QSize(1950, 900)),
         Placement{QPoint(9, 10), QSize(1900, 900)}},
    };
    for (const Case& c : cases) EXPECT_EQ(pull_back(c.win, avail), c.want) << c.what;

    // A second monitor's area works the same, offset.
    const QRect second(1920, 0, 1280, 984);
    EXPECT_EQ(pull_back(box(1800, 0), second), (Placement{QPoint(1920, 0), QSize(1260, 900)}));
}

TEST(OnScreen, FloatingPanelsAndTheDeferredRefit) {
    const QRect area(0, 0, 1920, 1040);
    // A panel left on a monitor that was unplugged meets no part of the area.
    const WindowBox gone{QRect(2500, 300, 404, 334), QSize(400, 300)};
    EXPECT_EQ(pull_back_panel(gone, area), (Placement{QPoint(1919 - 400 - 10, 300), QSize(400, 300)}));
    const WindowBox inside{QRect(100, 100, 404, 334), QSize(400, 300)};
    EXPECT_EQ(pull_back_panel(inside, area), std::nullopt);
    const WindowBox hanging{QRect(1525, 100, 404, 334), QSize(400, 300)};  // right edge 1928: 9 px past
    EXPECT_EQ(pull_back_panel(hanging, area), (Placement{QPoint(1509, 100), QSize(400, 300)}));

    // The re-fit: only the bottom and right edges count, with no tolerance.
    const WindowBox fits{QRect(0, 0, 1504, 934), QSize(1500, 900)};
    EXPECT_EQ(refit_normal(fits, area), std::nullopt);
    const WindowBox low{QRect(0, 107, 1504, 934), QSize(1500, 900)};  // bottom 1040: one past
    EXPECT_EQ(refit_normal(low, area), (Placement{QPoint(10, 10), QSize(1500, 900)}));
    const WindowBox left_only{QRect(-300, 0, 1504, 934), QSize(1500, 900)};
    EXPECT_EQ(refit_normal(left_only, area), std::nullopt);
    const WindowBox huge{QRect(0, 0, 2404, 1334), QSize(2400, 1300)};
    EXPECT_EQ(refit_normal(huge, area), (Placement{QPoint(10, 10), QSize(1900, 1000)}));

    EXPECT_TRUE(too_short(1011, area));
    EXPECT_FALSE(too_short(1010, area));
}

TEST(OnScreen, MaximizedRefitAtMostOncePerMinute) {
    const QRect avail(0, 0, 1920, 1040);
    const QRect frame(0, 0, 1920, 1040);
    const double t0 = 1.0e9;
    struct Case {
        const char* what;
        int min_width;
        QRect frame;
        double now, last;
        bool want;
    };
    const Case cases[] = {
        {"fits", 1400, frame, t0, 0.0, false},
        {"least width 2 px over: tolerated", 1922, frame, t0, 0.0, false},
        {"least width 3 px over, never re-fitted", 1923, frame, t0, 0.0, true},
        {"again within 60 s", 1923, frame, t0 + 60.0, t0, false},
        {"after 60 s", 1923, frame, t0 + 60.5, t0, true},
        {"frame 16 px past the right edge", 1400, QRect(0, 0, 1936, 1040), t0, 0.0, false},
        {"frame 17 px past the right edge", 1400, QRect(0, 0, 1937, 1040), t0, 0.0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refit_maximized_due(c.min_width, c.frame, avail, c.now, c.last), c.want) << c.what;
}
}  // namespace VELMORA_UNITY_ID
