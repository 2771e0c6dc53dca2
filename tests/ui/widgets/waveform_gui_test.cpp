// The waveform strip drawn into a picture and read back pixel by pixel: the flat line, the
// played part and the cursor, column heights, which peak each column shows, and seeking by
// press and drag.

#include "velmora/ui/widgets/waveform.h"
#include "tests/support/gtest_qt.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <optional>
#include <utility>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using ui::WaveformWidget;

namespace {

// Checks the strip by rendering it off screen into an image and comparing single pixels with the
// expected default colours. Tests size the widget first, then give it peaks and a position, and
// take a new picture after a change, since an image is only a snapshot. Expected rows follow from
// a strip 56 high: the middle is row 28 and a peak p reaches p * 25.76 rows to either side.
// Seeking is tested without pictures, by sending mouse events and reading the emitted positions.
const QRgb BG = qRgb(0x10, 0x12, 0x16);
const QRgb PLAYED = qRgb(0xf0, 0xa0, 0x20);
const QRgb UNPLAYED = qRgb(0x4a, 0x53, 0x68);
const QRgb CURSOR = qRgb(0xff, 0xff, 0xff);

// Pixels the strip leaves unpainted stay magenta and so match none of the expected colours. The
// empty render flags leave out Qt's own window background, which would otherwise cover such gaps.
QImage shot(WaveformWidget& w) {
    QImage img(w.size(), QImage::Format_RGB32);
    img.fill(Qt::magenta);
    w.render(&img, QPoint(), QRegion(), QWidget::RenderFlags());
    return img;
}

// The rows of column x painted in something other than the background: first, last, colour.
struct Column {
    // Both stay empty when the column is background from top to bottom.
    std::optional<int> top, bottom;
    QRgb color = BG;
};
Column column(const QImage& img, int x) {
    Column c;
    for (int y = 0; y < img.height(); ++y) {
        // Sets the alpha bits so that the value compares equal to the qRgb constants, which are
        // opaque.
        const QRgb px = img.pixel(x, y) | 0xff000000u;
        if (px == BG) continue;
        if (!c.top) c.top = y;
        c.bottom = y;
        c.color = px;
    }
    return c;
}

// Delivers the event straight to the widget, so x may lie outside it, as in a drag past the edge.
// A press names its button; a move passes NoButton and tells the pressed ones through held.
void send_mouse(WaveformWidget& w, QEvent::Type type, double x, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(x, 10), w.mapToGlobal(QPointF(x, 10)), button, held, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

}  // namespace

TEST(WaveformWidget, NewStripShowsTheFlatLineOnly) {
    WaveformWidget w;
    EXPECT_EQ(w.minimumHeight(), 56);
    EXPECT_EQ(w.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(w.toolTip(), QStringLiteral("Waveform - click to jump to a spot in the song"));
    // Without tracking, Qt delivers moves only while a button is down.
    EXPECT_FALSE(w.hasMouseTracking());
    w.resize(400, 56);
    const QImage img = shot(w);
    int line = 0, other = 0;
    for (int y = 0; y < 56; ++y)
        for (int x = 0; x < 400; ++x) {
            const QRgb px = img.pixel(x, y) | 0xff000000u;
            // Anything that is neither the line nor background counts as other, leftover magenta
            // included, so the test also proves that the strip is fully painted.
            if (y == 28 && px == UNPLAYED) ++line;
            else if (px != BG) ++other;
        }
    EXPECT_EQ(line, 400);
    EXPECT_EQ(other, 0);
}

TEST(WaveformWidget, PlayedPartCursorAndColumnHeights) {
    WaveformWidget w;
    w.resize(400, 56);
    // Thirds of the strip show peaks 1.0, 0.5 and 0.0.
    w.set_peaks({1.0, 0.5, 0.0});
    w.set_position(30, 120);  // a quarter: columns 0 to 100 are played, the cursor at 100
    QImage img = shot(w);
    // Peak 1.0 spans 28 - 25.76 = 2.24 to 53.76, cut to rows 2 and 53; peak 0.5 spans 15.12 to
    // 40.88, cut to 15 and 40.
    const std::pair<int, std::pair<int, int>> heights[] = {{50, {2, 53}}, {150, {15, 40}}};
    for (const auto& [x, span] : heights) {
        const Column c = column(img, x);
        EXPECT_EQ(c.top, span.first) << x;
        EXPECT_EQ(c.bottom, span.second) << x;
    }
    for (int x = 0; x < 400; ++x) {
        // The cursor and its edges are left out. Row 20 lies inside the columns of both non-zero
        // peaks, and the silent third begins at 267 because 400 * 2 / 3 is 266.67.
        if (x == 99 || x == 100 || x == 101) continue;
        EXPECT_EQ(img.pixel(x, 20) | 0xff000000u, x <= 100 ? PLAYED : (x < 267 ? UNPLAYED : BG)) << x;
    }
    // The tallest columns end at rows 2 and 53, so white at rows 0 and 55 can only come from the
    // cursor.
    EXPECT_EQ(img.pixel(100, 0) | 0xff000000u, CURSOR);
    EXPECT_EQ(img.pixel(100, 55) | 0xff000000u, CURSOR);
    int cursor_cols = 0;
    for (int x = 0; x < 400; ++x) cursor_cols += (img.pixel(x, 0) | 0xff000000u) == CURSOR;
    EXPECT_EQ(cursor_cols, 2);
    const Column silent = column(img, 300);
    EXPECT_TRUE(!silent.top || (silent.top == 28 && silent.bottom == 28)) << "a peak of 0 is at most a dot";

    // At or past the end every column is played and the cursor is off the strip.
    w.set_position(130, 120);
    img = shot(w);
    EXPECT_EQ(img.pixel(399, 28) | 0xff000000u, PLAYED);
    // 130 of 120 would put the cursor at about x = 433; one held back at the edge would show up
    // here.
    EXPECT_EQ(img.pixel(399, 0) | 0xff000000u, BG);

    // Without a length: no cursor, and only column 0 counts as played.
    w.set_position(30, 0);
    img = shot(w);
    EXPECT_EQ(img.pixel(0, 28) | 0xff000000u, PLAYED);
    EXPECT_EQ(img.pixel(1, 28) | 0xff000000u, UNPLAYED);
    EXPECT_EQ(img.pixel(100, 0) | 0xff000000u, BG);

    // No peaks but a length: the flat line and the cursor.
    w.clear();
    EXPECT_TRUE(w.peaks().isEmpty());
    // clear() drops the length along with the peaks, so a position has to be set again before a
    // cursor can appear.
    EXPECT_EQ(w.dur(), 0.0);
    w.set_position(60, 120);
    img = shot(w);
    // Column 10 lies left of the cursor at 200, yet the flat line keeps the unplayed colour.
    EXPECT_EQ(img.pixel(10, 28) | 0xff000000u, UNPLAYED);
    EXPECT_EQ(img.pixel(200, 5) | 0xff000000u, CURSOR);
}

TEST(WaveformWidget, EachColumnShowsOnePeak) {
    // Width 10 over 4 peaks: columns show 0 0 0 1 1 2 2 2 3 3.
    WaveformWidget w;
    w.resize(10, 56);
    w.set_peaks({0.2, 0.4, 0.6, 0.8});
    const int top_of[] = {22, 17, 12, 7};  // trunc(28 - p * 25.76)
    // Column x shows peak x * 4 / 10, cut: column 2 gives 0.8 and shows 0, column 3 gives 1.2 and
    // shows 1.
    const int shows[] = {0, 0, 0, 1, 1, 2, 2, 2, 3, 3};
    QImage img = shot(w);
    for (int x = 0; x < 10; ++x) EXPECT_EQ(column(img, x).top, top_of[shows[x]]) << "column " << x;

    // Width 400 over 1600 peaks: column 1 shows peak 4, column 29 peak 115 (not 116).
    QList<double> peaks(1600, 0.0);
    peaks[4] = 1.0;
    // In whole numbers 29 * 1600 / 400 is 116. The expected 115 pins a result that lands just
    // under 116 before it is cut, so reordering that arithmetic can shift a peak by one.
    peaks[115] = 1.0;
    w.resize(400, 56);
    w.set_peaks(peaks);
    img = shot(w);
    EXPECT_EQ(column(img, 1).top, 2);
    EXPECT_EQ(column(img, 29).top, 2);
    EXPECT_NE(column(img, 30).top, 2);
}

TEST(WaveformWidget, ColoursAreReplacedWhole) {
    WaveformWidget w;
    w.resize(40, 56);
    w.set_colors(QStringLiteral("#000080"), QStringLiteral("red"), QStringLiteral("#00ff00"), QString());
    EXPECT_EQ(w.colors().cursor, QString());
    EXPECT_EQ(w.colors().played, QStringLiteral("red"));
    // Without peaks or a length only the background and the flat line are drawn, so these pixels
    // show the first and third colours.
    const QImage img = shot(w);
    EXPECT_EQ(img.pixel(5, 5) | 0xff000000u, qRgb(0, 0, 0x80));
    EXPECT_EQ(img.pixel(5, 28) | 0xff000000u, qRgb(0, 0xff, 0));
}

TEST(WaveformWidget, PressAndDragSeek) {
    WaveformWidget w;
    w.resize(400, 56);
    QSignalSpy seek(&w, &WaveformWidget::seek_requested);
    send_mouse(w, QEvent::MouseButtonPress, 100, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(seek.count(), 0) << "no length, no seeking";

    // 200 over 400 pixels makes one pixel worth 0.5, so x = 100 asks for 50.
    w.set_position(0, 200);
    struct Step {
        QEvent::Type type;
        double x;
        Qt::MouseButton button;
        Qt::MouseButtons held;
        // Empty means that the event must not emit anything.
        std::optional<double> want;
    };
    // A press seeks with any of the three buttons, but a drag only while the left one is among
    // those held. Positions outside the strip are clamped: -30 gives 0 and 450 gives 200. The half
    // pixel in 100.5 survives as 50.25.
    const Step steps[] = {
        {QEvent::MouseButtonPress, 100, Qt::LeftButton, Qt::LeftButton, 50.0},
        {QEvent::MouseMove, 100.5, Qt::NoButton, Qt::LeftButton, 50.25},
        {QEvent::MouseMove, -30, Qt::NoButton, Qt::LeftButton, 0.0},
        {QEvent::MouseMove, 450, Qt::NoButton, Qt::LeftButton | Qt::RightButton, 200.0},
        {QEvent::MouseButtonPress, 300, Qt::RightButton, Qt::RightButton, 150.0},
        {QEvent::MouseMove, 200, Qt::NoButton, Qt::RightButton, std::nullopt},
        {QEvent::MouseButtonPress, 40, Qt::MiddleButton, Qt::MiddleButton, 20.0},
    };
    for (const Step& s : steps) {
        // Emptied per step, so the count and at(0) belong to this event alone.
        seek.clear();
        send_mouse(w, s.type, s.x, s.button, s.held);
        if (s.want) {
            ASSERT_EQ(seek.count(), 1) << s.x;
            EXPECT_DOUBLE_EQ(seek.at(0).at(0).toDouble(), *s.want) << s.x;
        } else {
            EXPECT_EQ(seek.count(), 0) << s.x;
        }
    }
    EXPECT_EQ(w.pos(), 0.0) << "the strip never moves its own cursor";
}

TEST(WaveformWidget, NoWidthPaintsNothingAndSeeksNothing) {
    WaveformWidget w;
    w.resize(0, 56);
    w.set_peaks({0.5, 1.0});
    w.set_position(10, 100);
    // shot() would make a null image for a strip of width 0, so the strip is painted into a
    // separate picture that has pixels to check.
    QImage img(4, 56, QImage::Format_RGB32);
    img.fill(Qt::magenta);
    QPainter p(&img);
    w.paint_strip(p);
    // The painter is ended before the picture is read.
    p.end();
    EXPECT_EQ(img.pixel(0, 28) | 0xff000000u, QColor(Qt::magenta).rgb());
    QSignalSpy seek(&w, &WaveformWidget::seek_requested);
    // The length is 100 here, so only the missing width can hold the seek back; x / width would
    // divide by zero.
    send_mouse(w, QEvent::MouseButtonPress, 0, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(seek.count(), 0);
}
}  // namespace VELMORA_UNITY_ID
