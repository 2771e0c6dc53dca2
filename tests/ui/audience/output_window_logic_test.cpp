// The audience screen's decisions without a window: strip height, speed and visibility, where a
// lost window comes back to, when a window counts as reachable or as covering its monitor, and
// which owner a windowed screen wants.

#include "velmora/ui/audience/output_window.h"
#include "velmora/ui/audience/output_window/screen_logic.h"

#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora::ui;
namespace logic = velmora::ui::screen_logic;

// Song pages take 8 % of the window height and other pages 10 %. The product is cut to a whole
// number and then raised to at least 22, so 720 on the CDG page gives 57.6 and then 57. The speed
// scales with height / 1080: 2.0 becomes 2.0 x 720 / 1080 = 4/3, and 480 would give 0.89 but stays
// at 1.0. Taller windows go past the base speed, as 2160 shows.
TEST(OutputScreenLogic, StripHeightAndSpeedFollowTheWindowHeight) {
    struct Case {
        int height;
        int page;
        int strip;
        double speed;
    };
    const Case cases[] = {
        {1080, PAGE_BREAK, 108, 2.0},   {1080, PAGE_VIDEO, 86, 2.0},   // 86.4 cut
        {720, PAGE_CDG, 57, 4.0 / 3.0}, {540, PAGE_BREAK, 54, 1.0},    // half speed at the floor
        {2160, PAGE_BGM, 216, 4.0},     {200, PAGE_AUDIO, 22, 1.0},    // 16 raised to 22
        {480, PAGE_BREAK, 48, 1.0},     {200, PAGE_BREAK, 22, 1.0},    // 20 raised to 22
    };
    for (const Case& c : cases) {
        // The percentage comes from is_song_page, so a page sorted into the wrong group also fails
        // here, as a wrong height.
        const double pct = logic::is_song_page(c.page) ? 8.0 : 10.0;
        EXPECT_EQ(logic::strip_height(c.height, pct), c.strip) << c.height << " page " << c.page;
        EXPECT_DOUBLE_EQ(logic::strip_speed(2.0, c.height), c.speed) << c.height;
    }
    // Cut toward zero, never rounded: 719 x 8 % = 57.52.
    EXPECT_EQ(logic::strip_height(719, 8.0), 57);
    // A window without height still gets the minimum strip, not one of zero height.
    EXPECT_EQ(logic::strip_height(0, 10.0), 22);
}

TEST(OutputScreenLogic, SongPagesAreVideoCdgAndAudio) {
    // Indexed by the page constant itself: a new constant up to PAGE_BGM needs its entry at the
    // same position, or later pages are checked against the wrong value and the last one reads
    // past the end.
    const bool song[] = {true, true, false, true, false, false};
    for (int page = PAGE_VIDEO; page <= PAGE_BGM; ++page) EXPECT_EQ(logic::is_song_page(page), song[page]) << page;
}

