// Where the UP NEXT screen's foreground goes: rectangles, font sizes and fitting widths for
// whole screens, checked to a hundredth of a pixel against worked-out figures.

#include "velmora/ui/audience/break_layout.h"

#include <gtest/gtest.h>

#include <optional>

namespace VELMORA_UNITY_ID {
using namespace velmora::ui;

namespace {

constexpr double TOL = 0.006;

void expect_rect(const QRectF& got, double x, double y, double w, double h, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_NEAR(got.x(), x, TOL);
    EXPECT_NEAR(got.y(), y, TOL);
    EXPECT_NEAR(got.width(), w, TOL);
    EXPECT_NEAR(got.height(), h, TOL);
}

// Texts as wide as 0.6 of their pixel size per character.
double measure(const QString& text, int px, bool) { return text.size() * px * 0.6; }

// The screen of the worked example: a tip line, a made code on the right with a caption,
// no logo, scale 1, four names, message and countdown.
BreakLayoutInput example() {
    BreakLayoutInput in;
    in.W = 1920;
    in.H = 1080;
    in.has_matrix = true;
    in.caption = QStringLiteral("Scan");
    in.tip_text = QStringLiteral("Venmo @jane");
    in.singers = {QStringLiteral("Ann"), QStringLiteral("Ben"), QStringLiteral("Cleo"), QStringLiteral("Dev"),
                  QStringLiteral("Eve"), QStringLiteral("Finn")};
    in.has_message = in.has_countdown = true;
    return in;
}

}  // namespace

TEST(BreakLayout, FullHdExample) {
    const BreakLayout L = break_layout(example(), measure);
    EXPECT_NEAR(L.pad, 54, TOL);
    EXPECT_NEAR(L.cap_h, 118.8, TOL);
    EXPECT_NEAR(L.tip_h, 118.8, TOL);
    EXPECT_NEAR(L.Hb, 961.2, TOL);
    EXPECT_NEAR(L.pw, 595.94, TOL);
    EXPECT_NEAR(L.ph, 595.94, TOL);
    EXPECT_NEAR(L.panel_w, 729.6, TOL);
    ASSERT_TRUE(L.panel);
    expect_rect(*L.panel, 1203.23, 123.23, 595.94, 595.94, "panel");
    EXPECT_NEAR(L.tx, 54, TOL);
    EXPECT_NEAR(L.tr, 1082.4, TOL);
    EXPECT_NEAR(L.tw, 1028.4, TOL);
    expect_rect(L.title.rect, 54, 54, 1028.4, 129.6, "title");
    EXPECT_EQ(L.title.px, 97);
    EXPECT_FALSE(L.signup);
    EXPECT_FALSE(L.logo_pos);
    // Six singers: only four lines, the first one bold and larger.
    ASSERT_EQ(L.names.size(), 4u);
    const double name_y[] = {205.2, 387.18, 481.95, 576.72};
    const double name_h[] = {154.44, 91.26, 91.26, 91.26};
    const int name_px[] = {118, 70, 70, 70};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        expect_rect(L.names[size_t(i)].rect, 54, name_y[i], 1028.4, name_h[i], "name");
        EXPECT_EQ(L.names[size_t(i)].px, name_px[i]);
        EXPECT_EQ(L.names[size_t(i)].first, i == 0);
    }
    EXPECT_EQ(L.elide_width, 1028);
    ASSERT_TRUE(L.tip_band && L.tip);
    expect_rect(*L.tip_band, 0, 961.2, 1920, 118.8, "tip band");
    expect_rect(L.tip->rect, 54, 961.2, 1812, 118.8, "tip text");
    EXPECT_EQ(L.tip->start_px, 59);
    EXPECT_EQ(L.tip->px, 59);
    EXPECT_NEAR(L.tip->limit, 1812, TOL);
    EXPECT_NEAR(L.bottom, 928.8, TOL);
    ASSERT_TRUE(L.message && L.countdown);
    expect_rect(L.message->rect, 54, 842.4, 1028.4, 86.4, "message");
    EXPECT_EQ(L.message->px, 48);
    expect_rect(L.countdown->rect, 54, 745.2, 1028.4, 86.4, "countdown");
    EXPECT_EQ(L.countdown->px, 54);
    EXPECT_NEAR(L.cx0, 1095.23, TOL);
    EXPECT_NEAR(L.cx1, 1893, TOL);
    EXPECT_NEAR(L.cw, 797.77, TOL);
    ASSERT_TRUE(L.caption);
    expect_rect(L.caption->rect, 1095.23, 735.37, 797.77, 108, "caption");
    EXPECT_EQ(L.caption->start_px, 75);
}

