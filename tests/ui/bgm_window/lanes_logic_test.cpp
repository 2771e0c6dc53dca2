// The lanes' pure decisions: grid, lane split, times under the pointer, clicks, drags, zoom,
// throttle, drop hints and playable files.

#include "velmora/ui/bgm_window/lanes_logic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace VELMORA_UNITY_ID {
using namespace velmora::ui::bgm_window;

namespace {
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();
}  // namespace

TEST(LanesLogic, GridStepBounds) {
    struct Case {
        double seconds;
        double step;
    } cases[] = {{3.0, 1.0}, {14.0, 1.0}, {30.0, 1.0}, {30.01, 10.0}, {120.0, 10.0}, {120.5, 30.0}, {180.0, 30.0}};
    for (const auto& c : cases) EXPECT_EQ(grid_step(c.seconds), c.step) << c.seconds;
}

TEST(LanesLogic, GridLinesFollowThePlayingTime) {
    // 700 px showing 14 s at 12.5 s: 50 px apart, the 12 s line 25 px left of the centre.
    std::vector<int> want{-25};
    for (int x = 25; x <= 675; x += 50) want.push_back(x);
    EXPECT_EQ(grid_xs(700, 14.0, 12.5), want);

    // On a whole second the first line sits exactly on the left edge.
    const auto whole = grid_xs(700, 14.0, 12.0);
    ASSERT_FALSE(whole.empty());
    EXPECT_EQ(whole.front(), 0);
    EXPECT_EQ(whole.back(), 650);

    // A point under a pixel left of the edge truncates toward zero, onto column 0.
    const auto near = grid_xs(700, 14.0, 12.01);
    ASSERT_GE(near.size(), 2u);
    EXPECT_EQ(near[0], 0);
    EXPECT_EQ(near[1], 49);

    // A negative time still puts the lines on whole seconds (floor-mod).
    EXPECT_EQ(grid_xs(700, 14.0, -0.5), grid_xs(700, 14.0, 0.5));

    // 10 s steps at 60 s across: 1200 px wide gives 200 px between lines.
    const auto wide = grid_xs(1200, 60.0, 25.0);
    ASSERT_GE(wide.size(), 2u);
    EXPECT_EQ(wide[1] - wide[0], 200);
}

TEST(LanesLogic, GridGuardsItsZoomAndWidth) {
    struct Case {
        const char* name;
        int w;
        double seconds;
        double pos;
    } cases[] = {
        {"width 0", 0, 14.0, 3.0},        {"negative width", -5, 14.0, 3.0}, {"zoom 0", 700, 0.0, 3.0},
        {"zoom -5", 700, -5.0, 3.0},      {"zoom NaN", 700, NaN, 3.0},       {"zoom infinite", 700, Inf, 3.0},
        {"gap under 1 px", 700, 1e6, 3.0}, {"pos NaN", 700, 14.0, NaN},
    };
    for (const auto& c : cases) EXPECT_TRUE(grid_xs(c.w, c.seconds, c.pos).empty()) << c.name;

    // The widest steady case (30 s across, 1 s grid) stays within the cap, and so does a zoom far
    // below the wheel's range.
    EXPECT_LE(grid_xs(1920, 30.0, 7.3).size(), 31u);
    EXPECT_LE(grid_xs(1920, 1e-3, 7.3).size(), static_cast<size_t>(MAX_GRID_LINES));
    EXPECT_EQ(grid_xs(1920, 31.0, 0.0).size(), 4u);  // 10 s step: 619 px apart
}

TEST(LanesLogic, PaintSecondsReplacesUnusableZooms) {
    EXPECT_EQ(paint_seconds(14.0), 14.0);
    EXPECT_EQ(paint_seconds(180.0), 180.0);
    EXPECT_EQ(paint_seconds(0.5), 0.5);
    for (double bad : {0.0, -5.0, NaN, Inf, -Inf}) EXPECT_EQ(paint_seconds(bad), 14.0) << bad;
}

TEST(LanesLogic, LaneOfAPoint) {
    struct Case {
        double y;
        int height;
        bool now;
    } cases[] = {{0.0, 110, true}, {65.9, 110, true}, {66.0, 110, false}, {109.0, 110, false},
                 {-3.0, 110, true}, {89.999, 150, true}, {90.0, 150, false}, {0.0, 0, false}};
    for (const auto& c : cases) EXPECT_EQ(over_now_lane(c.y, c.height), c.now) << c.y << " of " << c.height;
}

