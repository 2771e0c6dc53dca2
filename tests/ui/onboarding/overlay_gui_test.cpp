// The tour's dimming overlay as it paints itself and where it lets clicks through.

#include "velmora/ui/onboarding/overlay.h"

#include <QColor>
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora::ui::onboarding;

TEST(SpotlightOverlay, DimsAllButTheHoleAndOutlinesIt) {
    QWidget win;
    Colours t = _theme(velmora::json::Json{{"accent", "#2050c0"}});
    auto* ov = new detail::Overlay(&win, t, false);
    EXPECT_TRUE(ov->isWindow());
    EXPECT_EQ(ov->windowFlags() & (Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(ov->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(ov->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(ov->mask().isEmpty());  // no mask before the first hole
    ov->resize(400, 300);

    // A null hole: everything dimmed, no outline, every pixel caught.
    ov->set_hole(QRect());
    QImage img = ov->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    for (const QPoint p : {QPoint(0, 0), QPoint(200, 150), QPoint(399, 299)}) {
        EXPECT_EQ(qAlpha(img.pixel(p)), 165);
        EXPECT_EQ(qRed(img.pixel(p)) + qGreen(img.pixel(p)) + qBlue(img.pixel(p)), 0);
    }
    EXPECT_EQ(ov->mask(), QRegion(0, 0, 400, 300));

    // A hole: clear inside and in a 2 px band, the accent outline 3 px out, dimmed beyond.
    const QRect hole(100, 100, 120, 60);
    ov->set_hole(hole);
    EXPECT_EQ(ov->hole(), hole);
    EXPECT_EQ(ov->mask(), QRegion(0, 0, 400, 300).subtracted(QRegion(hole)));
    img = ov->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const int mid = hole.center().y();
    EXPECT_EQ(qAlpha(img.pixel(hole.center())), 0);
    EXPECT_EQ(qAlpha(img.pixel(hole.left() - 1, mid)), 0);  // the undimmed band
    const QRgb outline = img.pixel(hole.left() - 3, mid);
    EXPECT_GT(qAlpha(outline), 200);
    EXPECT_NEAR(qRed(outline), 0x20, 12);
    EXPECT_NEAR(qBlue(outline), 0xc0, 12);
    EXPECT_EQ(img.pixel(hole.left() - 10, mid), qRgba(0, 0, 0, 165));
    EXPECT_EQ(img.pixel(hole.center().x(), hole.bottom() + 10), qRgba(0, 0, 0, 165));

    // A card laid over the hole keeps its own part of the mask.
    ov->keep_clear(QRect(150, 120, 100, 100));
    EXPECT_TRUE(ov->mask().contains(QPoint(160, 130)));   // card over the hole
    EXPECT_FALSE(ov->mask().contains(QPoint(110, 110)));  // hole outside the card
    ov->keep_clear(QRect(300, 250, 50, 20));
    EXPECT_EQ(ov->mask(), QRegion(0, 0, 400, 300).subtracted(QRegion(hole)));

    // Grown, the overlay's mask covers the new area too while the hole stays out.
    ov->show();
    ov->resize(800, 600);
    EXPECT_EQ(ov->mask(), QRegion(0, 0, 800, 600).subtracted(QRegion(hole)));
}
// Without a compositor the overlay is a child of the window, drawn in the window's own picture
// over its widgets: the window shows through the dimming, and the hole is the window itself.
TEST(SpotlightOverlay, InsideTheWindowTheWindowShowsThrough) {
    QWidget win;
    win.resize(400, 300);
    win.setStyleSheet(QStringLiteral("background:#40a040;"));
    win.setAutoFillBackground(true);
    auto* ov = new detail::Overlay(&win, _theme(velmora::json::Json{{"accent", "#2050c0"}}), true);
    EXPECT_FALSE(ov->isWindow());
    EXPECT_EQ(ov->parentWidget(), &win);
    EXPECT_EQ(ov->focusPolicy(), Qt::NoFocus);
    ov->setGeometry(win.rect());
    const QRect hole(100, 100, 120, 60);
    ov->set_hole(hole);
    ov->show();
    EXPECT_EQ(ov->mask(), QRegion(0, 0, 400, 300).subtracted(QRegion(hole)));
    const QImage img = win.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Dimmed: the window's green, darker, not black; in the hole: the green as it is.
    const QRgb dimmed = img.pixel(20, 20);
    EXPECT_GT(qGreen(dimmed), 20);
    EXPECT_LT(qGreen(dimmed), 0xa0);
    EXPECT_EQ(img.pixel(hole.center()), qRgb(0x40, 0xa0, 0x40));
}
}  // namespace VELMORA_UNITY_ID
