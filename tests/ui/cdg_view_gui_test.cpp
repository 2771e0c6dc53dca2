// The view on an offscreen grab: letterbox geometry, border bars, the fade veil, and the
// renderer asking only shown views to repaint.

#include "velmora/cdg/renderer.h"
#include "velmora/ui/cdg_view.h"
#include "tests/support/cdg_stream.h"
#include "tests/support/profile.h"
#include "tests/support/paint_counter.h"

#include <QPointer>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using cdg::CdgRenderer;
using test::CdgStream;
using ui::CdgView;

namespace {

const QRgb RED = 0xFFFF0000, GREEN = 0xFF00FF00, BLUE = 0xFF0000FF, YELLOW = 0xFFFFFF00, BLACK = 0xFF000000;

// Border red (index 1), picture green (2) with a blue tile top-left and a yellow one bottom-right.
QString write_song(const QString& dir) {
    CdgStream s;
    s.palette(false, CdgStream::distinct_colours(false)).border_preset(1).memory_preset(2).solid(0, 0, 3).solid(17, 49, 4);
    // CD+G plays 300 packets a second, so the 0.05 s the fixture seeks to is packet 15; these 20
    // idle packets keep the song longer than that.
    s.idle(20);
    return test::write_file(dir + QStringLiteral("/song.cdg"), s.bytes());
}

::testing::AssertionResult colour_near(const QImage& img, QPointF at, QRgb want, int tolerance = 2) {
    // Floor picks the pixel that contains a fractional point: the 301 px wide case has its centre
    // at x = 150.5, which reads pixel 150. The point must lie inside the image.
    const QPoint p(int(std::floor(at.x())), int(std::floor(at.y())));
    const QRgb got = img.pixel(p);
    // Channels are compared one by one and alpha is ignored; the small tolerance absorbs rounding
    // from scaling and blending.
    if (std::abs(qRed(got) - qRed(want)) <= tolerance && std::abs(qGreen(got) - qGreen(want)) <= tolerance &&
        std::abs(qBlue(got) - qBlue(want)) <= tolerance)
        return ::testing::AssertionSuccess();
    // std::hex stays in force once streamed, so both colours print in hex while the coordinates
    // before it stay decimal.
    return ::testing::AssertionFailure() << "pixel (" << p.x() << ", " << p.y() << ") is " << std::hex << got
                                         << ", expected " << want;
}

// The view need not be shown: QWidget::grab() renders a hidden widget too, at the size just set.
QImage grab(CdgView& view, QSize size) {
    view.resize(size);
    return view.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Each test gets its own renderer with the song already drawn. Views made in a test body hold a
// reference to it and are destroyed before the fixture, so they never outlive it.
class CdgViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes gtest skip the test body, so no test runs against an empty
        // renderer.
        ASSERT_TRUE(r.load(write_song(test::make_temp_dir(QStringLiteral("cdg")))));
        r.clock(0.05, false, 1.0);  // past the drawing packets
        r.tick();
    }
    CdgRenderer r;
};

using test::PaintCounter;

}  // namespace

TEST_F(CdgViewTest, PictureKeepsItsShapeCentredOnBorderColouredBars) {
    struct Case {
        QSize view;
        QRectF picture;
    };
    // The scale is the smaller of width / 300 and height / 216, and the leftover is split evenly.
    // For 960x540 that is min(3.2, 2.5) = 2.5, giving a 750x540 picture with (960 - 750) / 2 = 105
    // on each side.
    const Case cases[] = {
        {{600, 432}, {0, 0, 600, 432}},        // exactly twice: no bars
        {{960, 540}, {105, 0, 750, 540}},      // bars left and right
        {{600, 600}, {0, 84, 600, 432}},       // bars above and below
        {{301, 216}, {0.5, 0, 300, 216}},      // unscaled at a fractional position
        {{1920, 1080}, {210, 0, 1500, 1080}},
        {{150, 300}, {0, 96, 150, 108}},       // smaller than the picture
    };
    CdgView view(r);
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(c.view.width()).arg(c.view.height()).toStdString());
        const QRectF p = CdgView::picture_rect(c.view);
        EXPECT_NEAR(p.left(), c.picture.left(), 1e-9);
        EXPECT_NEAR(p.top(), c.picture.top(), 1e-9);
        EXPECT_NEAR(p.width(), c.picture.width(), 1e-9);
        EXPECT_NEAR(p.height(), c.picture.height(), 1e-9);

        const QImage img = grab(view, c.view);
        const double s = p.width() / cdg::W;
        EXPECT_TRUE(colour_near(img, p.center(), GREEN));
        // Tiles are 6x12 picture pixels, so (3, 6) is the middle of the first one and (297, 210)
        // the middle of the last; sampling there stays clear of blended tile edges.
        EXPECT_TRUE(colour_near(img, p.topLeft() + QPointF(3, 6) * s, BLUE));
        EXPECT_TRUE(colour_near(img, p.topLeft() + QPointF(297, 210) * s, YELLOW));
        // The half-pixel bars of the 301 px case fail this check, as a sample 2 px out would fall
        // off the image.
        if (p.left() >= 2) {  // the bars, away from the filtered edge
            // QRectF::right() is left + width, the first pixel past the picture. With left 105 and
            // right 855 the samples are 103 and 856 in the bars, 106 and 853 in the picture, each
            // one pixel clear of the edge.
            EXPECT_TRUE(colour_near(img, {p.left() - 2, p.center().y()}, RED));
            EXPECT_TRUE(colour_near(img, {p.right() + 1, p.center().y()}, RED));
            EXPECT_TRUE(colour_near(img, {p.left() + 1, p.center().y()}, GREEN));
            EXPECT_TRUE(colour_near(img, {p.right() - 2, p.center().y()}, GREEN));
        }
        if (p.top() >= 2) {
            EXPECT_TRUE(colour_near(img, {p.center().x(), p.top() - 2}, RED));
            EXPECT_TRUE(colour_near(img, {p.center().x(), p.bottom() + 1}, RED));
            EXPECT_TRUE(colour_near(img, {p.center().x(), p.top() + 1}, GREEN));
            EXPECT_TRUE(colour_near(img, {p.center().x(), p.bottom() - 2}, GREEN));
        }
    }
}

