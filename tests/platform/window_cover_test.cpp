// The overlap rule of the "mostly covered" test: one window above must hide more than 35 % of
// the window on its own; hidden, minimised, click-through, tool and cloaked windows never count.

#include "velmora/platform/windows/window_cover.h"

#include <gtest/gtest.h>

#include <vector>

namespace VELMORA_UNITY_ID {
using namespace velmora::platform;

namespace {
// Sets the rectangle only. The other fields keep their defaults, which must describe a window that
// counts, or the rows expecting true would fail.
WindowAbove at(int left, int top, int right, int bottom) {
    WindowAbove a;
    a.rect = {left, top, right, bottom};
    return a;
}
}  // namespace

TEST(WindowCover, OverlapRule) {
    // An area of 10,000, so each 100 units of overlap are one per cent.
    const CoverRect me{0, 0, 100, 100};
    // Changes one field through a member pointer. The window is taken by value, so the shared one
    // stays as it was for the other rows.
    auto skipped = [](WindowAbove a, bool WindowAbove::*flag, bool value) {
        a.*flag = value;
        return a;
    };
    // Reaches past every edge of the window below and would cover it fully, so in the rows with
    // one changed field that field alone explains the false.
    const WindowAbove all = at(-10, -10, 200, 200);
    // The limit itself doesn't count: 100 x 35 is 3,500 of 10,000 and not covered, 3,600 is. Two
    // windows of 30 % hide 60 % together, but neither passes alone. In the last row the areas are
    // 10,000,000,000 and 3,600,000,000, both too big for a signed 32-bit int.
    const struct {
        const char* what;
        CoverRect me;
        std::vector<WindowAbove> above;
        bool covered;
    } rows[] = {
        {"nothing above", me, {}, false},
        {"100 x 35 is exactly 35 %", me, {at(0, 0, 100, 35)}, false},
        {"100 x 36", me, {at(0, 0, 100, 36)}, true},
        {"two windows of 30 % each", me, {at(0, 0, 100, 30), at(0, 70, 100, 100)}, false},
        {"the second window above counts", me, {at(500, 500, 600, 600), all}, true},
        {"invisible", me, {skipped(all, &WindowAbove::visible, false)}, false},
        {"minimised", me, {skipped(all, &WindowAbove::minimized, true)}, false},
        {"click-through", me, {skipped(all, &WindowAbove::click_through, true)}, false},
        {"tool window", me, {skipped(all, &WindowAbove::tool_window, true)}, false},
        {"cloaked", me, {skipped(all, &WindowAbove::cloaked, true)}, false},
        {"rectangle unread", me, {skipped(all, &WindowAbove::rect_ok, false)}, false},
        {"zero-area window", CoverRect{10, 10, 10, 50}, {all}, false},
        {"areas past 32 bits", CoverRect{0, 0, 100000, 100000}, {at(0, 0, 100000, 36000)}, true},
    };
    for (const auto& r : rows) EXPECT_EQ(covered_by(r.me, r.above), r.covered) << r.what;

    // The walk stops after its 400th window, skipped ones included.
    std::vector<WindowAbove> many(COVER_WALK_MAX, skipped(all, &WindowAbove::visible, false));
    // The covering window now comes right after COVER_WALK_MAX hidden ones and isn't reached;
    // dropping one hidden window makes it the last one looked at.
    many.push_back(all);
    EXPECT_FALSE(covered_by(me, many));
    many.erase(many.begin());
    EXPECT_TRUE(covered_by(me, many));
}

TEST(WindowCover, NeverCoveredOffWindows) {
#ifndef Q_OS_WIN
    EXPECT_FALSE(window_mostly_covered(0));
    EXPECT_FALSE(window_mostly_covered(WId(12345)));
#endif
}
}  // namespace VELMORA_UNITY_ID
