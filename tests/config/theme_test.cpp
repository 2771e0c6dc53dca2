/*
 * Checks the theme code from the bottom up: colour parsing and blending first, then the hover
 * rules and the full style sheet built from them, then the contrast rules that keep text and the
 * focus mark visible. Expected colours are exact hex texts, so a change in blend weight or
 * rounding shows up here. The default theme's sheet is compared as a whole, while other themes and
 * sizes are checked by fragments. Tests that need a changed theme edit their own Json copy, so the
 * shared defaults stay as they are for the next test.
 */
#include "velmora/config/defaults.h"
#include "velmora/base/errors.h"
#include "velmora/config/theme.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using json::Json;
using config::Rgb;

namespace {

// The style sheet of the default theme at 10 points, as the host window gets it.
const char* const DEFAULT_SHEET = R"QSS(QPushButton[hl="1"]:!checked:!pressed:enabled { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #423a32, stop:1 #312f31); border: 1px solid #f0a020; }
QPushButton[hl="2"]:!checked:!pressed:enabled { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #5e4a2f, stop:1 #3b342d); border: 1px solid #f0a020; }
QPushButton[hl="3"]:!checked:!pressed:enabled { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #795b2c, stop:1 #463a29); border: 1px solid #f0a020; }
QPushButton[hl="4"]:!checked:!pressed:enabled { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #956b29, stop:1 #503f25); border: 1px solid #f0a020; }

* { font-size: 10pt; }
QWidget { background: #15171c; color: #e8eaf0; }
QFrame#panel, QGroupBox { background: #1d2028; border: 1px solid #3a4155; border-radius: 6px; }
QGroupBox { margin-top: 14px; padding-top: 6px; }
QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 4px; color: #f0a020; font-weight: bold; }
QLabel { background: transparent; }
QFrame#vdiv { background: #3a4155; border: none; }
QLabel#muted { color: #8a90a2; }
QLabel#time { font-size: 18pt; font-weight: bold; color: #f0a020; font-family: Consolas, 'DejaVu Sans Mono', monospace; }
QLabel#nowPlaying { font-size: 12pt; font-weight: bold; }
QLabel#nextUp { background: #1d2028; border: 1px solid #1565c0; border-radius: 6px; padding: 6px; }
QLineEdit, QSpinBox, QComboBox, QDoubleSpinBox { background: #262a35; border: 1px solid #3a4155;
    border-radius: 4px; padding: 4px; color: #e8eaf0;
    selection-background-color: #f0a020; selection-color: #15171c; }
QLineEdit:focus, QComboBox:focus { border: 1px solid #f0a020; }
QLineEdit#search { font-size: 13pt; padding: 6px; }
QPushButton, QToolButton { background: #262a35; border: 1px solid #3a4155;
    border-radius: 5px; padding: 5px 10px; color: #e8eaf0; }
QPushButton:hover, QToolButton:hover { border: 1px solid #f0a020; }
QPushButton:pressed, QToolButton:pressed { background: #f0a020; color: #15171c; }
QPushButton:checked { background: #f0a020; color: #15171c; font-weight: bold; }
QPushButton#transport { font-size: 12pt; font-weight: bold; min-width: 70px; padding: 8px 10px; }
QPushButton#play { font-size: 12pt; font-weight: bold; min-width: 90px; padding: 8px 10px; }
QPushButton#showbtn { font-weight: bold; padding: 5px 10px; }
QPushButton#pad { min-height: 34px; font-weight: bold; }
QPushButton#meme { min-height: 28px; }
QTableView, QListWidget, QTreeWidget, QTableWidget { background: #1d2028; alternate-background-color: #262a35;
    border: 1px solid #3a4155; gridline-color: #3a4155;
    selection-background-color: #3a4155; selection-color: #e8eaf0; }
QListWidget::item { padding: 5px 4px; }
QHeaderView::section { background: #262a35; color: #8a90a2; border: none;
    border-right: 1px solid #3a4155; padding: 4px; font-weight: bold; }
QSlider::groove:horizontal { height: 6px; background: #262a35; border-radius: 3px; }
QSlider::sub-page:horizontal { background: #f0a020; border-radius: 3px; }
QSlider::handle:horizontal { background: #e8eaf0; width: 14px; margin: -5px 0; border-radius: 7px; }
QSlider::groove:vertical { width: 6px; background: #262a35; border-radius: 3px; }
QSlider::add-page:vertical { background: #f0a020; border-radius: 3px; }
QSlider::handle:vertical { background: #e8eaf0; height: 14px; margin: 0 -5px; border-radius: 7px; }
QDockWidget::title { background: #1d2028; color: #8a90a2; padding: 4px 8px; border-bottom: 1px solid #3a4155; }
QMainWindow::separator { background: #3a4155; width: 5px; height: 5px; }
QMainWindow::separator:hover { background: #f0a020; }
QSplitter::handle { background: #3a4155; }
QSplitter::handle:horizontal { width: 4px; }
QSplitter::handle:vertical { height: 4px; }
QMenu { background: #1d2028; border: 1px solid #3a4155; }
QMenu::item { padding: 5px 20px; }
QMenu::item:selected { background: #f0a020; color: #15171c; }
QMenuBar { background: #15171c; }
QMenuBar::item:selected { background: #3a4155; }
QTabWidget::pane { border: 1px solid #3a4155; }
QTabBar::tab { background: #262a35; padding: 6px 12px; border: 1px solid #3a4155; }
QTabBar::tab:selected { background: #f0a020; color: #15171c; }
QTabBar QToolButton { padding: 0px; }
QStatusBar { color: #8a90a2; }
QScrollBar:vertical { background: #1d2028; width: 12px; }
QScrollBar::handle:vertical { background: #3a4155; min-height: 30px; border-radius: 5px; }
QScrollBar:horizontal { background: #1d2028; height: 12px; }
QScrollBar::handle:horizontal { background: #3a4155; min-width: 30px; border-radius: 5px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QToolTip { background: #1d2028; color: #e8eaf0; border: 1px solid #f0a020; }
QAbstractSpinBox::up-button, QAbstractSpinBox::down-button { width: 22px; }
QCheckBox::indicator:unchecked, QAbstractItemView::indicator:unchecked { background: #262a35;
    border: 1px solid #8a90a2; border-radius: 3px; }
QWidget#focusRing { background: transparent; color: #f0a020; }
)QSS";

// Flattens the hover rules into a list with three entries per rule: upper gradient stop, lower
// stop, border. Four rules give 12 entries, and rule n (from 0) starts at index 3n. A rule that
// doesn't match the pattern is skipped silently, so a changed rule format shows up as a short
// list.
QStringList hover_colours(const QString& rules) {
    // The stops must be # colours because they are computed, but the border takes any text without
    // spaces, so a named colour such as gold is captured too. Being static, the pattern is
    // compiled once.
    static const QRegularExpression stops(QStringLiteral("stop:0 (#\\w+), stop:1 (#\\w+)\\); border: 1px solid (\\S+);"));
    QStringList out;
    for (auto it = stops.globalMatch(rules); it.hasNext();) {
        auto m = it.next();
        out << m.captured(1) << m.captured(2) << m.captured(3);
    }
    return out;
}

}  // namespace

// Parsing never fails: text that can't be read gives the grey 136,136,136, which later tests rely
// on when they pass bad colours.
TEST(Theme, RgbReadsColourTexts) {
    struct Case { QString text; Rgb want; };
    const Rgb grey{136, 136, 136};
    // Leading # signs are optional and may repeat. Three digits are doubled, so #abc reads as
    // aabbcc. Otherwise digits are taken in pairs up to six: #12345 splits into 12, 34 and 5,
    // giving 18, 52, 5, and #1234567 ignores its last digit. Two digits are too few. The +f case
    // guards against number parsers that accept a sign, and the accented letters check that
    // non-ASCII text isn't taken for hex.
    const std::vector<Case> cases = {
        {"#F0A020", {240, 160, 32}}, {"f0a020", {240, 160, 32}}, {"#abc", {170, 187, 204}},
        {"##abc", {170, 187, 204}},  {"#12345", {18, 52, 5}},    {"#1234567", {18, 52, 86}},
        {"", grey},                  {QString(), grey},          {"#12", grey},
        {"#zz0000", grey},           {"#00zz00", grey},          {"#", grey},
        {"#+f0000", grey},           {"#\u00e9\u00e9\u00e9", grey},
    };
    for (const Case& c : cases) {
        Rgb got = config::_rgb(c.text);
        EXPECT_TRUE(got == c.want) << c.text.toStdString() << " -> " << got.r << "," << got.g << "," << got.b;
    }
}

// The factor is the share of the second colour: 0 returns the first and 1 the second. The two
// halves tell the rounding modes apart, as rounding half up would turn 126.5 into 127, or 7f. At
// factor 0 the result is still normalised, so #ABC becomes #aabbcc and unreadable text becomes
// #888888.
TEST(Theme, MixBlendsWithHalfToEvenRounding) {
    struct Case { QString a; Rgb b; double f; QString want; };
    const std::vector<Case> cases = {
        {"#000000", {255, 255, 255}, 0.5, "#808080"},  // 127.5 -> 128
        {"#000000", {253, 253, 253}, 0.5, "#7e7e7e"},  // 126.5 -> 126
        {"#ABC", {1, 2, 3}, 0.0, "#aabbcc"},
        {"#123456", {1, 2, 3}, 1.0, "#010203"},
        {"nonsense", {0, 0, 0}, 0.0, "#888888"},
    };
    for (const Case& c : cases) EXPECT_EQ(config::_mix(c.a, c.b, c.f), c.want) << c.a.toStdString() << " " << c.f;
}

TEST(Theme, HoverRulesFollowTheAccent) {
    const QString rules = config::hover_qss(config::DEFAULT_THEME());
    // Three newlines for four rules: they are joined without a trailing one, so the caller adds
    // its own separator.
    EXPECT_EQ(rules.count(QLatin1Char('\n')), 3);
    EXPECT_FALSE(rules.endsWith(QLatin1Char('\n')));
    EXPECT_TRUE(rules.startsWith(QStringLiteral("QPushButton[hl=\"1\"]:!checked:!pressed:enabled { background: ")));
    // The blend grows with each step. The last upper stop fits 55% of the way from the input
    // background to the accent: red runs from 38 to 240, and 38 + 0.55 × 202 = 149.1, which is
    // 0x95. Earlier steps take equal fractions of that, so step 1 of 4 uses 13.75% and reaches
    // 65.8, or 0x42.
    EXPECT_EQ(hover_colours(rules), (QStringList{"#423a32", "#312f31", "#f0a020", "#5e4a2f", "#3b342d", "#f0a020",
                                                 "#795b2c", "#463a29", "#f0a020", "#956b29", "#503f25", "#f0a020"}));

    // An empty theme uses the built-in fallbacks, not the default theme.
    QStringList fallback = hover_colours(config::hover_qss(Json::object()));
    // The size is asserted first so that mid(9) below is surely the fourth rule.
    ASSERT_EQ(fallback.size(), 12);
    EXPECT_EQ(fallback.mid(9), (QStringList{"#97772e", "#524528", "#f0b429"}));

    // One step is the last step of four; no steps give nothing.
    const QString one = config::hover_qss(config::DEFAULT_THEME(), 1);
    EXPECT_TRUE(one.startsWith(QStringLiteral("QPushButton[hl=\"1\"]")));
    // The strength depends on the step's share of the total, not on its number: step 1 of 1 equals
    // step 4 of 4, though its selector says hl="1".
    EXPECT_EQ(hover_colours(one), (QStringList{"#956b29", "#503f25", "#f0a020"}));
    EXPECT_EQ(config::hover_qss(config::DEFAULT_THEME(), 0), QString());
    EXPECT_EQ(config::hover_qss(config::DEFAULT_THEME(), -2), QString());

    // The border keeps the accent text as written; an unreadable accent blends toward grey.
    Json odd = {{"accent", "gold"}, {"input_bg", "#000000"}};
    // gold isn't hex, so it blends as grey 136: over black, 0.55 × 136 = 74.8, or 0x4b.
    EXPECT_EQ(hover_colours(config::hover_qss(odd, 1)), (QStringList{"#4b4b4b", "#222222", "gold"}));
}

// Compares the complete text, including rule order, blank lines and the final newline. An intended
// change to the sheet has to be made in DEFAULT_SHEET as well.
TEST(Theme, DefaultStyleSheetText) {
    EXPECT_EQ(config::build_qss(config::DEFAULT_THEME()), QString::fromUtf8(DEFAULT_SHEET));
}

// Sizes are the base plus a fixed offset, not a scale: the clock is base + 8, so 18pt at 10 and
// 20pt at 12. Scaling would give 21.6pt.
TEST(Theme, StyleSheetSizesFollowTheBaseSize) {
    const QString sheet = config::build_qss(config::THEME_PRESETS()["Light"], 12);
    // The newline put before each fragment ties it to the start of a rule, so a match in the
    // middle of a line doesn't count.
    for (const char* line : {"* { font-size: 12pt; }", "QLabel#time { font-size: 20pt;", "QLabel#nowPlaying { font-size: 14pt;",
                             "QLineEdit#search { font-size: 15pt;", "QPushButton#transport { font-size: 14pt;",
                             "QPushButton#play { font-size: 14pt;"})
        EXPECT_TRUE(sheet.contains(QString::fromUtf8("\n") + QString::fromUtf8(line))) << line;
    EXPECT_TRUE(sheet.contains(QStringLiteral("QWidget { background: #eef0f4; color: #1b1e26; }")));
}

// The two builders treat gaps differently. build_qss() refuses an incomplete theme with
// ValueError, while hover_qss() has fallbacks for the colours it reads.
TEST(Theme, MissingColourIsAnErrorForTheSheetOnly) {
    Json t = config::DEFAULT_THEME();
    t.erase("next_singer");
    EXPECT_THROW(config::build_qss(t), ValueError);
    // The hover rules don't use next_singer, so they come out identical. This has to run before
    // accent and input_bg are erased below, after which the fallbacks would change the result.
    EXPECT_EQ(config::hover_qss(t), config::hover_qss(config::DEFAULT_THEME()));
    t.erase("accent");
    t.erase("input_bg");
    EXPECT_NO_THROW(config::hover_qss(t));
}

TEST(Theme, ContrastRatioFollowsWcag) {
    const struct {
        const char* a;
        const char* b;
        double ratio;
    } cases[] = {
        {"#000000", "#ffffff", 21.0}, {"#ffffff", "#000000", 21.0}, {"#abcdef", "#abcdef", 1.0},
        {"#777777", "#ffffff", 4.48}, {"#f0a020", "#15171c", 8.33}, {"not a colour", "#888888", 1.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(config::contrast_ratio(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.ratio, 0.01)
            << c.a << " on " << c.b;
}

// A colour that already reaches 4.5:1 must come back unchanged; one that doesn't must change and
// then reach it. The same amber is kept on the dark panel and altered on white, and #2a2a2a on
// black, about 1.5:1, covers the lightening direction.
TEST(Theme, ReadableOnDarkensOrLightensOnlyWhatDoesNotRead) {
    // The inbox's amber notes were 1.4:1 on the Light theme's white list.
    const struct {
        const char* fg;
        const char* bg;
        bool kept;
    } cases[] = {
        {"#ffd54f", "#ffffff", false}, {"#e08a3c", "#ffffff", false}, {"#ffd54f", "#1d2028", true},
        {"#e08a3c", "#1d2028", true},  {"#ffd54f", "#dde1e7", false}, {"#2a2a2a", "#000000", false},
    };
    for (const auto& c : cases) {
        const QString fg = QString::fromLatin1(c.fg), bg = QString::fromLatin1(c.bg);
        const QString got = config::readable_on(fg, bg);
        EXPECT_EQ(got == fg, c.kept) << c.fg << " on " << c.bg;
        EXPECT_GE(config::contrast_ratio(got, bg), 4.5) << c.fg << " on " << c.bg << " -> " << got.toStdString();
    }
}

TEST(Theme, EveryPresetsTextReadsOnItsBackgrounds) {
    // The table holds every preset against every pair. Body text reads at WCAG's 4.5:1 in every
    // built-in theme; the white names on the rows of the singer on stage and the next singer at
    // 3:1 at least (the bar for large text).
    const QList<config::ContrastRow> rows = config::contrast_table(config::THEME_PRESETS());
    // One row for each preset and pair. Without this check, a table with rows missing could pass
    // the loop below.
    ASSERT_EQ(rows.size(), qsizetype(config::THEME_PRESETS().size()) * config::CONTRAST_PAIRS().size());
    int checked = 0;
    for (const config::ContrastRow& row : rows) {
        const bool singer_row = row.background.endsWith(QLatin1String("_singer"));
        // Rows with other text colours, on backgrounds that aren't singer rows, are skipped and
        // have no minimum here.
        if (row.text != QLatin1String("text") && !singer_row) continue;
        ++checked;
        // The singer test decides the limit, so a singer row is held to 3:1 whatever its text
        // colour is called.
        EXPECT_GE(row.ratio, singer_row ? 3.0 : 4.5) << row.theme.toStdString() << ": text on "
                                                     << row.background.toStdString();
    }
    // Shows that the filter really matched: six rows per preset. Adding or renaming a pair that
    // the filter picks up means changing this number.
    EXPECT_EQ(checked, 6 * int(config::THEME_PRESETS().size()));
}

TEST(Theme, TheFocusMarkStandsOutOnEveryGroundOfEveryTheme) {
    // Every built-in theme keeps its accent; a host's own colours where the accent melts into
    // a ground get it moved toward white or black just far enough.
    for (const auto& [name, colours] : config::THEME_PRESETS().items())
        EXPECT_EQ(config::focus_colour(colours), config::theme_colour(colours, "accent")) << name;
    // The mark must stand out on the window, panel and input backgrounds at once. In the second
    // row the accent moves 30% toward white: red goes from 58 to 58 + 0.3 × 197 = 117.1, or 0x75.
    // The third moves 35% toward black, taking red from 208 to 135.2, or 0x87.
    const struct {
        const char* accent;
        const char* window;
        const char* panel;
        const char* input;
        const char* mark;
    } cases[] = {
        {"#f0a020", "#15171c", "#1d2028", "#262a35", "#f0a020"},  // kept
        {"#3a4155", "#15171c", "#1d2028", "#262a35", "#757a88"},  // too dark on dark: lighter
        {"#d0d4dc", "#eef0f4", "#ffffff", "#f4f5f8", "#878a8f"},  // too light on light: darker
        {"#15171c", "#15171c", "#15171c", "#15171c", "#67686b"},  // the accent is the window
        {"#808080", "#000000", "#ffffff", "#808080", "#464646"},  // no colour stands out on black, white and grey: the nearest
    };
    for (const auto& c : cases) {
        // A new copy for each row, so colours set for one case don't reach the next.
        Json t = config::DEFAULT_THEME();
        t["accent"] = c.accent;
        t["window_bg"] = c.window;
        t["panel_bg"] = c.panel;
        t["input_bg"] = c.input;
        const QString mark = config::focus_colour(t);
        EXPECT_EQ(mark, QString::fromLatin1(c.mark)) << c.accent << " on " << c.window;
        // The last row can't meet the limit: #464646 has only about 2.2:1 on black, so just its
        // exact colour is checked. The skip goes by the window colour, so another row with a black
        // window would miss the ratio check too.
        if (QString::fromLatin1(c.window) == QLatin1String("#000000")) continue;
        for (const char* ground : {c.window, c.panel, c.input})
            EXPECT_GE(config::contrast_ratio(mark, QString::fromLatin1(ground)), config::FOCUS_CONTRAST)
                << c.accent << " on " << ground;
    }
    // The sheet paints the mark in that colour.
    Json dim = config::DEFAULT_THEME();
    // Same accent and backgrounds as the second row above, hence the same #757a88 in the sheet
    // rather than the accent itself.
    dim["accent"] = "#3a4155";
    EXPECT_TRUE(config::build_qss(dim).contains(QStringLiteral("QWidget#focusRing { background: transparent; color: #757a88; }")));
}

}  // namespace VELMORA_UNITY_ID