// Variations of the example: the QR block, the columns and the bottom lines.
TEST(BreakLayout, QrColumnAndBottomLines) {
    struct Case {
        const char* name;
        std::function<void(BreakLayoutInput&)> change;
        double pw, ph, panel_w, px, py, tx, tr, bottom;
        double countdown_y;  // top of the countdown box
        bool caption;
    };
    const Case cases[] = {
        {"no tip line: QR block centred in the full height", [](BreakLayoutInput& in) { in.tip_text.clear(); },
         648.6, 648.6, 729.6, 1136.4 + 40.5, 156.3, 54, 1082.4, 1026, 1026 - 97.2 - 86.4, true},
        {"QR on the left", [](BreakLayoutInput& in) { in.qr_side = QStringLiteral("left"); },
         595.94, 595.94, 729.6, 120.83, 123.23, 837.6, 1866, 928.8, 745.2, true},
        {"picture twice as wide as high is capped at 0.45 W",
         [](BreakLayoutInput& in) {
             in.has_picture = true;
             in.picture_w = 400;
             in.picture_h = 200;
         },
         864, 432, 864, 1002, 205.2, 54, 948, 928.8, 745.2, true},
        {"qr_size 0.5 halves the code, not its column", [](BreakLayoutInput& in) { in.qr_size = 0.5; },
         297.97, 297.97, 729.6, 1352.22, 272.22, 54, 1082.4, 928.8, 745.2, true},
        {"no caption: the code alone is centred", [](BreakLayoutInput& in) { in.caption.clear(); },
         595.94, 595.94, 729.6, 1203.23, 182.63, 54, 1082.4, 928.8, 745.2, false},
        {"no code: the text column spans the screen",
         [](BreakLayoutInput& in) {
             in.has_matrix = false;
             in.has_message = false;
         },
         0, 0, 0, 0, 0, 54, 1866, 928.8, 842.4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BreakLayoutInput in = example();
        c.change(in);
        const BreakLayout L = break_layout(in, measure);
        EXPECT_NEAR(L.pw, c.pw, TOL);
        EXPECT_NEAR(L.ph, c.ph, TOL);
        EXPECT_NEAR(L.panel_w, c.panel_w, TOL);
        EXPECT_EQ(bool(L.panel), c.panel_w != 0);
        if (L.panel) expect_rect(*L.panel, c.px, c.py, c.pw, c.ph, "panel");
        EXPECT_NEAR(L.tx, c.tx, TOL);
        EXPECT_NEAR(L.tr, c.tr, TOL);
        EXPECT_NEAR(L.bottom, c.bottom, TOL);
        ASSERT_TRUE(L.countdown);
        EXPECT_NEAR(L.countdown->rect.y(), c.countdown_y, TOL);
        EXPECT_EQ(bool(L.caption), c.caption);
    }
}

// Names stop before one would end below 0.86 H or reach the bottom lines; a cut list says so.
TEST(BreakLayout, NamesStopAtTheLowerLimitAndClearOfTheBottomLines) {
    struct Case {
        double scale;
        bool message, countdown;
        std::vector<int> px;
        bool cut;
    };
    const Case cases[] = {
        {1.0, true, true, {118, 70, 70, 70}, false},
        {2.5, true, true, {297}, true},
        {2.5, false, false, {297, 175}, true},
        {0.5, true, true, {59, 35, 35, 35}, false},
        // At scale 1.3 the fourth name reached into the countdown's box.
        {1.3, true, true, {154, 91, 91}, true},
        {1.3, false, true, {154, 91, 91, 91}, false},  // the countdown alone sits lower
        {1.3, false, false, {154, 91, 91, 91}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale << " " << c.message << c.countdown);
        BreakLayoutInput in = example();
        in.scale = c.scale;
        in.has_message = c.message;
        in.has_countdown = c.countdown;
        const BreakLayout L = break_layout(in, measure);
        std::vector<int> px;
        for (const NameLine& n : L.names) {
            px.push_back(n.px);
            EXPECT_LE(n.rect.bottom(), 1080 * 0.86 + TOL);
            if (L.countdown) {
                EXPECT_LE(n.rect.bottom(), L.countdown->rect.top() + TOL);
            }
            if (L.message) {
                EXPECT_LE(n.rect.bottom(), L.message->rect.top() + TOL);
            }
        }
        EXPECT_EQ(px, c.px);
        EXPECT_EQ(L.names_cut, c.cut);
    }
}

TEST(BreakLayout, SignUpPromptAndLogo) {
    BreakLayoutInput in = example();
    in.singers.clear();
    in.has_logo = true;
    const BreakLayout L = break_layout(in, measure);
    ASSERT_TRUE(L.logo_pos);
    EXPECT_EQ(*L.logo_pos, QPointF(54, 54));
    EXPECT_EQ(L.logo_h, 129);
    expect_rect(L.title.rect, 54, 54 + 129.6 + 21.6, 1028.4, 129.6, "title below the logo");
    ASSERT_TRUE(L.signup);
    expect_rect(L.signup->rect, 54, 205.2 + 151.2, 1028.4, 108, "prompt");
    EXPECT_EQ(L.signup->px, 64);
    EXPECT_TRUE(L.names.empty());
}

// The tip line and the caption shrink by 2 px while too wide, stopping at 12 (or 11).
TEST(BreakLayout, ShrinkingLines) {
    struct Case {
        int W, H, chars, start, px;
    };
    // The tip limit is W - 0.1 H; a text is chars * 0.6 * px wide.
    const Case cases[] = {
        {1920, 1080, 40, 59, 59},   // fits at its start size
        {1920, 1080, 52, 59, 57},   // 52 * 0.6 * 59 = 1840.8 > 1812 >= 1778.4
        {1920, 1080, 500, 59, 11},  // odd start ends at 11
        {1920, 220, 500, 12, 12},   // a 12 px start is not shrunk
        {1920, 255, 500, 14, 12},   // an even start ends at 12
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.H << " " << c.chars);
        BreakLayoutInput in = example();
        in.W = c.W;
        in.H = c.H;
        in.tip_text = QString(c.chars, QLatin1Char('x'));
        in.caption = QString(c.chars * 4, QLatin1Char('x'));
        const BreakLayout L = break_layout(in, measure);
        ASSERT_TRUE(L.tip);
        EXPECT_EQ(L.tip->start_px, c.start);
        EXPECT_EQ(L.tip->px, c.px);
        ASSERT_TRUE(L.caption);
        EXPECT_LE(L.caption->px, std::max(12, L.caption->start_px));
    }
}

TEST(BreakLayout, TinyScreenKeepsTheFontFloor) {
    BreakLayoutInput in = example();
    in.W = 160;
    in.H = 90;
    in.tip_text = QString(200, QLatin1Char('x'));
    in.caption = QString(200, QLatin1Char('x'));
    const BreakLayout L = break_layout(in, measure);
    EXPECT_EQ(L.title.px, 8);
    ASSERT_EQ(L.names.size(), 4u);
    EXPECT_EQ(L.names[0].px, 9);
    for (size_t i = 1; i < 4; ++i) EXPECT_EQ(L.names[i].px, 8);
    EXPECT_EQ(L.message->px, 8);
    EXPECT_EQ(L.countdown->px, 8);
    EXPECT_EQ(L.tip->start_px, 8);
    EXPECT_EQ(L.tip->px, 8);  // far too wide, never shrunk below its start
    EXPECT_EQ(L.caption->start_px, 8);
    EXPECT_EQ(L.caption->px, 8);
}
}  // namespace VELMORA_UNITY_ID