TEST_F(CdgViewTest, FadeDrawsABlackVeilOverPictureAndBars) {
    struct Case {
        double fade;
        int alpha;
    };
    // Alpha is (1 - fade) * 255 cut to a whole number: 0.9 gives 25 and 0.5 gives 127, while 0.999
    // gives 0.25 and so no veil.
    const Case cases[] = {{1.0, 0}, {0.999, 0}, {0.9, 25}, {0.5, 127}, {0.0, 255}};
    CdgView view(r);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fade);
        EXPECT_EQ(CdgView::veil_alpha(c.fade), c.alpha);
        r.set_fade(c.fade);
        const QImage img = grab(view, {960, 540});
        // What a full channel keeps under black of that alpha: 25 leaves 230, 127 leaves 128.
        const int level = 255 * (255 - c.alpha) / 255;
        EXPECT_TRUE(colour_near(img, {480, 270}, qRgb(0, level, 0)));
        // The left bar is 105 px wide at this size, so x = 50 is on the border colour and shows
        // that the veil covers it too.
        EXPECT_TRUE(colour_near(img, {50, 270}, qRgb(level, 0, 0)));
    }
}

TEST_F(CdgViewTest, WithoutAPictureTheViewIsBlackWhateverTheLastBorder) {
    CdgView view(r);
    r.unload();
    ASSERT_EQ(r.border(), QColor(RED)) << "the last file's border colour is still there";
    QImage img = grab(view, {960, 540});
    EXPECT_TRUE(colour_near(img, {50, 270}, BLACK));
    EXPECT_TRUE(colour_near(img, {480, 270}, BLACK));

    // A partly transparent veil must not let the old red border show through either.
    r.set_fade(0.5);
    img = grab(view, {960, 540});
    EXPECT_TRUE(colour_near(img, {480, 270}, BLACK));
}

TEST_F(CdgViewTest, OnlyShownViewsRepaintAndClosedWindowsDropOut) {
    QStackedWidget stack;
    auto* front = new CdgView(r);
    // QStackedWidget makes the first widget added its current page, so this second one stays
    // hidden yet still counts among the renderer's views.
    auto* back = new CdgView(r);
    stack.addWidget(front);
    stack.addWidget(back);
    stack.resize(320, 240);
    stack.show();
    auto audience = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(audience.get());
    // The layout hands the view to the audience window, which deletes it; the QPointer then turns
    // null, so the test can see that without touching freed memory.
    QPointer<CdgView> audience_view = new CdgView(r);
    layout->addWidget(audience_view);
    audience->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stack));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(audience.get()));
    ASSERT_EQ(r.views().size(), 3u);

    PaintCounter front_paints, back_paints;
    front->installEventFilter(&front_paints);
    back->installEventFilter(&back_paints);
    // The paints asked for so far are delivered before counting starts, and the fade's after it.
    const auto deliver_paints = [] {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    };
    deliver_paints();
    front_paints.paints = back_paints.paints = 0;

    r.set_fade(0.5);
    deliver_paints();
    // At least one, because the platform may add paints of its own; the hidden view must have
    // exactly none.
    EXPECT_GE(front_paints.paints, 1);
    EXPECT_EQ(back_paints.paints, 0) << "a view on a page that is not current is hidden";

    audience.reset();  // the host switches an audience screen off
    EXPECT_TRUE(audience_view.isNull());
    // Each renderer call from here on would reach the deleted view if it were still registered.
    // Unloading the song leaves the two stacked views registered.
    r.clock(0.05, true, 1.0);
    deliver_paints();
    r.set_fade(1.0);
    r.unload();
    EXPECT_EQ(r.views().size(), 2u);
}
}  // namespace VELMORA_UNITY_ID
