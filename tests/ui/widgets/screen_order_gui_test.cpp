// The program's numbering of the monitors: in a Wayland session by their place on the desktop,
// whatever order the compositor announced them in; elsewhere the window system's own.

#include "velmora/ui/widgets/screen_order.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;

TEST(ScreenOrder, LeftToRightThenTopToBottom) {
    struct Case {
        const char* name;
        QList<QRect> places;
        QList<int> order;
    };
    const Case cases[] = {
        {"none", {}, {}},
        {"in order", {QRect(0, 0, 1280, 720), QRect(1280, 0, 1280, 720)}, {0, 1}},
        // Debian 13's sway announces the last output first.
        {"the right one announced first", {QRect(1280, 0, 1280, 720), QRect(0, 0, 1280, 720)}, {1, 0}},
        {"stacked", {QRect(0, 1080, 1920, 1080), QRect(0, 0, 1920, 1080)}, {1, 0}},
        {"a monitor left of the origin", {QRect(0, 0, 1920, 1080), QRect(-1280, 200, 1280, 720), QRect(1920, 0, 800, 600)},
         {1, 0, 2}},
        {"mirrored monitors keep their order", {QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1080)}, {0, 1}},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::order_by_place(c.places), c.order) << c.name;
}

// Off Wayland (here the offscreen platform) the window system's order stays.
TEST(ScreenOrder, TheWindowSystemsOrderOffWayland) {
    EXPECT_EQ(ui::screens_in_order(), QGuiApplication::screens());
}

}  // namespace VELMORA_UNITY_ID
