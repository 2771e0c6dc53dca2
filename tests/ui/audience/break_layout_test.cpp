// Where the UP NEXT screen's foreground goes: rectangles, font sizes and fitting widths for
// whole screens, checked to a hundredth of a pixel against worked-out figures.

#include "velmora/ui/audience/break_layout.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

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

// Texts as wide as 0.6 of their pixel size per character; the isolates take no room.
double measure(const QString& text, int px, bool) {
    return (text.size() - text.count(QChar(0x2068)) - text.count(QChar(0x2069))) * px * 0.6;
}

QString isolated(const QString& name) { return QChar(0x2068) + name + QChar(0x2069); }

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
    in.has_message = true;
    in.countdown = isolated(QStringLiteral("Ann")) + QStringLiteral(" starts in 5...");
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
        if (!c.countdown) in.countdown.clear();
        const BreakLayout L = break_layout(in, measure);
        std::vector<int> px;
        for (const NameLine& n : L.names) {
            px.push_back(n.full_px);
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

// A name line too wide for the column is drawn smaller, down to the size of the lines below it
// (the other names under the first, the countdown under those), and shortened only below that.
// The column is 1028 px; a text is 0.6 px wide per character and pixel of its size.
TEST(BreakLayout, NamesShrinkToTheirFloorBeforeTheyAreShortened) {
    struct Case {
        int chars;    // of the name
        size_t line;  // 0: the first, with "▶  " and bold
        int px;
        int kept;     // characters of the name kept before "…"; -1: whole
    };
    const Case cases[] = {
        {3, 0, 118, -1},   // fits at its full size
        {13, 0, 107, -1},  // 16 characters with the mark: 16 * 0.6 * 107 = 1027.2
        {20, 0, 74, -1},
        {32, 0, 70, 20},   // at the later names' 70 px, 24 characters fit: the mark, 20 and "…"
        {13, 1, 70, -1},
        {30, 1, 57, -1},   // 30 * 0.6 * 57 = 1026
        {32, 1, 54, 30},   // the countdown's 54 px: 31 characters, "…" among them
        {40, 1, 54, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.chars << " on line " << c.line);
        BreakLayoutInput in = example();
        const QString name = QString(c.chars, QLatin1Char('n'));
        in.singers[qsizetype(c.line)] = name;
        const BreakLayout L = break_layout(in, measure);
        const NameLine& n = L.names[c.line];
        EXPECT_EQ(n.px, c.px);
        const QString mark = c.line == 0 ? QStringLiteral("\u25B6  ") : QString();
        const QString want = c.kept < 0 ? isolated(name) : isolated(name.left(c.kept) + QChar(0x2026));
        EXPECT_EQ(n.text.toStdString(), (mark + want).toStdString());
        // The place on the screen stays the full size's.
        EXPECT_EQ(n.full_px, c.line == 0 ? 118 : 70);
        EXPECT_NEAR(n.rect.height(), c.line == 0 ? 154.44 : 91.26, TOL);
    }
    // The last name of a cut list says so, and is fitted with that mark.
    BreakLayoutInput in = example();
    in.scale = 1.3;
    in.singers[2] = QString(40, QLatin1Char('n'));
    const BreakLayout L = break_layout(in, measure);
    ASSERT_TRUE(L.names_cut);
    ASSERT_EQ(L.names.size(), 3u);
    EXPECT_TRUE(L.names[2].text.endsWith(QChar(0x2069) + QStringLiteral(" \u2026"))) << L.names[2].text.toStdString();
    EXPECT_LE(measure(L.names[2].text, L.names[2].px, false), 1028);
}

// The countdown line keeps its count: only the name in it gives way.
TEST(BreakLayout, CountdownShortensTheNameNeverTheCount) {
    for (const int chars : {3, 20, 40, 120}) {
        SCOPED_TRACE(chars);
        BreakLayoutInput in = example();
        in.countdown = isolated(QString(chars, QLatin1Char('n'))) + QStringLiteral(" starts in 10...");
        const BreakLayout L = break_layout(in, measure);
        ASSERT_TRUE(L.countdown);
        EXPECT_EQ(L.countdown->px, 54);
        EXPECT_TRUE(L.countdown_text.endsWith(QChar(0x2069) + QStringLiteral(" starts in 10...")));
        EXPECT_LE(measure(L.countdown_text, 54, true), 1028);
        // 1028 / (0.6 * 54) = 31.7 characters: the 16 of " starts in 10..." and 15 of the name.
        EXPECT_EQ(L.countdown_text.contains(QChar(0x2026)), chars > 15);
    }
}

TEST(BreakLayout, ShorteningKeepsWholeCharactersAndTheRest) {
    // Widths by characters as the reader sees them: the isolates and joiners take no room.
    const auto width = [](const QString& t) {
        return double(t.toUcs4().size() - t.count(QChar(0x2068)) - t.count(QChar(0x2069)) - t.count(QChar(0x200D)));
    };
    struct Case {
        QString text;
        double room;
        QString want;
    };
    const QString fsi(QChar(0x2068)), pdi(QChar(0x2069)), dots(QChar(0x2026));
    const Case cases[] = {
        {fsi + "Bo" + pdi + " starts in 3...", 40, fsi + "Bo" + pdi + " starts in 3..."},  // fits
        {fsi + "Maria Hernandez" + pdi + " starts", 12, fsi + "Mari" + dots + pdi + " starts"},
        // The blank bared at the cut goes with the rest.
        {fsi + "Maria Hernandez" + pdi + " starts", 14, fsi + "Maria" + dots + pdi + " starts"},
        // Emoji of two UTF-16 units and a family joined by ZWJ are never split.
        {fsi + QString::fromUtf8("DJ \U0001F3A4\U0001F525\U0001F525") + pdi + "!", 6,
         fsi + QString::fromUtf8("DJ \U0001F3A4") + dots + pdi + "!"},
        {fsi + QString::fromUtf8("A\U0001F468\u200D\U0001F469\u200D\U0001F467BC") + pdi, 4, fsi + "A" + dots + pdi},
        // A letter and its combining mark stay together ("Rene…" would be as wide as the room).
        {fsi + QString::fromUtf8("Rene\u0301e") + pdi + "!", 6, fsi + "Ren" + dots + pdi + "!"},
        // Never less than one character and "…", even when that is too wide.
        {fsi + "Maria" + pdi + " starts in 3...", 2, fsi + "M" + dots + pdi + " starts in 3..."},
        // Without a name the end gives way.
        {"Sign up now at the bar", 10, "Sign up n" + dots},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(shorten_name(c.text, c.room, width).toStdString(), c.want.toStdString());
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