TEST(LanesLogic, TimeUnderTheGuide) {
    struct Case {
        double base;
        double gx;
        int w;
        double want;
    } cases[] = {
        {12.5, 350.0, 700, 12.5},  // the centre shows the lane's value
        {12.5, 700.0, 700, 19.5},  // right edge: +7 s
        {12.5, 0.0, 700, 5.5},     // left edge: -7 s
        {3.0, 0.0, 700, 0.0},      // never negative
        {200.0, 700.0, 700, 207.0},  // no upper bound
        {4.0, 0.0, 0, 4.0},        // width 0 divides by 1
        {4.0, 1.0, 0, 18.0},
        {10.0, 350.0, 701, 10.0 - 0.5 / 701 * 14.0},  // odd width: the centre is 350.5
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(guide_time(c.base, c.gx, c.w, 14.0), c.want) << c.gx << "/" << c.w;
}

TEST(LanesLogic, GuideBoxStaysInside) {
    EXPECT_EQ(guide_box_x(100, 40, 700), 104);
    EXPECT_EQ(guide_box_x(-10, 40, 700), 0);
    EXPECT_EQ(guide_box_x(690, 40, 700), 660);
    EXPECT_EQ(guide_box_x(5, 40, 30), -10);  // narrower than the box: the right edge wins
}

TEST(LanesLogic, ZoomSteps) {
    struct Case {
        double from;
        int delta;
        double to;
    } cases[] = {{14.0, 120, 14.0 * 0.8}, {14.0, -120, 17.5}, {14.0, 1, 14.0 * 0.8},   {14.0, -1, 17.5},
                 {180.0, -120, 180.0},    {3.5, 120, 3.0},    {3.0, 120, 3.0},         {170.0, -120, 180.0},
                 {0.0, 120, 3.0},         {-5.0, -120, 3.0},  {1000.0, 120, 180.0}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(zoom_step(c.from, c.delta), c.to) << c.from << " " << c.delta;
}

TEST(LanesLogic, DragThresholdAndValues) {
    EXPECT_FALSE(is_drag(3.99, false));
    EXPECT_FALSE(is_drag(-3.5, false));
    EXPECT_TRUE(is_drag(4.0, false));
    EXPECT_TRUE(is_drag(-4.0, false));
    EXPECT_TRUE(is_drag(0.0, true));  // once a drag, back at the press point is still a drag

    // Pulling right goes back in the song, left goes forward; never below 0; no upper bound.
    EXPECT_DOUBLE_EQ(drag_time(10.0, 50.0, 700, 14.0), 9.0);
    EXPECT_DOUBLE_EQ(drag_time(10.0, -50.0, 700, 14.0), 11.0);
    EXPECT_DOUBLE_EQ(drag_time(1.0, 700.0, 700, 14.0), 0.0);
    EXPECT_DOUBLE_EQ(drag_time(10.0, -7000.0, 700, 14.0), 150.0);
    EXPECT_DOUBLE_EQ(drag_time(10.0, 1.0, 0, 14.0), 0.0);  // width 0 counts as 1

    // The lower lane stops 2 s before the end (10 s song = 500 peaks), and at 0 for short songs.
    EXPECT_DOUBLE_EQ(drag_next_lead(150.0, 500), 8.0);
    EXPECT_DOUBLE_EQ(drag_next_lead(5.0, 500), 5.0);
    EXPECT_DOUBLE_EQ(drag_next_lead(5.0, 75), 0.0);
    EXPECT_DOUBLE_EQ(song_length(75), 1.5);
}

TEST(LanesLogic, ClickValues) {
    struct Case {
        const char* name;
        bool now;
        double start;
        double x;
        long long peaks;
        double want;
    } cases[] = {
        {"now centre", true, 20.0, 350.0, 12000, 20.0},
        {"now right edge +7 s", true, 20.0, 700.0, 12000, 27.0},
        {"now left edge -7 s", true, 20.0, 0.0, 12000, 13.0},
        {"now not below 0", true, 3.0, 0.0, 12000, 0.0},
        {"now at most 0.5 s before the end", true, 238.0, 700.0, 12000, 239.5},
        {"now song under 0.5 s", true, 0.0, 700.0, 20, 0.0},
        {"next right edge", false, 20.0, 700.0, 12000, 27.0},
        {"next at most 2 s before the end", false, 236.0, 700.0, 12000, 238.0},
        {"next 1.5 s song", false, 0.0, 600.0, 75, 0.0},
        {"next left edge", false, 10.0, 0.0, 12000, 3.0},
    };
    for (const auto& c : cases) {
        const double got = c.now ? click_now_pos(c.start, c.x, 700, 14.0, c.peaks)
                                 : click_next_lead(c.start, c.x, 700, 14.0, c.peaks);
        EXPECT_DOUBLE_EQ(got, c.want) << c.name;
    }
}

TEST(LanesLogic, ThrottleNeedsMoreThanTheGap) {
    EXPECT_TRUE(throttle_due(10.07, 10.0));
    EXPECT_FALSE(throttle_due(10.05, 10.0));
    EXPECT_FALSE(throttle_due(10.0, 10.0));
    EXPECT_TRUE(throttle_due(0.1, 0.0));  // the first drag of a session
}

TEST(LanesLogic, DropHints) {
    EXPECT_EQ(drop_hint_text(true, true), QStringLiteral("Drop to play when the singer finishes"));
    EXPECT_EQ(drop_hint_text(true, false), QStringLiteral("Drop to PLAY NOW"));
    EXPECT_EQ(drop_hint_text(false, true), QStringLiteral("Drop to play NEXT (after this song)"));
    EXPECT_EQ(drop_hint_text(false, false), QStringLiteral("Drop to play NEXT (after this song)"));
}

TEST(LanesLogic, PlayableFiles) {
    struct Case {
        const char* path;
        bool ok;
    } cases[] = {
        {"/m/Song.MP3", true},   {"/m/a.b.MP3", true},    {"/m/v.mp4", true},      {"/m/v.mkv", true},
        {"C:\\m\\x.Flac", true}, {"/m/.mp3", false},      {"/m/notes.txt", false}, {"/m/folder", false},
        {"/m/x.mp3/", false},    {"/m.mp3/readme", false}, {"/m/x.mp3.part", false}, {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(playable_file(QString::fromUtf8(c.path)), c.ok) << c.path;
}
}  // namespace VELMORA_UNITY_ID