TEST(OutputScreenLogic, StripVisibility) {
    const QString text = QStringLiteral("Now singing: Ann");
    struct Case {
        QString text;
        int page;
        // Decides only for song pages that have a text; empty text hides the strip whatever this
        // says, and the other pages show a text even when it is false.
        bool during_songs;
        bool shown;
    };
    const Case cases[] = {
        {QString(), PAGE_BREAK, true, false}, {QString(), PAGE_VIDEO, true, false},
        {QString(), PAGE_BGM, false, false},  {text, PAGE_BREAK, false, true},
        {text, PAGE_BGM, false, true},        {text, PAGE_VIDEO, true, true},
        {text, PAGE_CDG, true, true},         {text, PAGE_AUDIO, true, true},
        {text, PAGE_VIDEO, false, false},     {text, PAGE_CDG, false, false},
        {text, PAGE_AUDIO, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(logic::strip_visible(c.text, c.page, c.during_songs), c.shown)
            << c.text.toStdString() << " page " << c.page << " during songs " << c.during_songs;
}

// The size is 960 x 540, or the available area less 40 in width and 80 in height where that is
// smaller: 800 x 560 gives 760 x 480, placed at (800 - 760) / 2 = 20 and (560 - 480) / 2 = 40. The
// area's own origin is added, so on the last one x is 1920 + 160 = 2080.
TEST(OutputScreenLogic, BringIntoViewCentresAWindowOnTheAvailableArea) {
    struct Case {
        QRect available;
        QRect want;
    };
    const Case cases[] = {
        {QRect(0, 0, 1920, 1040), QRect(480, 250, 960, 540)},
        {QRect(0, 0, 800, 560), QRect(20, 40, 760, 480)},
        {QRect(0, 0, 1001, 621), QRect(20, 40, 960, 540)},  // the odd pixel of the halving dropped
        {QRect(1920, 40, 1280, 680), QRect(2080, 110, 960, 540)},
    };
    for (const Case& c : cases) EXPECT_EQ(logic::into_view(c.available), c.want) << c.available.width();
}

TEST(OutputScreenLogic, AWindowIsReachableWhenSomeMonitorShows200By120OfIt) {
    const QList<QRect> one{QRect(0, 0, 1920, 1040)};
    // Hanging off the bottom right corner by 200 x 119 and 200 x 120.
    EXPECT_FALSE(logic::reachable(QRect(1720, 921, 960, 540), one));
    EXPECT_TRUE(logic::reachable(QRect(1720, 920, 960, 540), one));
    EXPECT_FALSE(logic::reachable(QRect(5000, 5000, 960, 540), one));
    // With no monitors at all the answer is false, not an error.
    EXPECT_FALSE(logic::reachable(QRect(0, 0, 960, 540), {}));
    // The second monitor counts as much as the first.
    const QList<QRect> two{QRect(0, 0, 1920, 1040), QRect(1920, 0, 1280, 720)};
    EXPECT_TRUE(logic::reachable(QRect(2500, 100, 960, 540), two));
    // Only 3200 - 3100 = 100 px of the width lie on the second monitor, too few although the
    // height is ample.
    EXPECT_FALSE(logic::reachable(QRect(3100, 100, 960, 540), two));
}

// Up to 4 px may be missing in either direction: 1916 of 1920 passes and 1915 does not, likewise
// 1076 and 1075 of 1080. Size alone is not enough, since a full-size window on the neighbouring
// monitor fails, and so does a hidden or minimized one with perfect geometry.
TEST(OutputScreenLogic, AFullScreenWindowIsSeenWhenItCoversItsMonitor) {
    const QRect m(0, 0, 1920, 1080);
    struct Case {
        QRect window;
        bool visible;
        bool minimized;
        bool seen;
    };
    const Case cases[] = {
        {QRect(0, 0, 1920, 1080), true, false, true},    {QRect(2, 0, 1916, 1080), true, false, true},
        {QRect(2, 0, 1915, 1080), true, false, false},   {QRect(0, 0, 1920, 1076), true, false, true},
        {QRect(0, 0, 1920, 1075), true, false, false},   {QRect(0, 0, 1920, 1080), false, false, false},
        {QRect(0, 0, 1920, 1080), true, true, false},    {QRect(1920, 0, 1920, 1080), true, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(logic::seen(m, c.window, c.visible, c.minimized), c.seen)
            << c.window.x() << "," << c.window.width() << "x" << c.window.height() << " v" << c.visible << " m"
            << c.minimized;
}

TEST(OutputScreenLogic, OwnerIsTheHostOnlyOnTheHostsMonitor) {
    EXPECT_EQ(logic::wanted_owner(0x4200007, true), 0x4200007);
    // 0 stands for no owner, so the screen is not tied to a host on another monitor.
    EXPECT_EQ(logic::wanted_owner(0x4200007, false), 0);
}
}  // namespace VELMORA_UNITY_ID
