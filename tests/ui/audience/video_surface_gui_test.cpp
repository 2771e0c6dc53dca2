// The video surface offscreen: a stable native id before it is ever shown, plain black even
// under an application style sheet, its smallest size, and ancestors left without windows. On
// a private X server: the player windows made inside it are mapped once it is shown.

#include "velmora/ui/audience/video_surface.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"

#include <QApplication>
#include <QImage>
#include <QLayout>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <set>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using ui::VideoSurface;

// A page of `size` whose only child is a video surface laid out `margin` pixels in from each edge.
VideoSurface* surface_on_page(QWidget& page, int margin, QSize size) {
    auto* layout = new QVBoxLayout(&page);
    layout->setContentsMargins(margin, margin, margin, margin);
    auto* surface = new VideoSurface;
    layout->addWidget(surface);
    page.resize(size);
    return surface;
}

TEST(VideoSurface, GivesAStableIdBeforeItIsShown) {
    VideoSurface surface;
    const quint64 id = surface.wid();
    EXPECT_NE(id, 0u);
    EXPECT_EQ(surface.wid(), id);
    EXPECT_FALSE(surface.isVisible());
}

TEST(VideoSurface, StaysBlackUnderAnApplicationStyleSheet) {
    qApp->setStyleSheet(QStringLiteral("QWidget { background: #ff00ff; }"));
    QWidget page;
    VideoSurface* surface = surface_on_page(page, 10, QSize(200, 120));
    page.show();
    // The page as the window paints it, the surface inside it (a grab of the surface alone
    // would fill in its palette colour even where the surface paints nothing).
    const QImage img = page.grab().toImage().convertToFormat(QImage::Format_RGB32);
    qApp->setStyleSheet(QString());
    ASSERT_EQ(img.size(), QSize(200, 120));
    EXPECT_EQ(surface->geometry(), QRect(10, 10, 180, 100));
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const bool inside = surface->geometry().contains(x, y);
            ASSERT_EQ(img.pixel(x, y), inside ? 0xFF000000u : 0xFFFF00FFu) << x << "," << y;
        }
}

TEST(VideoSurface, CannotBeLaidOutSmallerThan32By18) {
    VideoSurface surface;
    EXPECT_EQ(QLayout::closestAcceptableSize(&surface, QSize(1, 1)), QSize(32, 18));
    EXPECT_EQ(QLayout::closestAcceptableSize(&surface, QSize(10, 400)), QSize(32, 400));
    QWidget holder;
    auto* layout = new QVBoxLayout(&holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new VideoSurface);
    EXPECT_EQ(holder.minimumSizeHint(), QSize(32, 18));
}

TEST(VideoSurface, LeavesItsAncestorsWithoutNativeWindows) {
    QWidget top;
    auto* middle = new QWidget(&top);
    auto* inner = new QWidget(middle);
    auto* surface = new VideoSurface(inner);
    EXPECT_NE(surface->wid(), 0u);
    top.show();
    for (QWidget* w : {middle, inner}) {
        EXPECT_EQ(w->internalWinId(), 0u);
        EXPECT_FALSE(w->testAttribute(Qt::WA_NativeWindow));
    }
    EXPECT_NE(surface->internalWinId(), 0u);
}

namespace {

constexpr const char* ON_SCREEN = "VELMORA_TEST_SURFACE_ON_SCREEN";

// Another X client making windows inside the surface, as a player process does: its windows
// start unmapped, and it hears when they are mapped or unmapped.
class PlayerClient {
public:
    PlayerClient() : _c(xcb_connect(nullptr, nullptr)) {}
    ~PlayerClient() { xcb_disconnect(_c); }
    PlayerClient(const PlayerClient&) = delete;
    PlayerClient& operator=(const PlayerClient&) = delete;
    bool ok() const { return xcb_connection_has_error(_c) == 0; }

    xcb_window_t make_child(WId parent, const QRect& r) {
        const xcb_window_t w = xcb_generate_id(_c);
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_create_window(_c, XCB_COPY_FROM_PARENT, w, xcb_window_t(parent), int16_t(r.x()), int16_t(r.y()),
                          uint16_t(r.width()), uint16_t(r.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(_c);
        return w;
    }
    void move_and_unmap(xcb_window_t w, const QRect& r) {
        const uint32_t values[] = {uint32_t(r.x()), uint32_t(r.y()), uint32_t(r.width()), uint32_t(r.height())};
        xcb_configure_window(_c, w,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                 XCB_CONFIG_WINDOW_HEIGHT,
                             values);
        xcb_unmap_window(_c, w);
        xcb_flush(_c);
    }
    // Runs the event loop until the window's last map or unmap report says it is mapped.
    bool wait_mapped(xcb_window_t w) {
        return test::wait_until([&] {
            while (xcb_generic_event_t* ev = xcb_poll_for_event(_c)) {
                const int type = ev->response_type & 0x7f;
                if (type == XCB_MAP_NOTIFY) _mapped.insert(reinterpret_cast<xcb_map_notify_event_t*>(ev)->window);
                if (type == XCB_UNMAP_NOTIFY) _mapped.erase(reinterpret_cast<xcb_unmap_notify_event_t*>(ev)->window);
                std::free(ev);
            }
            return _mapped.count(w) > 0;
        });
    }

private:
    xcb_connection_t* _c;
    std::set<xcb_window_t> _mapped;
};

}  // namespace

TEST(VideoSurfaceInXServer, MapsThePlayerWindowsInsideIt) {
    if (qEnvironmentVariableIsEmpty(ON_SCREEN)) GTEST_SKIP() << "runs inside VideoSurfaceOnScreen.OnAPrivateXServer";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QWidget top;
    VideoSurface* surface = surface_on_page(top, 0, QSize(320, 200));
    PlayerClient player;
    ASSERT_TRUE(player.ok());

    // A player started before the surface is shown whose window stayed unmapped: mapped at the show.
    const xcb_window_t early = player.make_child(surface->wid(), QRect(0, 0, 320, 200));
    top.show();
    ASSERT_TRUE(player.wait_mapped(early));
    const QRect placed = surface->geometry();
    EXPECT_EQ(placed, QRect(0, 0, 320, 200));

    // One started late, inside the shown surface.
    const xcb_window_t late = player.make_child(surface->wid(), QRect(0, 0, 320, 200));
    ASSERT_TRUE(player.wait_mapped(late));

    // Moved and unmapped: mapped again, and the surface keeps its own place (the child's move is
    // no news about the surface itself).
    player.move_and_unmap(late, QRect(10, 12, 100, 50));
    ASSERT_TRUE(player.wait_mapped(late));
    EXPECT_EQ(surface->geometry(), placed);
    EXPECT_EQ(surface->windowHandle()->geometry(), placed);
}

TEST(VideoSurfaceOnScreen, OnAPrivateXServer) {
    if (!qEnvironmentVariableIsEmpty(ON_SCREEN)) GTEST_SKIP();
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) GTEST_SKIP() << "Xvfb is not installed";
    test::Xvfb xvfb(QStringLiteral("640x480x24"));
    if (!xvfb.ok()) GTEST_SKIP() << "Xvfb did not start";
    test::expect_passes_on_display(xvfb.display(), ON_SCREEN, QStringLiteral("VideoSurfaceInXServer.MapsThePlayerWindowsInsideIt"),
                                   120000);
}
}  // namespace VELMORA_UNITY_ID
