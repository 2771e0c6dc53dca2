// The video surface offscreen: a stable native id before it is ever shown, plain black even
// under an application style sheet, its smallest size, and ancestors left without windows.

#include "velmora/ui/audience/video_surface.h"

#include <QApplication>
#include <QImage>
#include <QLayout>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using ui::VideoSurface;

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
    auto* layout = new QVBoxLayout(&page);
    layout->setContentsMargins(10, 10, 10, 10);
    auto* surface = new VideoSurface;
    layout->addWidget(surface);
    page.resize(200, 120);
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
}  // namespace VELMORA_UNITY_ID
