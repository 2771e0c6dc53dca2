// The lanes' strips: where a lane's picture lies, when it is drawn again, and what its columns
// hold; and one lane painted from it, with its first-singing marker.

#include "velmora/bgm/engine.h"
#include "velmora/ui/bgm_window/lanes.h"
#include "velmora/ui/bgm_window/palette.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using velmora::ui::bgm_window::LaneStrip;
using velmora::ui::bgm_window::ZoomWaves;
namespace bw = velmora::ui::bgm_window;

namespace {

// `seconds` of peaks at `level`, with 1.0 at the peak indexes `spikes`.
bgm::Peaks peaks_of(double seconds, float level, std::vector<size_t> spikes = {}) {
    std::vector<float> v(static_cast<size_t>(seconds * bgm::PEAKS_PER_SEC), level);
    for (size_t i : spikes) v[i] = 1.0f;
    return std::make_shared<const std::vector<float>>(std::move(v));
}

bgm::Spans spans_of(std::vector<std::pair<double, double>> v) {
    return std::make_shared<const std::vector<std::pair<double, double>>>(std::move(v));
}

bool near(const QColor& a, const QColor& b, int tol = 2) {
    return std::abs(a.red() - b.red()) <= tol && std::abs(a.green() - b.green()) <= tol &&
           std::abs(a.blue() - b.blue()) <= tol && std::abs(a.alpha() - b.alpha()) <= tol;
}

QColor c(const QString& text, int alpha = 255) {
    QColor out(text);
    out.setAlpha(alpha);
    return out;
}

struct Lane {
    ZoomWaves z;
    QImage img{700, 100, QImage::Format_ARGB32};
    Lane() {
        bw::reset_palette();
        z.resize(700, 150);
    }
    // Paints one lane over a white picture, band 0 to 100.
    void paint(const bgm::Peaks& peaks, double start, bool dim = false, const bgm::Spans& spans = nullptr) {
        img.fill(Qt::white);
        QPainter p(&img);
        z.lane(p, QStringLiteral("now"), peaks, 0, 100, start, c(bw::palette().GOLD), dim, spans);
    }
    const LaneStrip& strip() const { return *z._cache->constFind(QStringLiteral("now")); }
    qint64 key() const { return strip().pm.cacheKey(); }
    QColor at(int x, int y) const { return img.pixelColor(x, y); }
};

}  // namespace

TEST(ZoomWavesStrip, GeometryAndPlacement) {
    Lane l;
    const QColor gold = c(bw::palette().GOLD);
    // A spike at 100.00 s in 240 s of silence: 14 s across 700 px, 50 px a second.
    l.paint(peaks_of(240, 0.0f, {5000}), 100.0);
    ASSERT_TRUE(l.z._cache.has_value());
    EXPECT_EQ(l.z._cache->size(), 1);
    EXPECT_EQ(l.strip().pps, 50.0);
    EXPECT_EQ(l.strip().t0, 79.0);
    EXPECT_EQ(l.strip().t1, 121.0);
    EXPECT_EQ(l.strip().pm.width(), 2100);
    EXPECT_EQ(l.strip().h, 100);
    // Drawn at x = -700: the spike stands on the centre line, full height less 4 % each side.
    EXPECT_EQ(l.at(350, 10), gold);
    EXPECT_EQ(l.at(350, 3), QColor(Qt::white));
    EXPECT_EQ(l.at(349, 10), QColor(Qt::white));
    EXPECT_EQ(l.at(351, 10), QColor(Qt::white));

    // At the song's start the strip begins at 0 and is drawn from the centre on.
    l.paint(peaks_of(240, 0.5f), 0.0);
    EXPECT_EQ(l.strip().t0, 0.0);
    EXPECT_EQ(l.strip().t1, 21.0);
    EXPECT_EQ(l.strip().pm.width(), 1050);
    EXPECT_EQ(l.at(349, 50), QColor(Qt::white)) << "the left half shows no wave";
    EXPECT_EQ(l.at(350, 50), gold);
    EXPECT_EQ(l.at(699, 50), gold);

    // The played half is shaded, the rest not.
    l.paint(peaks_of(240, 0.5f), 30.0, true);
    EXPECT_FALSE(near(l.at(100, 50), gold));
    EXPECT_NE(l.at(100, 50), QColor(Qt::white));
    EXPECT_EQ(l.at(600, 50), gold);
}

