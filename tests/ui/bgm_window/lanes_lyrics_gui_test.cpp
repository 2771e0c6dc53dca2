// The lanes' lyric lines: which lines show, where their labels stand and which make way.

#include "velmora/ui/bgm_window/lanes.h"
#include "velmora/ui/bgm_window/palette.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using velmora::ui::bgm_window::ZoomWaves;
namespace bw = velmora::ui::bgm_window;

namespace {

bgm::LyricLines lines_of(std::vector<std::pair<double, QString>> v) {
    return std::make_shared<const std::vector<std::pair<double, QString>>>(std::move(v));
}

const QColor TICK(0, 255, 0);
constexpr int TOP = 18;

// 700 px showing 14 s (50 px a second) around `start`, lyrics written over a white picture.
struct Lyrics {
    ZoomWaves z;
    QImage img{700, 60, QImage::Format_ARGB32};
    Lyrics() {
        bw::reset_palette();
        z.resize(700, 150);
    }
    void paint(const bgm::LyricLines& lines, double start) {
        img.fill(Qt::white);
        QPainter p(&img);
        z.lyrics(p, lines, TOP, start, TICK);
    }
    bool tick_at(int x) const { return img.pixelColor(x, TOP + 2) == TICK; }
    bool box_at(int x) const { return img.pixelColor(x, TOP + 1) != QColor(Qt::white); }
    // Columns holding a start tick.
    std::vector<int> ticks() const {
        std::vector<int> xs;
        for (int x = 0; x < img.width(); ++x)
            if (tick_at(x)) xs.push_back(x);
        return xs;
    }
};

}  // namespace

TEST(ZoomWavesLyrics, TheWorkedExample) {
    // Start 60: the view runs from 53 to 67 s. The line at 50 is being sung and is pinned at
    // the left edge; 58 stands at x 250 with 30 px of room; 58.5 at 275 shows only when the
    // label at 250 leaves it room; 70 is past the right edge.
    struct Case {
        const char* at_58;
        std::vector<int> ticks;
    };
    const std::vector<Case> cases = {
        {"Hello there, all of you", {0, 250}},
        {"a", {0, 250, 275}},
    };
    for (const Case& k : cases) {
        Lyrics l;
        l.paint(lines_of({{50.0, "First line"}, {58.0, k.at_58}, {58.5, "Third"}, {70.0, "Late"}}), 60.0);
        EXPECT_EQ(l.ticks(), k.ticks) << k.at_58;
        // The crowded label is cut to its 30 px of room (plus its 6 px of box).
        if (k.ticks.size() == 2) {
            EXPECT_TRUE(l.box_at(270));
            EXPECT_FALSE(l.box_at(290));
        }
        // The box is one font height under `top`, not above it.
        EXPECT_EQ(l.img.pixelColor(1, TOP - 1), QColor(Qt::white));
        EXPECT_TRUE(l.box_at(1));
    }
}

TEST(ZoomWavesLyrics, PinningEqualTimesAndTheLastLine) {
    struct Case {
        const char* name;
        std::vector<std::pair<double, QString>> lines;
        double start;
        std::vector<int> ticks;
        int box_until;  // the last column of box expected (-1: none)
    };
    const QString long_text = QStringLiteral("a long last line that is never cut short at all");
    const std::vector<Case> cases = {
        // Every line before the left edge: the last one stays pinned, whole.
        {"all passed", {{10.0, "x"}, {20.0, long_text}}, 100.0, {0}, 200},
        // The next line exactly on the left edge: the earlier line keeps its own x (-150) and,
        // being short, is not seen; the one on the edge is drawn there.
        {"next on the edge", {{50.0, "x"}, {53.0, "y"}}, 60.0, {0}, 10},
        // Equal times: the first gets 30 px and the others at that time make way.
        {"equal times", {{58.0, long_text}, {58.0, long_text}}, 60.0, {250}, 260},
        // Earlier lines than the one at the left edge are never walked; a line at the right edge
        // lands outside the picture.
        {"right edge", {{40.0, "old"}, {67.0, "edge"}}, 60.0, {0}, 15},
        {"none in view", {{80.0, "later"}}, 60.0, {}, -1},
    };
    for (const Case& k : cases) {
        Lyrics l;
        l.paint(lines_of(k.lines), k.start);
        EXPECT_EQ(l.ticks(), k.ticks) << k.name;
        if (k.box_until < 0) {
            for (int x = 0; x < 700; ++x) ASSERT_FALSE(l.box_at(x)) << k.name << " " << x;
        } else {
            EXPECT_TRUE(l.box_at(k.box_until)) << k.name;
        }
    }
    // The long pinned line is not cut: its box runs well past 200 px.
    Lyrics l;
    l.paint(lines_of({{10.0, "x"}, {20.0, long_text}}), 100.0);
    EXPECT_TRUE(l.box_at(250));
    // With equal times nothing stands past the first label's 30 px.
    l.paint(lines_of({{58.0, long_text}, {58.0, long_text}}), 60.0);
    EXPECT_FALSE(l.box_at(300));
}

TEST(ZoomWavesLyrics, ZoomingInBringsBackHiddenLines) {
    // 58 at 250 and 58.5 at 275: the first label, cut to 30 px, hides the second.
    const auto lines = lines_of({{58.0, "Hello there"}, {58.5, "Third"}});
    Lyrics l;
    l.paint(lines, 60.0);
    EXPECT_EQ(l.ticks(), std::vector<int>{250});
    // 200 px a second around 59: 58 at 150, 58.5 at 250, room for the whole first label.
    l.z.SECONDS = 3.5;
    l.paint(lines, 59.0);
    EXPECT_EQ(l.ticks(), (std::vector<int>{150, 250}));
    // And out again.
    l.z.SECONDS = 14.0;
    l.paint(lines, 59.0);
    EXPECT_EQ(l.ticks(), std::vector<int>{300});
}

TEST(ZoomWavesLyrics, PainterStateAfterACall) {
    Lyrics l;
    QPainter p(&l.img);
    QFont big = p.font();
    big.setPointSizeF(20);
    p.setFont(big);
    p.setPen(Qt::red);
    l.z.lyrics(p, bgm::empty_lyrics(), TOP, 60.0, TICK);
    EXPECT_EQ(p.font().pointSizeF(), 20.0);
    EXPECT_EQ(p.pen().color(), QColor(Qt::red));
    // Lines that all lie beyond the view draw nothing but leave the small bold font set.
    l.z.lyrics(p, lines_of({{80.0, "later"}}), TOP, 60.0, TICK);
    EXPECT_EQ(p.font().pointSizeF(), 8.0);
    EXPECT_TRUE(p.font().bold());
    EXPECT_EQ(p.pen().color(), QColor(Qt::red));
}
}  // namespace VELMORA_UNITY_ID