TEST(ZoomWavesStrip, ReusedUntilTheViewLeavesIt) {
    Lane l;
    const QColor gold = c(bw::palette().GOLD);
    const auto spike = peaks_of(240, 0.0f, {5000});
    l.paint(spike, 100.0);
    const qint64 first = l.key();
    // 3 s later the same picture slides 150 px left.
    l.paint(spike, 103.0);
    EXPECT_EQ(l.key(), first);
    EXPECT_EQ(l.at(200, 10), gold);
    EXPECT_EQ(l.at(350, 10), QColor(Qt::white));
    l.paint(spike, 114.0);  // the view's right edge reaches t1 = 121
    EXPECT_EQ(l.key(), first);
    l.paint(spike, 114.5);
    EXPECT_NE(l.key(), first);
    EXPECT_EQ(l.strip().t0, 93.5);
    const qint64 second = l.key();
    l.paint(spike, 100.0);  // t0 = 93.5 is past the view's left edge at 93
    EXPECT_NE(l.key(), second);

    // Early in a song (or an Up Next lane waiting near its start) the strip that starts at 0
    // keeps serving until the view's right edge passes t1.
    const auto flat = peaks_of(240, 0.5f);
    l.paint(flat, 0.0);
    const qint64 early = l.key();
    for (double start : {2.0, 3.0, 6.9, 8.0, 14.0}) {
        l.paint(flat, start);
        EXPECT_EQ(l.key(), early) << start;
    }
    l.paint(flat, 14.5);
    EXPECT_NE(l.key(), early);

    // Anything the picture was drawn from, changed, draws it again.
    l.paint(flat, 100.0);
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const auto spans = spans_of({{90.0, 95.0}});
    const std::vector<Case> cases = {
        {"equal peaks, new list", [&] { l.paint(peaks_of(240, 0.5f), 100.0); }},
        {"spans given", [&] { l.paint(flat, 100.0, false, spans); }},
        {"the shared empty spans", [&] { l.paint(flat, 100.0, false, bgm::empty_spans()); }},
        {"zoom", [&] {
             l.z.SECONDS = 20.0;
             l.paint(flat, 100.0);
         }},
        {"width", [&] {
             l.z.resize(640, 150);
             l.paint(flat, 100.0);
         }},
    };
    for (const Case& k : cases) {
        l.paint(flat, 100.0);
        l.paint(flat, 100.0);
        const qint64 before = l.key();
        l.paint(flat, 100.0);
        EXPECT_EQ(l.key(), before) << k.name << ": nothing changed";
        k.change();
        EXPECT_NE(l.key(), before) << k.name;
    }
    // The same spans list again is the same picture.
    l.paint(flat, 100.0, false, spans);
    const qint64 with_spans = l.key();
    l.paint(flat, 101.0, false, spans);
    EXPECT_EQ(l.key(), with_spans);
    // Another lane height.
    QPainter p(&l.img);
    l.z.lane(p, QStringLiteral("now"), flat, 0, 60, 101.0, gold, false, spans);
    EXPECT_NE(l.key(), with_spans);
    EXPECT_EQ(l.strip().h, 60);
}

TEST(ZoomWavesStrip, ColumnsColoursAndTheSongsEnd) {
    Lane l;
    const QString blue = bw::palette().BLUE, vocal = bw::palette().VOCAL;
    // A 10 s song sung from 2 s to 4 s, in a lane colour with alpha 170; the strip starts at 0.
    const LaneStrip& s =
        l.z.strip(QStringLiteral("next"), peaks_of(10, 0.5f), 60, c(blue, 170), 0.0, spans_of({{2.0, 4.0}}));
    const QImage img = s.pm.toImage();
    ASSERT_EQ(img.width(), 1050);
    struct Case {
        int x;
        QColor want;
    };
    const std::vector<Case> cases = {
        {0, c(blue, 170)},    {99, c(blue, 170)},  {100, c(vocal, 170)}, {199, c(vocal, 170)},
        {200, c(blue, 170)},  {499, c(blue, 170)}, {500, QColor(0, 0, 0, 0)}, {1049, QColor(0, 0, 0, 0)},
    };
    for (const Case& k : cases) {
        const QColor got = img.pixelColor(k.x, 30);
        if (k.want.alpha() == 0)
            EXPECT_EQ(got.alpha(), 0) << k.x;
        else
            EXPECT_TRUE(near(got, k.want)) << k.x << " " << got.name(QColor::HexArgb).toStdString();
    }
    // 0.5 reaches 0.5 x 0.46 of the height either side of the middle: rows 16 to 43 of 60.
    EXPECT_EQ(img.pixelColor(50, 15).alpha(), 0);
    EXPECT_GT(img.pixelColor(50, 16).alpha(), 0);
    EXPECT_GT(img.pixelColor(50, 43).alpha(), 0);
    EXPECT_EQ(img.pixelColor(50, 44).alpha(), 0);
}

TEST(ZoomWavesStrip, ZoomedOutColumnsShowTheirLoudestPeak) {
    // Columns tall enough to reach row 10 of 100 hold the spike at peak 1000 (20 s).
    const auto tall_columns = [](double seconds) {
        Lane l;
        l.z.SECONDS = seconds;
        const QImage img =
            l.z.strip(QStringLiteral("now"), peaks_of(60, 0.0f, {1000}), 100, Qt::red, 30.0).pm.toImage();
        std::vector<int> xs;
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, 10).alpha() > 0) xs.push_back(x);
        return xs;
    };
    // 3.7 peaks a column: no column starts exactly at peak 1000, but column 270 (peaks 999 to
    // 1001) holds it.
    EXPECT_EQ(tall_columns(51.8), std::vector<int>{270});
    // 100 px a second: two columns a peak.
    EXPECT_EQ(tall_columns(7.0), (std::vector<int>{50, 51}));
}

TEST(ZoomWavesStrip, EmptyLaneMarkerAndLabel) {
    Lane l;
    const QColor vocal = c(bw::palette().VOCAL);
    // No peaks: the middle line only, no shading, no marker, and no picture kept.
    l.paint(bgm::empty_peaks(), 100.0, true, spans_of({{101.0, 102.0}}));
    for (int x : {0, 350, 699}) EXPECT_EQ(l.at(x, 50), c(bw::palette().LINE)) << x;
    EXPECT_EQ(l.at(100, 20), QColor(Qt::white));
    EXPECT_EQ(l.at(500, 5), QColor(Qt::white));
    EXPECT_FALSE(l.z._cache.has_value());

    // Singing from 103 s: the marker 150 px right of the centre, the label box beside it at
    // the lane's bottom, 2 px above the edge.
    const auto silent = peaks_of(240, 0.0f);
    l.paint(silent, 100.0, false, spans_of({{103.0, 110.0}}));
    EXPECT_EQ(l.at(500, 5), vocal);
    EXPECT_EQ(l.at(500, 95), vocal);
    EXPECT_NE(l.at(505, 97), QColor(Qt::white));
    EXPECT_EQ(l.at(505, 98), QColor(Qt::white));

    // A first start exactly at the right edge: the box ends at the edge.
    l.paint(silent, 100.0, false, spans_of({{107.0, 110.0}}));
    QFont f = QApplication::font();
    f.setPointSizeF(8);
    f.setBold(true);
    const int tw = QFontMetrics(f, &l.img).horizontalAdvance(QStringLiteral("♪ singing 1:47")) + 8;
    EXPECT_NE(l.at(699, 97), QColor(Qt::white));
    EXPECT_NE(l.at(700 - tw, 97), QColor(Qt::white));
    EXPECT_EQ(l.at(700 - tw - 1, 97), QColor(Qt::white));

    // Only the first span's start is marked: one left of the lane marks nothing, even with a
    // later span in view.
    l.paint(silent, 100.0, false, spans_of({{90.0, 95.0}, {101.0, 102.0}}));
    for (int x = 0; x < 700; ++x) ASSERT_EQ(l.at(x, 5), QColor(Qt::white)) << x;
    for (int x = 0; x < 700; ++x) ASSERT_EQ(l.at(x, 97), QColor(Qt::white)) << x;
}
}  // namespace VELMORA_UNITY_ID
